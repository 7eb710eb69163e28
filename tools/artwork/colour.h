// Colours as the generator paints them: sRGB components from 0 to 255, kept in double precision
// until a picture is mapped to its palette.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quorvane::artwork {

struct Colour {
    double red = 0.0, green = 0.0, blue = 0.0;
};

using Rgb8 = std::array<std::uint8_t, 3>;

constexpr Colour rgb(int red, int green, int blue) {
    return {static_cast<double>(red), static_cast<double>(green), static_cast<double>(blue)};
}

// `amount` 0 gives `from`, 1 gives `to`.
constexpr Colour mix(Colour from, Colour to, double amount) {
    return {from.red + (to.red - from.red) * amount, from.green + (to.green - from.green) * amount,
            from.blue + (to.blue - from.blue) * amount};
}

constexpr Colour scaled(Colour colour, double factor) {
    return {colour.red * factor, colour.green * factor, colour.blue * factor};
}

inline std::uint8_t toByte(double component) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(component + 0.5), 0.0, 255.0));
}

inline Rgb8 toRgb8(Colour colour) {
    return {toByte(colour.red), toByte(colour.green), toByte(colour.blue)};
}

constexpr Colour fromRgb8(Rgb8 rgb8) {
    return rgb(rgb8[0], rgb8[1], rgb8[2]);
}

}  // namespace quorvane::artwork
