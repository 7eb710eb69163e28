// The bundle's Turtle, written from the parameter table and the identity at build time, so the
// description a host reads can never drift from what the binaries do.
#pragma once

#include <string>

namespace quorvane::lv2 {

struct BundleVersion {
    int minor;
    int micro;
};

std::string manifestTurtle();
std::string pluginTurtle(const BundleVersion &version);
std::string editorTurtle();

}  // namespace quorvane::lv2
