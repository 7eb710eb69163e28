// A VST 2 plug-in behind the format-neutral interface: the module and one instance of it, or an
// instance the caller already holds.
#pragma once

#include <memory>
#include <string>

#include "hosting/hosted_instrument.h"
#include "hosting/vst2/vst2_events.h"
#include "hosting/vst2/vst2_instance.h"
#include "hosting/vst2/vst2_module.h"

namespace quorvane::hosting::vst2 {

class Vst2Instrument final : public host::HostedInstrument {
public:
    // Drives `instance`, which the caller keeps alive and owns.
    explicit Vst2Instrument(Vst2Instance &instance) : instance_(&instance) {}
    // Owns both.
    Vst2Instrument(std::unique_ptr<Vst2Module> module, std::unique_ptr<Vst2Instance> instance);

    Vst2Instance &instance() const { return *instance_; }

    const host::InstanceSettings &settings() const override { return instance_->settings(); }
    std::vector<host::IdentityRow> identityRows() override;
    std::int32_t outputCount() const override { return instance_->identity().numOutputs; }

    std::int32_t parameterCount() const override { return instance_->identity().numParams; }
    std::string parameterName(std::int32_t index) override { return instance_->parameterName(index); }
    std::string parameterLabel(std::int32_t index) override { return instance_->parameterLabel(index); }
    std::string parameterDisplay(std::int32_t index) override { return instance_->parameterDisplay(index); }
    float parameter(std::int32_t index) override { return instance_->parameter(index); }
    void setParameter(std::int32_t index, float value) override { instance_->setParameter(index, value); }

    void start() override { instance_->resume(); }
    void stop() override { instance_->suspend(); }
    void process(std::span<const host::BlockEvent> events, std::int32_t frames) override;
    const float *const *outputs() const override { return instance_->outputs(); }
    std::string hostRequests() const override;

    bool hasEditor() const override;
    bool editorSize(int &width, int &height) override;
    bool openEditor(std::uintptr_t parent) override;
    void idleEditor() override;
    void closeEditor() override;

private:
    // Declared in this order so that the instance is closed before its module is unloaded.
    std::unique_ptr<Vst2Module> module_;
    std::unique_ptr<Vst2Instance> owned_;
    Vst2Instance *instance_;
    Vst2EventList events_;
};

// Loads the module at `path` and creates one instance. A module holds one plug-in, so `id` must
// be empty.
std::unique_ptr<host::HostedInstrument> openVst2Instrument(const std::string &path, const std::string &id,
                                                           const host::InstanceSettings &settings, std::string &error);

}  // namespace quorvane::hosting::vst2
