// The CLAP battery, in the order it runs. Each check is a function of the probe alone: it loads
// the module itself, so that it can run in a process of its own, and it checks every plug-in the
// factory lists (up to a few).
#pragma once

#include <span>

#include "validator/checks.h"

namespace quorvane::host::validator {

std::span<const Check> clapChecks();

namespace clap_checks {

// clap_check_plugin.cpp
void checkDescriptor(Probe &probe);
void checkParamDefaults(Probe &probe);
void checkParamConversions(Probe &probe);
void checkStateInvalid(Probe &probe);
void checkStateReproducibility(Probe &probe);
// clap_check_audio.cpp
void checkAudioProcessing(Probe &probe);
void checkDenormals(Probe &probe);
void checkNoteEvents(Probe &probe);
void checkRatesAndBlocks(Probe &probe);
void checkParamSet(Probe &probe);
void checkParamFuzz(Probe &probe);
void checkThreadRules(Probe &probe);
// clap_check_editor.cpp
void checkEditor(Probe &probe);

}  // namespace clap_checks
}  // namespace quorvane::host::validator
