// The module's entry point: hosts look up `main` (and `VSTPluginMain`) and call it with their
// callback to get the plug-in's record.
#include <new>

#include "formats/vst2/synth_effect.h"

using quorvane::SynthEffect;

// A C++ function may not be called `main` and return a pointer, so the entry is defined under
// this name and exported as `main`: through the module definition file on Windows, through an
// assembler name on ELF.
#if defined(_WIN32)
extern "C" vst2::AEffect *VST_CALLBACK quorvaneEntry(vst2::HostCallback host);
#else
extern "C" VST_EXPORT vst2::AEffect *quorvaneEntry(vst2::HostCallback host) __asm__("main");
extern "C" VST_EXPORT vst2::AEffect *VSTPluginMain(vst2::HostCallback host);
#endif

// Host's loading thread. A host that answers 0 to the version question gets nothing.
extern "C" vst2::AEffect *VST_CALLBACK quorvaneEntry(vst2::HostCallback host) {
    if (host == nullptr || host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto *effect = new (std::nothrow) SynthEffect(host);
    return effect != nullptr ? effect->getAeffect() : nullptr;
}

#if !defined(_WIN32)
extern "C" vst2::AEffect *VSTPluginMain(vst2::HostCallback host) {
    return quorvaneEntry(host);
}
#endif
