// MIDI notes into the two targets: monophonic, last note wins, nothing remembered.
//
// Only three kinds of channel message move the voice: a note-on sets both targets and holds the
// voice with its note, a note-off (or a note-on of velocity 0) releases it if it is that note, and
// controller 126 releases it whatever the note. Everything else is ignored on every channel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/parameters.h"
#include "engine/voice.h"

namespace quorvane {

// A message that can move the voice, reduced to what the voice reads.
struct NoteMessage {
    enum class Kind : std::uint8_t { NoteOn, NoteOff, ReleaseAll };

    Kind kind;
    std::uint8_t note;      // NoteOn, NoteOff
    std::uint8_t velocity;  // NoteOn, never 0
};

// A note velocity of 0 to 1, as formats with their own note events give it, as a MIDI velocity:
// round(v * 127), within 0 to 127 (not-a-number gives 0). A note-on whose velocity comes to 0 is a
// note-off, as in MIDI.
std::uint8_t midiVelocityOf(double velocity);

// Reads one MIDI message of `size` bytes, the status byte first. False for every message that
// leaves the voice alone, and for one too short to hold its two data bytes.
bool readNoteMessage(const unsigned char *bytes, std::size_t size, NoteMessage &message);

void applyNoteMessage(const NoteMessage &message, ParameterBlock &parameters, VoiceState &voice);

// Any run of messages applied one after another, in the space of one message.
//
// Each message is a function of the voice's note state: a note-on sets the targets and the note
// whatever came before, and a release clears the note if it is one of its notes. So a run either
// ends with its last note-on, held or released by what followed it, or, with no note-on at all,
// clears the note if it is any of the notes the run released. Applying the summary leaves the
// targets and the held note exactly as applying the run would.
class NoteRun {
public:
    void add(const NoteMessage &message);
    void apply(ParameterBlock &parameters, VoiceState &voice) const;
    void clear() { *this = NoteRun{}; }

private:
    bool releases(std::int32_t note) const;

    bool hasNoteOn_ = false;
    bool lastNoteHeld_ = false;
    NoteMessage lastNoteOn_{};
    std::array<std::uint32_t, 4> released_{};  // one bit per note number
};

}  // namespace quorvane
