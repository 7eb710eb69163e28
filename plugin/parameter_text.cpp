#include "plugin/parameter_text.h"

#include <cmath>
#include <cstdint>

namespace quorvane {

void copyText(char *destination, std::string_view text, std::size_t maxLength) {
    const std::size_t length = text.size() < maxLength ? text.size() : maxLength;
    for (std::size_t i = 0; i < length; ++i) destination[i] = text[i];
    destination[length] = '\0';
}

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

}  // namespace quorvane
