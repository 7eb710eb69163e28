// The oscillator's waveform: 3142 samples of a sine, one every 1/500 radian.
#pragma once

#include <array>
#include <cstddef>

namespace quorvane {

class SineTable {
public:
    // One oscillator cycle is 3141 steps; entry 3141 exists and is read for a phase of exactly 3141.
    static constexpr std::size_t kCycleSteps = 3141;
    static constexpr std::size_t kSize = kCycleSteps + 1;

    SineTable();

    float operator[](std::size_t index) const { return entries_[index]; }
    const std::array<float, kSize> &entries() const { return entries_; }

private:
    std::array<float, kSize> entries_;
};

}  // namespace quorvane
