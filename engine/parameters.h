// The seven parameter values the voice reads, indexed as hosts index them. What each one is
// called and how far it reaches is the instrument core's table (core/parameter_table.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace quorvane {

enum ParameterIndex : std::int32_t {
    kFrqTarg = 0,
    kFrqOSht = 1,
    kFrqRate = 2,
    kAmpDcy = 3,
    kAmpTarg = 4,
    kAmpOSht = 5,
    kAmpRate = 6,
    kNumParameters = 7,
};

inline constexpr float kInitialParameterValue = 0.5f;

// The seven values in table order, as a state, a VST 3 state and the standalone's settings keep
// them.
using ParameterValues = std::array<float, kNumParameters>;

inline constexpr bool isParameterIndex(std::int32_t index) {
    return index >= 0 && index < kNumParameters;
}

// Limits in two tests: above the upper limit gives the upper limit; anything not at or above
// the lower limit, a not-a-number included, gives the lower limit.
inline constexpr float limitTo(float value, float lower, float upper) {
    if (value > upper) return upper;
    if (!(value >= lower)) return lower;
    return value;
}

// The seven values shared by the audio thread, the user-interface thread and the host. Each is
// read and written whole; relaxed order is all the design asks for (a reader may see an old or a
// new value, never a mixture).
class ParameterBlock {
public:
    ParameterBlock() {
        for (auto &value : values_) value.store(kInitialParameterValue, std::memory_order_relaxed);
    }

    float get(ParameterIndex index) const { return values_[index].load(std::memory_order_relaxed); }
    void set(ParameterIndex index, float value) { values_[index].store(value, std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, kNumParameters> values_;
};

}  // namespace quorvane
