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
