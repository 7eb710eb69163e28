// Writing small Standard MIDI Files: the demo phrase's generator and the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::host {

struct MidiFileEvent {
    std::uint32_t pulses = 0;
    // A channel message, a meta event as it stands in a file (0xFF, type, length, data), or a
    // system exclusive message from 0xF0 to its closing 0xF7, whose length the writer inserts.
    std::vector<unsigned char> bytes;
};

// The bytes of a file with one track chunk per entry of `tracks`: format 0 for one track, 1 for
// more. Each track's events go in order of their pulses (at equal pulses in the order given),
// every one with its status byte, and the track closes with its end-of-track event at
// `endPulses`, or at its last event if that comes later.
std::vector<unsigned char> midiFileBytes(std::uint16_t pulsesPerQuarter,
                                         const std::vector<std::vector<MidiFileEvent>> &tracks,
                                         std::uint32_t endPulses);

// A number as the file format writes delta times and lengths: seven bits a byte, most
// significant first, every byte but the last with its top bit set. `value` must fit 28 bits.
std::vector<unsigned char> variableLengthQuantity(std::uint32_t value);

// Writes `bytes` to `path`; false when the file cannot be written.
bool writeBinaryFile(const std::string &path, const std::vector<unsigned char> &bytes);

}  // namespace quorvane::host
