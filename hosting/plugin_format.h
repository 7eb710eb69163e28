// Which plug-in format a path or URI names: the one answer that opening an instrument and choosing
// the validator's battery both take.
#pragma once

#include <string>

namespace quorvane::host {

enum class PluginFormat { Vst2, Clap, Vst3, Lv2 };

// A file ending in .clap (in any letter case) is CLAP; a bundle or binary whose name ends in
// ".vst3" is VST 3; on Linux, an LV2 bundle (a directory holding a manifest.ttl) or a URI that is
// no file is LV2. Anything else is VST 2's (.so, .dll), whose loader says plainly what it is not.
PluginFormat pluginFormatOf(const std::string &path);

}  // namespace quorvane::host
