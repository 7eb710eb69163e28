// The performance every build and every format of the instrument must render alike at every
// block size (the cross-build one is tests/support/crossbuild_performance.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/parameters.h"
#include "files/midi_sequence.h"

namespace quorvane::testing {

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
