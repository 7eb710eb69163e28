#pragma once

#include <string>

// Opening a plug-in's shared library, finding its entry points and closing it again, the same way
// for every format's loader.
namespace quorvane::hosting {

// The library's handle, or null with the reason in error ("cannot load <path>: ...").
void *openLibrary(const std::string &path, std::string &error);
void *findSymbol(void *handle, const char *name);
void closeLibrary(void *handle);

}  // namespace quorvane::hosting
