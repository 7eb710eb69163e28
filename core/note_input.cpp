/*
 * Reduces raw MIDI bytes to a small message, then turns that into new targets and a held note. A
 * message either acts at once through applyNoteMessage or is folded into a NoteRun, whose apply
 * later gives the outcome of the whole run. Messages must be added in playing order, because a
 * note-on makes the releases before it irrelevant.
 */
#include "core/note_input.h"

#include <cmath>

#include "core/parameter_table.h"
#include "interfaces/midi.h"

namespace quorvane {
namespace {

// Channel mode message "poly mode on" is the only controller that releases the voice.
constexpr unsigned char kReleaseController = 126;

}  // namespace

std::uint8_t midiVelocityOf(double velocity) {
    const double scaled = std::round(velocity * 127.0);
    // The negated test catches not-a-number as well as negatives, which must not reach the integer
    // cast; 0.5 scales to 63.5 and gives 64.
    if (!(scaled >= 0.0)) return 0;
    return static_cast<std::uint8_t>(scaled > 127.0 ? 127.0 : scaled);
}

bool readNoteMessage(const unsigned char *midiData, std::size_t size, NoteMessage &message) {
    if (midiData == nullptr || size < 3) return false;
    const auto status = static_cast<unsigned char>(midi::kindOf(midiData[0]));
    if (status == midi::kNoteOn || status == midi::kNoteOff) {
        const auto note = static_cast<std::uint8_t>(midiData[1] & 0x7F);
        // Velocity alone picks the kind below, so a note-off's own release velocity is dropped
        // here.
        const auto velocity = static_cast<std::uint8_t>(status == midi::kNoteOff ? 0 : midiData[2] & 0x7F);
        message = {velocity != 0 ? NoteMessage::Kind::NoteOn : NoteMessage::Kind::NoteOff, note, velocity};
        return true;
    }
    if (status == midi::kControlChange && midiData[1] == kReleaseController) {
        message = {NoteMessage::Kind::ReleaseAll, 0, 0};
        return true;
    }
    return false;
}

void applyNoteMessage(const NoteMessage &message, ParameterBlock &parameters, VoiceState &voice) {
    switch (message.kind) {
    case NoteMessage::Kind::NoteOn: {
        parameters.set(kAmpTarg, static_cast<float>(message.velocity / 127.0));
        parameters.set(kFrqTarg, pitchTargetOfNote(message.note));
        voice.currentNote = message.note;
        break;
    }
    case NoteMessage::Kind::NoteOff:
        // With 60 then 64 played, releasing 60 changes nothing, as 64 is held. A release leaves
        // both targets as they are.
        if (message.note == voice.currentNote) voice.currentNote = VoiceState::kNoNote;
        break;
    case NoteMessage::Kind::ReleaseAll:
        voice.currentNote = VoiceState::kNoNote;
        break;
    }
}

void NoteRun::add(const NoteMessage &message) {
    switch (message.kind) {
    case NoteMessage::Kind::NoteOn:
        hasNoteOn_ = true;
        lastNoteOn_ = message;
        lastNoteHeld_ = true;
        break;
    case NoteMessage::Kind::NoteOff:
        if (hasNoteOn_) {
            if (message.note == lastNoteOn_.note) lastNoteHeld_ = false;
        } else {
            // Note 60 sets bit 28 of word 1. Which note the voice holds is known only in apply, so
            // every released note is kept.
            released_[message.note / 32] |= 1u << (message.note % 32);
        }
        break;
    case NoteMessage::Kind::ReleaseAll:
        if (hasNoteOn_) {
            lastNoteHeld_ = false;
        } else {
            released_.fill(~0u);
        }
        break;
    }
}

bool NoteRun::releases(std::int32_t note) const {
    // The range test comes first, so a value that is no note number never indexes the array.
    return note >= 0 && note < 128 && (released_[static_cast<std::size_t>(note / 32)] >> (note % 32) & 1u) != 0;
}

void NoteRun::apply(ParameterBlock &parameters, VoiceState &voice) const {
    if (hasNoteOn_) {
        // What came before the last note-on is overridden by it.
        applyNoteMessage(lastNoteOn_, parameters, voice);
        // The targets of a note already released still stand; only the hold is dropped.
        if (!lastNoteHeld_) voice.currentNote = VoiceState::kNoNote;
    } else if (releases(voice.currentNote)) {
        voice.currentNote = VoiceState::kNoNote;
    }
}

}  // namespace quorvane
