/*
 * Fills a colour table from ramps and finds the entry nearest a colour, remembering each answer by
 * its 24-bit colour; since adding entries does not clear those answers, the table must be complete
 * before the first lookup.
 */
#include "tools/artwork/palette.h"

#include <limits>

namespace quorvane::artwork {

void Palette::addRamp(Colour from, Colour to, int count) {
    for (int step = 0; step < count; ++step) {
        // With a count of 5 the steps are 0, 0.25, 0.5, 0.75 and 1. A single entry takes `from`,
        // since the division would be 0 / 0.
        add(mix(from, to, count == 1 ? 0.0 : static_cast<double>(step) / (count - 1)));
    }
}

std::uint8_t Palette::nearest(Colour colour) const {
    const Rgb8 wanted = toRgb8(colour);
    const std::uint32_t key = static_cast<std::uint32_t>(wanted[0]) << 16 | static_cast<std::uint32_t>(wanted[1]) << 8 |
                              static_cast<std::uint32_t>(wanted[2]);
    if (const auto found = cache_.find(key); found != cache_.end()) return found->second;

    // Green weighs most and blue least, roughly as the eye tells shades apart.
    constexpr int kWeights[3] = {3, 4, 2};
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    // The result is eight bits wide, so entries past the first 256 are never chosen; an empty
    // table yields 0.
    for (std::size_t index = 0; index < entries_.size() && index < 256; ++index) {
        long distance = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const long difference = static_cast<long>(entries_[index][channel]) - wanted[channel];
            distance += kWeights[channel] * difference * difference;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(index);
        }
    }
    const auto index = static_cast<std::uint8_t>(best);
    cache_.emplace(key, index);
    return index;
}

}  // namespace quorvane::artwork
