// `quorvane-host validate`: puts a VST 2 plug-in through the battery of checks, one line each.
#pragma once

#include <string>

namespace quorvane::host::validator {

// `argv[0]` is "validate". Returns the process's exit code: 0 when every check passed, 1 when
// one failed, 2 for a usage error.
int runValidate(int argc, const char *const *argv);

// The subcommand's usage, from its synopsis ("quorvane-host validate ...") on, for help texts.
std::string validateUsageText();

}  // namespace quorvane::host::validator
