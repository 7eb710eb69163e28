// The performance every build of every format renders, to be compared bit for bit: blocks of
// odd sizes, each with parameter settings and MIDI before it and now and then a new sample rate.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/parameters.h"

namespace quorvane::testing {

struct PerformanceStep {
    std::int32_t frames;
    std::vector<std::vector<unsigned char>> midi;
    std::vector<std::pair<std::int32_t, float>> settings;
    float sampleRate = 0.0f;  // 0: unchanged
};

// Wide leaps, both overshoot settings, a release into the decay, a note above the pad's range,
// odd block sizes and a change of rate part way.
inline std::vector<PerformanceStep> crossBuildPerformance() {
    return {
        {4410, {}, {}},
        {22050, {{0x90, 45, 100}}, {{kFrqRate, 0.8f}, {kFrqOSht, 0.9f}}},
        {17, {{0x90, 93, 127}}, {}},
        {30000, {}, {{kAmpRate, 0.9f}, {kAmpOSht, 1.0f}}},
        {22050, {{0x92, 30, 64}}, {{kFrqRate, 0.3f}, {kFrqOSht, 0.0f}}},
        {999, {{0x82, 30, 0}}, {{kAmpDcy, 0.7f}}},
        {44100, {}, {}},
        {22050, {{0x9F, 127, 90}}, {{kFrqRate, 1.0f}, {kFrqOSht, 1.0f}}},
        {1, {{0xB0, 126, 0}}, {}},
        {44100, {{0x90, 21, 5}}, {{kAmpDcy, 0.2f}}},
        {48000, {{0x90, 81, 110}}, {{kAmpRate, 0.4f}}, 48000.0f},
        {65536, {{0x80, 81, 0}}, {{kAmpDcy, 1.0f}}},
    };
}

}  // namespace quorvane::testing
