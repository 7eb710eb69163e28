// The module's entry: the one exported record, `clap_entry`, the factory with our one plug-in, and
// the preset-discovery factory with its presets.
#include <cstring>
#include <string_view>

#include "core/identity.h"
#include "formats/clap/clap_plugin.h"
#include "formats/clap/clap_presets.h"
#include "interfaces/clap.h"

using quorvane::clap_format::ClapPlugin;

namespace {

// Any thread, as the host lists and creates plug-ins.
std::uint32_t CLAP_CALL pluginCount(const clap::PluginFactory *) {
    return 1;
}

const clap::PluginDescriptor *CLAP_CALL pluginDescriptor(const clap::PluginFactory *, std::uint32_t index) {
    return index == 0 ? &ClapPlugin::descriptor() : nullptr;
}

const clap::Plugin *CLAP_CALL createPlugin(const clap::PluginFactory *, const clap::Host *host, const char *id) {
    const std::string_view ours = quorvane::identity::kClapId;
    if (id == nullptr || std::string_view(id, strnlen(id, ours.size() + 1)) != ours) return nullptr;
    return ClapPlugin::create(host);
}

const clap::PluginFactory kFactory{&pluginCount, &pluginDescriptor, &createPlugin};

// The module keeps nothing of its own between init and deinit: every instance carries its all.
bool CLAP_CALL entryInit(const char *) {
    return true;
}

void CLAP_CALL entryDeinit() {}

const void *CLAP_CALL entryFactory(const char *id) {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, clap::kPluginFactoryId) == 0) return &kFactory;
    // Hosts of the draft still ask by its old name; the interface is the same.
    if (std::strcmp(id, clap::kPresetDiscoveryFactoryId) == 0 ||
        std::strcmp(id, clap::kPresetDiscoveryFactoryIdCompat) == 0)
        return &quorvane::clap_format::presetDiscoveryFactory();
    return nullptr;
}

}  // namespace

extern "C" CLAP_EXPORT const clap::PluginEntry clap_entry{clap::kVersion, &entryInit, &entryDeinit, &entryFactory};
