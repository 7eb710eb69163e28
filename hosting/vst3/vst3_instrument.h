// A VST 3 instrument behind the format-neutral interface: the module (a bundle or its binary) and
// one instance of its audio module class, with its view in a frame of ours.
#pragma once

#include <memory>
#include <string>

#include "hosting/hosted_instrument.h"
#include "hosting/vst3/host_objects.h"
#include "hosting/vst3/vst3_instance.h"
#include "hosting/vst3/vst3_module.h"

namespace quorvane::hosting::vst3 {

class Vst3Instrument final : public host::HostedInstrument {
public:
    Vst3Instrument(std::unique_ptr<Vst3Module> module, std::unique_ptr<Vst3Instance> instance,
                   const host::InstanceSettings &settings);
    // The view, then the instance, then the module.
    ~Vst3Instrument() override;

    Vst3Instance &instance() { return *instance_; }

    const host::InstanceSettings &settings() const override { return settings_; }
    std::vector<host::IdentityRow> identityRows() override;
    std::int32_t outputCount() const override { return instance_->outputChannels(); }

    std::int32_t parameterCount() const override { return parameterCount_; }
    std::string parameterName(std::int32_t index) override { return instance_->parameterTitle(index); }
    std::string parameterLabel(std::int32_t index) override;
    std::string parameterDisplay(std::int32_t index) override { return instance_->parameterDisplay(index); }
    float parameter(std::int32_t index) override { return static_cast<float>(instance_->parameterNormalized(index)); }
    // Sent to the processor with the next block, at its start, and mirrored in the controller.
    void setParameter(std::int32_t index, float value) override;

    // The program list of the unit the program-change parameter belongs to, through IUnitInfo;
    // a program is selected by setting that parameter, on the controller and the processor.
    std::vector<std::string> presetNames() override;
    bool loadPreset(const std::string &name) override;

    void start() override { instance_->setActive(true); }
    void stop() override { instance_->setActive(false); }
    void process(std::span<const host::BlockEvent> events, std::int32_t frames) override;
    const float *const *outputs() const override { return instance_->outputs(); }
    std::string hostRequests() const override;

    bool hasEditor() const override { return true; }
    bool editorSize(int &width, int &height) override;
    bool openEditor(std::uintptr_t parent) override;
    void idleEditor() override;
    void closeEditor() override;

private:
    std::unique_ptr<Vst3Module> module_;
    std::unique_ptr<Vst3Instance> instance_;
    host::InstanceSettings settings_;
    std::int32_t parameterCount_ = 0;
    // Found at the first question about presets.
    struct Programs {
        bool found = false;
        ::vst3::ParamID parameter = 0;
        std::vector<std::string> names;
    };
    const Programs &programs();
    Programs programs_;
    bool programsRead_ = false;
    std::string className_;
    PlugFrame frame_;
    ::vst3::IPlugView *view_ = nullptr;
    bool attached_ = false;
};

// Loads the bundle at `path` and creates its audio module class (`id`, where given, picks the
// class by name). On failure returns null with `error` set to one line.
std::unique_ptr<host::HostedInstrument> openVst3Instrument(const std::string &path, const std::string &id,
                                                           const host::InstanceSettings &settings, std::string &error);

}  // namespace quorvane::hosting::vst3
