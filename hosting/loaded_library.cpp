#include "hosting/loaded_library.h"

#include "hosting/module_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quorvane::hosting {

namespace {

// The system's loader is given only a regular file whose headers fit in it (hosting/module_file.h).
bool refused(const std::string &path, std::string &error) {
    const std::string refusal = moduleFileRefusal(path);
    if (!refusal.empty()) error = "cannot load " + path + ": " + refusal;
    return !refusal.empty();
}

}  // namespace

#if defined(_WIN32)
void *openLibrary(const std::string &path, std::string &error) {
    if (refused(path, error)) return nullptr;
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        error = "cannot load " + path + ": not a loadable module (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(module);
}

void *findSymbol(void *handle, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void *handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void *openLibrary(const std::string &path, std::string &error) {
    // A name without a slash would send dlopen searching the library path instead of opening
    // the file that was checked to exist. RTLD_LOCAL keeps the module's symbols to itself, as a
    // host loading many plug-ins needs.
    if (refused(path, error)) return nullptr;
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *reason = dlerror();
        error = "cannot load " + path + ": not a loadable module (" + (reason != nullptr ? reason : "unknown") + ")";
    }
    return handle;
}

void *findSymbol(void *handle, const char *name) {
    return dlsym(handle, name);
}

void closeLibrary(void *handle) {
    dlclose(handle);
}
#endif

}  // namespace quorvane::hosting
