// The battery of checks, in the order they run. Each is a function of the probe alone: it loads
// the plug-in itself, so that it can run in a process of its own.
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

std::span<const Check> allChecks();

// The checks, by area (check_plugin.cpp, check_audio.cpp, check_editor.cpp).
void checkEntryPoint(Probe &probe);
void checkDispatcher(Probe &probe);
void checkNullPointers(Probe &probe);
void checkOddArguments(Probe &probe);
void checkOddSizes(Probe &probe);
void checkTextLengths(Probe &probe);
void checkSampleRates(Probe &probe);
void checkAutomation(Probe &probe);
void checkReadBack(Probe &probe);
void checkEvents(Probe &probe);
void checkSuspendResume(Probe &probe);
void checkEditor(Probe &probe);
void checkManyInstances(Probe &probe);

}  // namespace quorvane::host::validator
