// The performances every build and every format of the instrument must render alike.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/parameters.h"
#include "files/midi_sequence.h"

namespace quorvane::testing {

// Rendered as steps: the settings and the messages of a step are sent before its block, every
// message on the block's first frame.
struct Step {
    std::int32_t frames;
    std::vector<std::vector<unsigned char>> midi;
    std::vector<std::pair<std::int32_t, float>> settings;
    float sampleRate = 0.0f;  // 0: unchanged
};

// Wide leaps, both overshoot settings, a release into the decay, a note above the pad's range,
// odd block sizes and a change of rate part way.
inline std::vector<Step> crossBuildSequence() {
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

// Messages at frames that no block size lines up with, rendered at 44.1 kHz with FrqRate 0.7,
// FrqOSht 0.6 and AmpDcy 0.8.
inline constexpr double kPerformanceSampleRate = 44100.0;

inline host::MidiSequence blockSizePerformance() {
    struct At {
        std::int64_t frame;
        std::array<unsigned char, 3> bytes;
    };
    // Legato leaps, a release by controller 126, two notes on one frame, a settled hold, a
    // release into a tail that falls silent, and notes at the bottom and top of the range.
    const At messages[] = {
        {1001, {0x90, 60, 100}},  {30017, {0x91, 67, 80}},  {30018, {0x80, 60, 0}},  {44107, {0xB0, 126, 0}},
        {50000, {0x90, 72, 127}}, {50000, {0x90, 48, 60}},  {139999, {0x80, 48, 0}}, {200003, {0x9F, 127, 1}},
        {200004, {0x8F, 127, 0}}, {230001, {0x90, 21, 90}}, {230001, {0xE0, 0, 0}},  {250000, {0x90, 21, 0}},
    };
    host::MidiSequence sequence;
    for (const At &message : messages) {
        sequence.messages.push_back({static_cast<double>(message.frame) / kPerformanceSampleRate, message.bytes, 3});
    }
    sequence.lengthSeconds = 6.0;
    return sequence;
}

}  // namespace quorvane::testing
