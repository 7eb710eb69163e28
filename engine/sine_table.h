// The oscillator's waveform: 3142 samples of a sine, one every 1/500 radian.
#pragma once

#include <array>
#include <cstddef>

namespace quorvane {

// The entries are the same for every instance and never change, so all tables of a process read
// one copy, filled by the first table made (thread-safely, as a function's static is).
class SineTable {
public:
    // One oscillator cycle is 3141 steps; entry 3141 exists and is read for a phase of exactly 3141.
    static constexpr std::size_t kCycleSteps = 3141;
    static constexpr std::size_t kSize = kCycleSteps + 1;
    using Entries = std::array<float, kSize>;

    SineTable();

    float operator[](std::size_t index) const { return (*entries_)[index]; }
    const Entries &entries() const { return *entries_; }

private:
    const Entries *entries_;
};

}  // namespace quorvane
