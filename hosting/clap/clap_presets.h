// A CLAP module's presets as a host's preset browser finds them: through the module's
// preset-discovery factory, every provider it offers, and the presets of each location they
// declare; and loading one into an instance through the plug-in's preset-load extension.
//
// Presets inside the plug-in and those in single files are indexed; a location that is a folder
// would have to be crawled and is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"

namespace quorvane::hosting::clap {

struct ClapPreset {
    std::string name;
    std::uint32_t locationKind = ::clap::kPresetLocationPlugin;
    std::string location;  // empty for a preset inside the plug-in, whose location is null
    std::string loadKey;   // empty where the location alone names the preset
    bool hasLoadKey = false;
    // The plug-ins it applies to, as "abi:id".
    std::vector<std::string> pluginIds;
};

// The presets the module's providers list for the plug-in `pluginId` (all of them when it is
// empty), in the order they gave them. Empty where the module has no preset-discovery factory.
std::vector<ClapPreset> discoverPresets(const ClapModule &module, const std::string &pluginId);

// Loads `preset` into the instance as a host's preset menu does. False where the plug-in has no
// preset-load extension or refuses the preset.
bool loadPreset(const ClapInstance &instance, const ClapPreset &preset);

}  // namespace quorvane::hosting::clap
