// The texts of parameter values, both ways: the display text every format shows, and reading a
// value back from a text a user typed into a host's field.
//
// Any thread; nothing here allocates.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/parameters.h"

namespace quorvane {

// Every display text is this long: one digit, a point and six decimals.
inline constexpr std::size_t kParameterTextLength = 8;

// Writes a value as one digit, a point and six decimals, cut off rather than rounded, so the
// float nearest 0.7 shows as 0.699999. Never more than eight characters and the zero.
void formatParameterValue(float value, char *destination);

// Reads a decimal number ("0.25", " 1 ", ".5", "2.5e-1"; spaces around it allowed), held to the
// parameter's range. A value whose display text was read back shows that same text again. False,
// with `value` untouched, for anything else: empty text, words, not-a-number or infinity.
bool readParameterValue(ParameterIndex index, std::string_view text, float &value);

}  // namespace quorvane
