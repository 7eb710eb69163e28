// The bundle's Turtle, written from the parameter table and the identity at build time, so the
// description a host reads can never drift from what the binaries do.
#pragma once

#include <string>

namespace quorvane::lv2 {

std::string manifestTurtle();
// The plug-in's version is the project's: LV2 has a minor and a micro version (a new major
// version would be a new URI).
std::string pluginTurtle();
std::string editorTurtle();
// The factory presets (core/presets.h), each setting the five knobs' ports and nothing else.
std::string presetTurtle();

}  // namespace quorvane::lv2
