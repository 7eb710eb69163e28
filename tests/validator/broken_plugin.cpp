// A small plug-in that does everything right, built again with one fault each for the validator
// to find. Each fault is chosen by a compile definition:
//   BROKEN_NAN_AT_RATE=R      its output is NaN at the sample rate R
//   BROKEN_LONG_NAME          parameter 1's name runs past the eight characters the interface allows
//   BROKEN_CRASH_ON_OPCODE=N  opcode N writes through a null pointer
//   BROKEN_HANG_ON_OPCODE=N   opcode N never returns
//   BROKEN_NO_REPLACING       says it can replace but has no processReplacing
//   BROKEN_SHARED_STATE       keeps its parameters in one place for every instance
//   BROKEN_KEEPS_ANY_VALUE    keeps a parameter's value as given, NaN included (its sound stays finite)
//   BROKEN_NULL_LABEL         writes effGetParamLabel's text through the pointer unchecked
//   WITH_COCKOS_EXTENSIONS    not broken: answers effCanDo("hasCockosExtensions") with 0xbeef0000,
//                             as plug-ins with that host vendor's extensions do
//   BROKEN_ODD_SIZES          a sample rate of NaN, or a block size of 0 or less, writes through a
//                             null pointer (no host sends either)
//   BROKEN_FORKS_HELPER       forks a helper process on effOpen that never ends by itself; it
//                             writes its process id to the file QUORVANE_HELPER_PIDS names
//
// Two inputs are mixed into two outputs at the level of parameter 0, with a sine for the last
// note played on top.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#if defined(BROKEN_FORKS_HELPER)
#include <unistd.h>

#include <cstdlib>
#endif

#include "interfaces/vst2.h"

namespace {

constexpr std::int32_t kChannels = 2;
constexpr std::int32_t kParams = 2;

struct Plugin {
    vst2::AEffect effect{};
    float parameters[kParams] = {0.5f, 0.25f};
    double sampleRate = 44100.0;
    double phase = 0.0;
    double frequency = 0.0;  // 0 while no note sounds
};

#if defined(BROKEN_SHARED_STATE)
float sharedParameters[kParams] = {0.5f, 0.25f};
float *parametersOf(Plugin *) {
    return sharedParameters;
}
#else
float *parametersOf(Plugin *plugin) {
    return plugin->parameters;
}
#endif

Plugin *pluginOf(vst2::AEffect *effect) {
    return static_cast<Plugin *>(effect->object);
}

// Copies at most `length` characters and the terminating zero.
void copyText(void *ptr, const char *text, std::size_t length) {
    if (ptr == nullptr) return;
    auto *out = static_cast<char *>(ptr);
    std::strncpy(out, text, length);
    out[length] = '\0';
}

bool isParameter(std::int32_t index) {
    return index >= 0 && index < kParams;
}

void handleEvents(Plugin *plugin, const vst2::VstEvents *list) {
    if (list == nullptr) return;
    const auto *slots = reinterpret_cast<vst2::VstEvent *const *>(reinterpret_cast<const char *>(list) +
                                                                  offsetof(vst2::VstEvents, events));
    for (std::int32_t i = 0; i < list->numEvents; ++i) {
        const vst2::VstEvent *event = slots[i];
        if (event == nullptr || event->type != vst2::kVstMidiType) continue;
        const auto *midi = reinterpret_cast<const vst2::VstMidiEvent *>(event);
        const int status = midi->midiData[0] & 0xF0;
        if (status == 0x90 && midi->midiData[2] > 0) {
            plugin->frequency = 440.0 * std::pow(2.0, (midi->midiData[1] - 69) / 12.0);
        } else if (status == 0x80 || status == 0x90 || (status == 0xB0 && midi->midiData[1] >= 120)) {
            plugin->frequency = 0.0;
        }
    }
}

#if defined(BROKEN_FORKS_HELPER)
// The helper keeps every descriptor it inherited, the host's pipes among them, but leaves the
// standard ones, so that only the host's own pipes stay open.
void forkHelper() {
    const pid_t helper = fork();
    if (helper != 0) return;
    if (const char *path = std::getenv("QUORVANE_HELPER_PIDS"); path != nullptr) {
        if (std::FILE *file = std::fopen(path, "a"); file != nullptr) {
            std::fprintf(file, "%d\n", static_cast<int>(getpid()));
            std::fclose(file);
        }
    }
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    for (;;) pause();
}
#endif

[[maybe_unused]] void misbehave(std::int32_t opcode) {
#if defined(BROKEN_CRASH_ON_OPCODE)
    if (opcode == BROKEN_CRASH_ON_OPCODE) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    }
#endif
#if defined(BROKEN_HANG_ON_OPCODE)
    if (opcode == BROKEN_HANG_ON_OPCODE) {
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
#endif
    (void)opcode;
}

vst2::intptr VST_CALLBACK dispatch(vst2::AEffect *effect, std::int32_t opcode, std::int32_t index, vst2::intptr value,
                                   void *ptr, float opt) {
    Plugin *plugin = pluginOf(effect);
    misbehave(opcode);
#if defined(BROKEN_ODD_SIZES)
    if ((opcode == vst2::effSetSampleRate && std::isnan(opt)) || (opcode == vst2::effSetBlockSize && value <= 0)) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    }
#endif
    switch (opcode) {
#if defined(BROKEN_FORKS_HELPER)
    case vst2::effOpen:
        forkHelper();
        return 0;
#endif
    case vst2::effClose:
        delete plugin;
        return 1;
    case vst2::effSetSampleRate:
        if (opt > 0.0f && std::isfinite(opt)) plugin->sampleRate = opt;
        return 0;
    case vst2::effGetProgramName:
    case vst2::effGetProgramNameIndexed:
        if (opcode == vst2::effGetProgramName || index == 0) copyText(ptr, "Default", vst2::kProgramNameLength);
        return opcode == vst2::effGetProgramNameIndexed && index == 0 ? 1 : 0;
    case vst2::effGetParamName:
        if (index == 0) copyText(ptr, "Level", vst2::kParameterTextLength);
#if defined(BROKEN_LONG_NAME)
        if (index == 1 && ptr != nullptr) std::strcpy(static_cast<char *>(ptr), "Brightness");
#else
        if (index == 1) copyText(ptr, "Bright", vst2::kParameterTextLength);
#endif
        return 0;
    case vst2::effGetParamLabel:
#if defined(BROKEN_NULL_LABEL)
        if (isParameter(index)) std::strcpy(static_cast<char *>(ptr), index == 0 ? "dB" : "%");
#else
        if (isParameter(index)) copyText(ptr, index == 0 ? "dB" : "%", vst2::kParameterTextLength);
#endif
        return 0;
    case vst2::effGetParamDisplay:
        if (isParameter(index) && ptr != nullptr) {
            std::snprintf(static_cast<char *>(ptr), vst2::kParameterTextLength + 1, "%.3f",
                          static_cast<double>(parametersOf(plugin)[index]));
        }
        return 0;
    case vst2::effGetOutputProperties:
    case vst2::effGetInputProperties:
        if (ptr == nullptr || index < 0 || index >= kChannels) return 0;
        {
            auto *pin = static_cast<vst2::VstPinProperties *>(ptr);
            std::snprintf(pin->label, sizeof pin->label, "%s %d", opcode == vst2::effGetInputProperties ? "In" : "Out",
                          index + 1);
            std::snprintf(pin->shortLabel, sizeof pin->shortLabel, "%d", index + 1);
            pin->flags = vst2::kVstPinIsActive | vst2::kVstPinIsStereo;
        }
        return 1;
    case vst2::effGetEffectName:
        copyText(ptr, "Checked Tone", vst2::kEffectNameLength);
        return 1;
    case vst2::effGetVendorString:
        copyText(ptr, "Quorvane Tests", vst2::kVendorStringLength);
        return 1;
    case vst2::effGetProductString:
        copyText(ptr, "Checked Tone", vst2::kProductStringLength);
        return 1;
    case vst2::effGetVstVersion:
        return 2400;
    case vst2::effGetPlugCategory:
        return vst2::kPlugCategSynth;
    case vst2::effCanDo:
        if (ptr == nullptr) return 0;
#if defined(WITH_COCKOS_EXTENSIONS)
        if (std::strcmp(static_cast<const char *>(ptr), "hasCockosExtensions") == 0)
            return static_cast<vst2::intptr>(static_cast<std::int32_t>(0xbeef0000u));
#endif
        return std::strcmp(static_cast<const char *>(ptr), "receiveVstMidiEvent") == 0 ||
                       std::strcmp(static_cast<const char *>(ptr), "receiveVstEvents") == 0
                   ? 1
                   : -1;
    case vst2::effProcessEvents:
        handleEvents(plugin, static_cast<const vst2::VstEvents *>(ptr));
        return 1;
    case vst2::effMainsChanged:
        if (value == 0) plugin->frequency = 0.0;
        return 0;
    default:
        return 0;
    }
}

void VST_CALLBACK processReplacing(vst2::AEffect *effect, float **inputs, float **outputs, std::int32_t frames) {
    Plugin *plugin = pluginOf(effect);
    const double given = parametersOf(plugin)[0];
    const double level = given >= 0.0 && given <= 1.0 ? given : 0.0;
    const double step = 2.0 * 3.14159265358979323846 * plugin->frequency / plugin->sampleRate;
    for (std::int32_t i = 0; i < frames; ++i) {
        const double tone = plugin->frequency > 0.0 ? 0.25 * std::sin(plugin->phase) : 0.0;
        plugin->phase = std::fmod(plugin->phase + step, 2.0 * 3.14159265358979323846);
        for (std::int32_t c = 0; c < kChannels; ++c) {
            outputs[c][i] = static_cast<float>(level * inputs[c][i] + tone);
        }
    }
#if defined(BROKEN_NAN_AT_RATE)
    if (plugin->sampleRate == BROKEN_NAN_AT_RATE && frames > 0) outputs[0][frames - 1] = std::nanf("");
#endif
}

void VST_CALLBACK processAccumulating(vst2::AEffect *effect, float **inputs, float **outputs, std::int32_t frames) {
    if (frames <= 0) return;
    float left[4096];
    float right[4096];
    float *mine[kChannels] = {left, right};
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t count = frames - done < 4096 ? frames - done : 4096;
        float *in[kChannels] = {inputs[0] + done, inputs[1] + done};
        processReplacing(effect, in, mine, count);
        for (std::int32_t c = 0; c < kChannels; ++c) {
            for (std::int32_t i = 0; i < count; ++i) outputs[c][done + i] += mine[c][i];
        }
        done += count;
    }
}

void VST_CALLBACK setParameter(vst2::AEffect *effect, std::int32_t index, float value) {
    if (!isParameter(index)) return;
#if defined(BROKEN_KEEPS_ANY_VALUE)
    parametersOf(pluginOf(effect))[index] = value;
#else
    // Out-of-range and non-numbers are held to 0..1 (NaN becomes 0).
    parametersOf(pluginOf(effect))[index] = value > 1.0f ? 1.0f : value >= 0.0f ? value : 0.0f;
#endif
}

float VST_CALLBACK getParameter(vst2::AEffect *effect, std::int32_t index) {
    return isParameter(index) ? parametersOf(pluginOf(effect))[index] : 0.0f;
}

}  // namespace

extern "C" VST_EXPORT vst2::AEffect *VST_CALLBACK VSTPluginMain(vst2::HostCallback host) {
    if (host == nullptr || host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto *plugin = new (std::nothrow) Plugin;
    if (plugin == nullptr) return nullptr;
    vst2::AEffect &effect = plugin->effect;
    effect.magic = vst2::kEffectMagic;
    effect.dispatcher = dispatch;
    effect.process = processAccumulating;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numPrograms = 1;
    effect.numParams = kParams;
    effect.numInputs = kChannels;
    effect.numOutputs = kChannels;
    effect.flags = vst2::effFlagsIsSynth | vst2::effFlagsCanReplacing;
#if !defined(BROKEN_NO_REPLACING)
    effect.processReplacing = processReplacing;
#endif
    effect.object = plugin;
    effect.uniqueID = vst2::fourCharCode("QChk");
    effect.version = 1;
    return &effect;
}
