// Included first in every file of the browser build: what emscripten's C++ library lacks of
// C++20 and the rest of the code uses.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From &from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

// Its <charconv> has the integer conversions only. The floating-point ones the core uses, on the C
// library's, which rounds correctly both ways: fixed notation at a given precision out, and in
// what from_chars takes in its general format (no leading space or plus, no hexadecimal).
namespace std {
inline to_chars_result to_chars(char *first, char *last, double value, chars_format format, int precision) {
    if (format != chars_format::fixed || precision < 0 || first >= last) return {last, errc::value_too_large};
    const int length = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (length < 0 || length > last - first) return {last, errc::value_too_large};
    char text[400];
    if (length >= static_cast<int>(sizeof text)) return {last, errc::value_too_large};
    std::snprintf(text, sizeof text, "%.*f", precision, value);
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

inline from_chars_result from_chars(const char *first, const char *last, double &value) {
    char text[128];
    const std::size_t length = static_cast<std::size_t>(last - first) < sizeof text - 1
                                   ? static_cast<std::size_t>(last - first)
                                   : sizeof text - 1;
    std::memcpy(text, first, length);
    text[length] = '\0';
    const char *start = text[0] == '-' ? text + 1 : text;
    if (length == 0 || *start == '+' || *start == '-' || *start == ' ' || (*start >= '\t' && *start <= '\r'))
        return {first, errc::invalid_argument};
    // "0x..." reads as the 0 alone, as from_chars reads it.
    if (start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) text[start - text + 1] = '\0';
    char *end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text) return {first, errc::invalid_argument};
    if (number == HUGE_VAL || number == -HUGE_VAL) {
        const bool infinityWritten = (start[0] == 'i' || start[0] == 'I');
        if (!infinityWritten) return {first + (end - text), errc::result_out_of_range};
    }
    value = number;
    return {first + (end - text), errc{}};
}
}  // namespace std
