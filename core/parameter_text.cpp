#include "core/parameter_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/parameter_table.h"

namespace quorvane {
namespace {

constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

void formatParameterValue(float value, char *destination) {
    // The parameters never leave 0 to 106/96; anything else is kept to the eight characters
    // of the format rather than trusted (a negative value or not-a-number shows as zero).
    constexpr double kLargestShown = 9.999999;
    double shown = static_cast<double>(value);
    if (!(shown >= 0.0)) shown = 0.0;
    if (shown > kLargestShown) shown = kLargestShown;

    // For every float below 10 the product is exact, so the cut-off digits are the true ones.
    const auto micros = static_cast<std::int64_t>(std::trunc(shown * 1e6));
    const auto whole = static_cast<int>(micros / 1000000);
    auto fraction = static_cast<int>(micros % 1000000);

    destination[0] = static_cast<char>('0' + whole);
    destination[1] = '.';
    for (int digit = 7; digit >= 2; --digit) {
        destination[digit] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    destination[8] = '\0';
}

bool readParameterValue(ParameterIndex index, std::string_view text, float &value) {
    if (!isParameterIndex(index)) return false;
    text = trimmed(text);
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(number)) return false;

    // Far outside every range, before a conversion to float that could overflow.
    if (number > 16.0) number = 16.0;
    if (number < -16.0) number = -16.0;
    // The display cuts its digits off, so the float nearest a shown text may lie just below it and
    // show one millionth less. The float at or just above the text shows it again.
    auto read = static_cast<float>(number);
    if (static_cast<double>(read) < number) read = std::nextafter(read, INFINITY);
    value = limitToRange(index, read);
    return true;
}

}  // namespace quorvane
