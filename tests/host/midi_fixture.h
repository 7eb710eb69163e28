// Small Standard MIDI Files for tests.
#pragma once

#include <string>
#include <vector>

namespace quorvane::host::testing {

struct FixtureEvent {
    int pulses;
    std::vector<unsigned char> bytes;
};

// Writes one track per entry of `tracks` (format 0 for one track, 1 for more), each closed by
// its end-of-track marker at `endPulses`.
void writeMidiFile(const std::string &path, int pulsesPerQuarter, const std::vector<std::vector<FixtureEvent>> &tracks,
                   int endPulses);

// The meta event that sets the tempo.
std::vector<unsigned char> tempoEvent(int microsecondsPerQuarter);

}  // namespace quorvane::host::testing
