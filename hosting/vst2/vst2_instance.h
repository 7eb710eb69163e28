// One plug-in, created and driven as a host drives it.
//
// `Vst2Instance` calls the module's entry point with our host callback, opens the effect, gives
// it the sample rate and block size, and closes it when destroyed. It reads the plug-in's identity
// and parameter texts into buffers far larger than the plug-in is allowed to fill, and it counts
// what the plug-in asked of the host (automation, MIDI), so callers can show it.
//
// Threads: everything here runs on the caller's thread. The plug-in may call the host from any
// thread; the callback only takes a short lock to find the instance and updates a few atomics,
// so it allocates nothing, however long the instance lives and however often it is called.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosting/hosted_instrument.h"
#include "hosting/vst2/vst2_module.h"
#include "interfaces/vst2.h"

namespace quorvane::hosting::vst2 {

// What the host answers to audioMasterVersion: the 2.4 level of the interface.
inline constexpr ::vst2::intptr kHostVstVersion = 2400;

struct PluginIdentity {
    std::string effectName;
    std::string vendor;
    std::string product;
    std::int32_t uniqueId = 0;
    std::int32_t version = 0;
    ::vst2::intptr vendorVersion = 0;
    ::vst2::intptr vstVersion = 0;
    ::vst2::intptr category = 0;
    std::int32_t flags = 0;
    std::int32_t numPrograms = 0;
    std::int32_t numParams = 0;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t initialDelay = 0;

    bool hasFlag(std::int32_t flag) const { return (flags & flag) != 0; }
};

struct AutomationRecord {
    std::int32_t index;
    float value;
};

class Vst2Instance {
public:
    // More channels than this is taken as a broken record rather than a plug-in to allocate for.
    static constexpr std::int32_t kMaxChannels = 1024;

    // Creates and opens the plug-in. On failure returns null and sets `error` to one line. The
    // module must outlive the instance.
    static std::unique_ptr<Vst2Instance> create(const Vst2Module &module, const host::InstanceSettings &settings,
                                                std::string &error);

    // Switches the plug-in off if it is on, then closes it (effClose deletes it).
    ~Vst2Instance();
    Vst2Instance(const Vst2Instance &) = delete;
    Vst2Instance &operator=(const Vst2Instance &) = delete;

    ::vst2::AEffect *effect() const { return effect_; }
    const PluginIdentity &identity() const { return identity_; }
    const host::InstanceSettings &settings() const { return settings_; }
    ::vst2::intptr dispatch(std::int32_t opcode, std::int32_t index = 0, ::vst2::intptr value = 0, void *ptr = nullptr,
                            float opt = 0.0f);

    // Texts, read into a generous zeroed buffer and cut at its end whatever the plug-in wrote;
    // control characters become '?', so a text can be printed safely.
    std::string parameterName(std::int32_t index);
    std::string parameterLabel(std::int32_t index);
    std::string parameterDisplay(std::int32_t index);
    float parameter(std::int32_t index);
    void setParameter(std::int32_t index, float value);
    // 1 yes, -1 no, 0 don't know, as the plug-in answers effCanDo.
    ::vst2::intptr canDo(const char *capability);

    // Mains on (resume) and off (suspend); each is sent only when it changes the state.
    void resume();
    void suspend();
    bool running() const { return running_; }

    // Hands the plug-in the events for the next block. Returns the plug-in's answer.
    ::vst2::intptr sendEvents(::vst2::VstEvents *events);
    // Renders `frames` (at most the block size) into the instance's own output buffers:
    // processReplacing where the plug-in can, otherwise process into zeroed buffers. Inputs, if
    // the plug-in has any, are silent.
    void render(std::int32_t frames);
    // The output channels of the last render, `identity().numOutputs` of them.
    const float *const *outputs() const { return outputPointers_.data(); }

    // What the plug-in has asked of the host so far: how many parameter changes it reported,
    // and the latest (index -1 before any; reported from two threads at once, its index and
    // value may come from different reports).
    std::int64_t automationCount() const { return automationCount_.load(std::memory_order_relaxed); }
    AutomationRecord lastAutomation() const {
        return {lastAutomatedIndex_.load(std::memory_order_relaxed),
                lastAutomatedValue_.load(std::memory_order_relaxed)};
    }
    int wantMidiRequests() const { return wantMidiRequests_.load(std::memory_order_relaxed); }

    // The host's answer to one callback from this plug-in; the callback routes here.
    ::vst2::intptr answerHost(std::int32_t opcode, std::int32_t index, ::vst2::intptr value, void *ptr, float opt);

private:
    explicit Vst2Instance(const host::InstanceSettings &settings) : settings_(settings) {}

    std::string text(std::int32_t opcode, std::int32_t index);
    bool readIdentity(std::string &error);

    ::vst2::AEffect *effect_ = nullptr;
    host::InstanceSettings settings_;
    PluginIdentity identity_;
    bool running_ = false;
    bool processing_ = false;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float *> inputPointers_;
    std::vector<float *> outputPointers_;
    std::atomic<std::int64_t> automationCount_{0};
    std::atomic<std::int32_t> lastAutomatedIndex_{-1};
    std::atomic<float> lastAutomatedValue_{0.0f};
    std::atomic<int> wantMidiRequests_{0};
};

// Our host callback, as the plug-in receives it. Calls from a plug-in that no instance owns (or
// before its entry point has returned) get the answers of a host with no plug-in loaded.
::vst2::intptr VST_CALLBACK hostCallback(::vst2::AEffect *effect, std::int32_t opcode, std::int32_t index,
                                         ::vst2::intptr value, void *ptr, float opt);

}  // namespace quorvane::hosting::vst2
