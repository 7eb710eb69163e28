/*
 * Turns pulse-stamped events into a MIDI file on disk and encodes the tempo event such tracks can
 * carry.
 */
#include "tests/host/midi_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tools/midi_file_writer.h"

namespace quorvane::host::testing {

void writeMidiFile(const std::string &path, int pulsesPerQuarter, const std::vector<std::vector<FixtureEvent>> &tracks,
                   int endPulses) {
    std::vector<std::vector<MidiFileEvent>> written;
    for (const std::vector<FixtureEvent> &events : tracks) {
        std::vector<MidiFileEvent> &track = written.emplace_back();
        for (const FixtureEvent &event : events)
            track.push_back({static_cast<std::uint32_t>(event.pulses), event.bytes});
    }
    const std::vector<unsigned char> bytes =
        midiFileBytes(static_cast<std::uint16_t>(pulsesPerQuarter), written, static_cast<std::uint32_t>(endPulses));
    // A failed write ends only this function, so a caller that needs the file must check for the
    // failure itself.
    ASSERT_TRUE(writeBinaryFile(path, bytes)) << path;
}

std::vector<unsigned char> tempoEvent(int microsecondsPerQuarter) {
    const auto tempo = static_cast<unsigned>(microsecondsPerQuarter);
    // The tempo goes out high byte first, each cast keeping the low eight bits: 500000 is 0x07A120
    // and ends as 07 A1 20.
    return {0xFF,
            0x51,
            0x03,
            static_cast<unsigned char>(tempo >> 16),
            static_cast<unsigned char>(tempo >> 8),
            static_cast<unsigned char>(tempo)};
}

}  // namespace quorvane::host::testing
