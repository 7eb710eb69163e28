// A colour table built from ramps, and the mapping of painted colours onto it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tools/artwork/colour.h"

namespace quorvane::artwork {

class Palette {
public:
    // `count` entries evenly from `from` to `to`, both ends included.
    void addRamp(Colour from, Colour to, int count);
    void add(Colour colour) { entries_.push_back(toRgb8(colour)); }

    const std::vector<Rgb8> &entries() const { return entries_; }
    Colour colour(std::uint8_t index) const { return fromRgb8(entries_[index]); }

    // The entry closest to `colour`, the lowest index among equals, so that an entry's own colour
    // always maps back to the first entry that has it.
    std::uint8_t nearest(Colour colour) const;

private:
    std::vector<Rgb8> entries_;
    mutable std::unordered_map<std::uint32_t, std::uint8_t> cache_;
};

}  // namespace quorvane::artwork
