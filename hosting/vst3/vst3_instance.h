// One VST 3 instrument, created from a module's factory and driven as a host drives it: the
// component and its edit controller, connected, with stereo output and an event input, processing
// blocks of 32-bit samples with note events and parameter changes at their offsets.
//
// Threads: everything here runs on the caller's thread, except that a view may report edits to
// the component handler from its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosting/vst3/host_objects.h"
#include "hosting/vst3/vst3_module.h"
#include "interfaces/vst3.h"

namespace quorvane::hosting::vst3 {

struct Vst3Settings {
    double sampleRate = 44100.0;
    std::int32_t blockSize = 512;
    std::int32_t processMode = ::vst3::kRealtime;
};

struct Vst3ClassInfo {
    ::vst3::Uid cid{};
    std::string name;
    std::string category;
    std::string subCategories;  // empty where the factory has no IPluginFactory2
};

// The classes a factory lists.
std::vector<Vst3ClassInfo> listClasses(const Vst3Module &module);

class Vst3Instance {
public:
    // More events or changed parameters in one block than this are refused by our lists.
    static constexpr std::size_t kEventCapacity = 1024;
    static constexpr std::size_t kParameterCapacity = 64;

    // Creates the first audio module class of the module (or the one named `className`), its
    // controller, and starts processing. On failure returns null and sets `error` to one line.
    // The module must outlive the instance.
    static std::unique_ptr<Vst3Instance> create(const Vst3Module &module, const Vst3Settings &settings,
                                                std::string &error, const std::string &className = {});

    ~Vst3Instance();
    Vst3Instance(const Vst3Instance &) = delete;
    Vst3Instance &operator=(const Vst3Instance &) = delete;

    ::vst3::IComponent *component() const { return component_; }
    ::vst3::IAudioProcessor *processor() const { return processor_; }
    ::vst3::IEditController *controller() const { return controller_; }
    ComponentHandler &handler() { return handler_; }
    const Vst3Settings &settings() const { return settings_; }
    std::int32_t outputChannels() const { return static_cast<std::int32_t>(outputPointers_.size()); }

    // Parameters, through the controller.
    std::int32_t parameterCount();
    bool parameterInfo(std::int32_t index, ::vst3::ParameterInfo &info);
    std::string parameterTitle(std::int32_t index);
    // The controller's text for the parameter's current value.
    std::string parameterDisplay(std::int32_t index);
    double parameterNormalized(std::int32_t index);

    // The next block's input: a MIDI message at `offset` (note on and off become VST 3 note
    // events; other messages have no VST 3 event and are dropped), and a parameter change.
    // Each answers false when the block's list is full or the message has no event.
    bool queueMidi(std::int32_t offset, const unsigned char *bytes, std::size_t length);
    bool queueParameter(::vst3::ParamID id, std::int32_t offset, double normalized);

    // Processes `frames` (at most the block size) with what was queued, into the instance's own
    // output buffers, and clears the queues. Answers the plug-in's result.
    ::vst3::tresult render(std::int32_t frames);
    const float *const *outputs() const { return outputPointers_.data(); }

    // Processing off and on again, as a host's transport or bypass does.
    void setActive(bool active);
    // A new rate, given as hosts do: processing off, the new setup, processing on again. Answers
    // the plug-in's result for the setup.
    ::vst3::tresult setSampleRate(double rate);

    // The component's state, and loading one into the component and then the controller.
    bool saveState(std::vector<char> &bytes);
    bool loadState(const std::vector<char> &bytes);

private:
    explicit Vst3Instance(const Vst3Settings &settings)
        : settings_(settings), events_(kEventCapacity), changes_(kParameterCapacity) {}
    bool start(std::string &error);
    void connect(bool on);

    Vst3Settings settings_;
    HostApplication host_;
    ComponentHandler handler_;
    EventList events_;
    ParameterChanges changes_;
    ::vst3::IComponent *component_ = nullptr;
    ::vst3::IAudioProcessor *processor_ = nullptr;
    ::vst3::IEditController *controller_ = nullptr;
    bool controllerIsComponent_ = false;
    bool connected_ = false;
    bool active_ = false;
    std::vector<std::vector<float>> outputs_;
    std::vector<float *> outputPointers_;
    std::vector<::vst3::AudioBusBuffers> outputBuses_;
};

}  // namespace quorvane::hosting::vst3
