/*
 * Formats in two passes, one to measure the text and one to write it.
 */
#include "hosting/formatted.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace quorvane::hosting {

std::string formatted(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A failed measurement counts as length 0; the extra byte takes the terminating null.
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    text.pop_back();
    return text;
}

}  // namespace quorvane::hosting
