// The factory presets as CLAP offers them: the preset-discovery factory, through which a host
// indexes them as presets inside the plug-in (found by their ids as load keys), and the lookup
// the plug-in's preset-load extension uses.
#pragma once

#include "core/presets.h"
#include "interfaces/clap.h"

namespace quorvane::clap_format {

const clap::PresetDiscoveryFactory &presetDiscoveryFactory();

// The preset a host asks preset-load for: one inside the plug-in, by its load key. Null for any
// other location or key.
const Preset *presetAt(std::uint32_t locationKind, const char *location, const char *loadKey);

}  // namespace quorvane::clap_format
