#include "plugin/parameter_text.h"

#include <charconv>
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

bool parseParameterValue(std::string_view text, float upperLimit, float &value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars reads the same in every locale, where strtod would take a comma in some.
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    if (!(parsed >= 0.0) || parsed > static_cast<double>(upperLimit)) return false;
    // The display cuts off, so the nearest float may show one step lower (0.699999 would read back
    // as 0.69999897, shown as 0.699998). The smallest float at or above the number shows its digits:
    // floats are closer together than a millionth below 10.
    float result = static_cast<float>(parsed);
    if (static_cast<double>(result) < parsed) result = std::nextafter(result, upperLimit);
    value = result > upperLimit ? upperLimit : result;
    return true;
}

}  // namespace quorvane
