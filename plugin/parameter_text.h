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
