#include "formats/vst3/entry.h"

// Host's loading thread. Each call gives the host a factory of its own to release.
extern "C" vst3::IPluginFactory *VST3_METHOD GetPluginFactory() {
    return quorvane::vst3adapter::createFactory();
}

// The module keeps no state of its own between instances, so entry and exit have nothing to set up
// or tear down; hosts refuse a module that lacks them.
#if defined(_WIN32)
extern "C" bool VST3_METHOD InitDll() {
    return true;
}
extern "C" bool VST3_METHOD ExitDll() {
    return true;
}
#else
extern "C" bool ModuleEntry(void *) {
    return true;
}
extern "C" bool ModuleExit() {
    return true;
}
#endif

#if !defined(_WIN32) && defined(__GLIBCXX__)
// The C++ runtime linked into this module keeps an emergency buffer for exceptions that it never
// gives back by itself; a host that loads and unloads the module would lose it at every load.
namespace __gnu_cxx {
void __freeres();
}
__attribute__((destructor)) static void releaseRuntimeBuffers() {
    __gnu_cxx::__freeres();
}
#endif
