// The factory presets: a name and the five knobs' values each, written once here for every
// format that lists presets (LV2 preset files, the VST 3 program list, CLAP's preset discovery,
// the standalone's menu). The two targets are the player's: a preset never moves them.
//
// Each preset's id is the identifier formats store in a project and find it by again, so an id
// never changes once released; a name may.
//
// Any thread; nothing here allocates.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "engine/parameters.h"

namespace quorvane {

// The knobs a preset sets, in the order of its values.
inline constexpr std::array<ParameterIndex, 5> kPresetKnobs{kFrqOSht, kFrqRate, kAmpDcy, kAmpOSht, kAmpRate};

struct Preset {
    std::string_view id;                           // lower case and hyphens, stable for ever
    std::string_view name;                         // shown to the player
    std::array<float, kPresetKnobs.size()> knobs;  // in the order of kPresetKnobs

    // The value this preset gives a knob; false for the two targets, which it leaves alone.
    bool value(ParameterIndex index, float &knobValue) const;
};

std::span<const Preset> factoryPresets();

// The preset whose id or name this is, the name compared without regard to case; null for none.
const Preset *findPreset(std::string_view idOrName);

}  // namespace quorvane
