// The checks that have a VST 3 meaning, run on a bundle (or its binary) as `validate` runs the VST 2
// battery: each in a child process of its own, each loading the plug-in itself.
#pragma once

#include <span>

#include "validator/checks.h"

namespace quorvane::host::validator {

std::span<const Check> vst3Checks();

}  // namespace quorvane::host::validator
