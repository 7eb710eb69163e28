// A MIDI performance as the renderer plays it: channel messages at times in seconds.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvane::host {

struct TimedMidiMessage {
    double seconds = 0.0;
    std::array<unsigned char, 3> bytes{};
    std::uint8_t size = 0;
};

struct MidiSequence {
    // In time order, the tracks merged.
    std::vector<TimedMidiMessage> messages;
    // Where the music ends: the latest event of any kind, end-of-track markers included.
    double lengthSeconds = 0.0;
};

// The sample frame at which a time falls. Rounded to the nearest frame, so a time that is a whole
// number of frames in exact arithmetic never slips one frame early through a rounding error.
inline std::int64_t frameAt(double seconds, double sampleRate) {
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}

}  // namespace quorvane::host
