// The seven parameters: one table that the plug-in glue, the editor and the tests all read.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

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

// Who moves a parameter decides whether the host is told: knob drags are reported as automation,
// the targets (pad, notes, the loudness decay) are not.
enum class ParameterWriter { Targets, Knob };

struct ParameterInfo {
    ParameterIndex index;
    std::string_view name;
    ParameterWriter writer;
    float upperLimit;
};

// MIDI note 127 sets the pitch target to (127 - 21) / 96, above the 0-to-1 range of the pad.
inline constexpr float kHighestPitchTarget = static_cast<float>(106.0 / 96.0);
inline constexpr float kInitialParameterValue = 0.5f;

inline constexpr std::array<ParameterInfo, kNumParameters> kParameters{{
    {kFrqTarg, "FrqTarg", ParameterWriter::Targets, kHighestPitchTarget},
    {kFrqOSht, "FrqOSht", ParameterWriter::Knob, 1.0f},
    {kFrqRate, "FrqRate", ParameterWriter::Knob, 1.0f},
    {kAmpDcy, "AmpDcy", ParameterWriter::Knob, 1.0f},
    {kAmpTarg, "AmpTarg", ParameterWriter::Targets, 1.0f},
    {kAmpOSht, "AmpOSht", ParameterWriter::Knob, 1.0f},
    {kAmpRate, "AmpRate", ParameterWriter::Knob, 1.0f},
}};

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
