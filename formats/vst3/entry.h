// The module's entry points, as hosts look them up by name.
#pragma once

#include "interfaces/vst3.h"

#if defined(_WIN32)
#define QUORVANE_VST3_EXPORT
#else
#define QUORVANE_VST3_EXPORT __attribute__((visibility("default")))
#endif

namespace quorvane::vst3adapter {
// A new factory with one reference for the caller, or null when out of memory.
vst3::IPluginFactory *createFactory();
}  // namespace quorvane::vst3adapter

extern "C" {
QUORVANE_VST3_EXPORT vst3::IPluginFactory *VST3_METHOD GetPluginFactory();
#if defined(_WIN32)
bool VST3_METHOD InitDll();
bool VST3_METHOD ExitDll();
#else
QUORVANE_VST3_EXPORT bool ModuleEntry(void *sharedLibraryHandle);
QUORVANE_VST3_EXPORT bool ModuleExit();
#endif
}
