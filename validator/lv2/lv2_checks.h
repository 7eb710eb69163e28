// The checks that have a meaning for an LV2 plug-in: its Turtle through the LV2 tools, rendering
// at many rates and block sizes, events, odd arguments, many instances and its X11 editor.
#pragma once

#include <span>

#include "validator/checks.h"

namespace quorvane::host::validator {

std::span<const Check> lv2Checks();

}  // namespace quorvane::host::validator
