// A CLAP plug-in behind the format-neutral interface: the module and one instance of the plug-in
// picked by id (the module's first without one).
//
// Notes go out in the dialect the plug-in's note port prefers, CLAP's note events or MIDI, so a
// render plays it as the hosts it was made for do. Parameters keep the plug-in's own ranges (CLAP
// has no normalised scale); `setParameter` reaches the plug-in through a flush before it
// processes, and as a value event at the next block's first frame once it does. The editor's
// idle runs the timers and descriptors the plug-in registered, and what it asked of the main
// thread.
#pragma once

#include <memory>
#include <string>

#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"
#include "hosting/clap/clap_presets.h"
#include "hosting/hosted_instrument.h"

namespace quorvane::hosting::clap {

class ClapInstrument final : public host::HostedInstrument {
public:
    ClapInstrument(std::unique_ptr<ClapModule> module, std::unique_ptr<ClapInstance> instance,
                   const host::InstanceSettings &settings);
    // The instance goes before its module.
    ~ClapInstrument() override;

    ClapInstance &instance() const { return *instance_; }

    const host::InstanceSettings &settings() const override { return settings_; }
    std::vector<host::IdentityRow> identityRows() override;
    std::int32_t outputCount() const override { return static_cast<std::int32_t>(instance_->outputChannelCount()); }

    std::int32_t parameterCount() const override { return static_cast<std::int32_t>(instance_->params().size()); }
    std::string parameterName(std::int32_t index) override;
    std::string parameterLabel(std::int32_t) override { return {}; }
    std::string parameterDisplay(std::int32_t index) override;
    float parameter(std::int32_t index) override;
    void setParameter(std::int32_t index, float value) override;

    // Through the module's preset-discovery factory and the plug-in's preset-load extension.
    std::vector<std::string> presetNames() override;
    bool loadPreset(const std::string &name) override;

    void start() override { instance_->startProcessing(); }
    void stop() override { instance_->stopProcessing(); }
    void process(std::span<const host::BlockEvent> events, std::int32_t frames) override;
    const float *const *outputs() const override { return instance_->outputs(); }
    std::string hostRequests() const override;

    bool hasEditor() const override;
    bool editorSize(int &width, int &height) override;
    bool openEditor(std::uintptr_t parent) override;
    void idleEditor() override;
    void closeEditor() override;

private:
    const ClapParam *param(std::int32_t index) const;
    const std::vector<ClapPreset> &presets();

    std::unique_ptr<ClapModule> module_;
    std::unique_ptr<ClapInstance> instance_;
    host::InstanceSettings settings_;
    bool clapNotes_ = false;
    std::uint32_t editorWidth_ = 0;
    std::uint32_t editorHeight_ = 0;
    std::vector<ClapPreset> presets_;
    bool presetsIndexed_ = false;
};

// Loads the module at `path` and creates the plug-in `id` (empty: the first one of its factory).
std::unique_ptr<host::HostedInstrument> openClapInstrument(const std::string &path, const std::string &id,
                                                           const host::InstanceSettings &settings, std::string &error);

}  // namespace quorvane::hosting::clap
