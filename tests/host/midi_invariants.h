// What every outcome of reading a MIDI file must satisfy, whatever the file: shared by the
// tests that feed the reader damaged files and by its fuzzer.
#pragma once

#include <cmath>
#include <string>

#include "files/midi_sequence.h"

namespace quorvane::host::testing {

// Empty when the outcome is sound, otherwise what is wrong with it. A sequence holds channel
// messages of whole status and data bytes, at finite times that never go back and never pass
// the sequence's length; a refusal is one line of printable text.
inline std::string midiOutcomeFault(bool parsed, const MidiSequence &sequence, const std::string &error) {
    if (!parsed) {
        if (error.empty()) return "refused without a reason";
        for (const char c : error) {
            if (c < 0x20 || c > 0x7E) return "the reason is not one line of printable text: " + error;
        }
        return {};
    }
    if (!std::isfinite(sequence.lengthSeconds) || sequence.lengthSeconds < 0.0) return "the length is not finite";
    double previous = 0.0;
    for (const TimedMidiMessage &message : sequence.messages) {
        if (!std::isfinite(message.seconds) || message.seconds < previous) return "a message's time goes back";
        if (message.seconds > sequence.lengthSeconds) return "a message after the sequence's end";
        previous = message.seconds;
        if (message.size < 1 || message.size > 3) return "a message of " + std::to_string(message.size) + " bytes";
        const unsigned status = message.bytes[0];
        if (status < 0x80 || status >= 0xF0) return "a message that is no channel message";
        const unsigned expectedSize = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
        if (message.size != expectedSize) return "a channel message of the wrong size";
        for (unsigned i = 1; i < message.size; ++i) {
            if (message.bytes[i] >= 0x80) return "a data byte with its top bit set";
        }
    }
    return {};
}

}  // namespace quorvane::host::testing
