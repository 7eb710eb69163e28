// The VST 2 battery, in the order it runs.
#pragma once

#include <span>

#include "validator/checks.h"

namespace quorvane::host::validator {

std::span<const Check> vst2Checks();

// The checks, by area (vst2_check_plugin.cpp, vst2_check_audio.cpp, vst2_check_editor.cpp).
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
