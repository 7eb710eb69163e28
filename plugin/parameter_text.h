// Texts the host shows for parameters: copying into the host's buffers and the display format.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane {

// Copies at most `maxLength` characters of `text` and a terminating zero.
void copyText(char *destination, std::string_view text, std::size_t maxLength);

// Writes a value as one digit, a point and six decimals, cut off rather than rounded, so the
// float nearest 0.7 shows as 0.699999. Never more than eight characters and the zero.
void formatParameterValue(float value, char *destination);

}  // namespace quorvane

namespace quorvane {

// Reads a parameter's text back: a decimal number (as the display writes it, or any other decimal
// spelling, with spaces around it) gives the smallest float at or above it, so that a display
// text read back shows as that same text again. False, and `value` untouched, for anything that
// is not a number from 0 to `upperLimit`.
bool parseParameterValue(std::string_view text, float upperLimit, float &value);

}  // namespace quorvane
