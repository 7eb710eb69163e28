// What a check of the validator is, in every format's battery. Each is a function of the probe
// alone: it loads the plug-in itself, so that it can run in a process of its own.
#pragma once

#include <span>

#include "validator/probe.h"

namespace quorvane::host::validator {

// Whether a failure says the plug-in breaks what hosts rely on (required), or only that it
// does not withstand a probe no host makes (pedantic). The exit status follows the required
// checks unless the run is strict.
enum class Level { Required, Pedantic };

struct Check {
    const char *name;
    // What it checks, in a few words, for the usage text.
    const char *summary;
    void (*run)(Probe &probe);
    Level level = Level::Required;
};

}  // namespace quorvane::host::validator
