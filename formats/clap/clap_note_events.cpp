/*
 * Turns one CLAP event into a three-byte MIDI message, or reports that it plays nothing. The
 * event's size is checked before the header is cast to the larger record, so no field is read
 * beyond what the event declares, and the output is written only when the result is true.
 */
#include "formats/clap/clap_note_events.h"

#include "core/note_input.h"
#include "interfaces/midi.h"

namespace quorvane::clap_format {
namespace {

// The channel-mode controller that releases the voice whatever note holds it.
constexpr unsigned char kReleaseController = 126;

}  // namespace

bool noteEventToMidi(const clap::EventHeader &event, MidiBytes &midi) {
    if (event.spaceId != clap::kCoreEventSpace) return false;
    switch (event.type) {
    case clap::kEventNoteOn:
    case clap::kEventNoteOff:
    case clap::kEventNoteChoke: {
        if (event.size < sizeof(clap::NoteEvent)) return false;
        const auto &note = reinterpret_cast<const clap::NoteEvent &>(event);
        // A port of -1 is CLAP's wildcard, so such a note is taken too.
        if (note.portIndex != 0 && note.portIndex != -1) return false;
        const bool anyKey = note.key == -1;
        if (!anyKey && (note.key < 0 || note.key > 127)) return false;
        // A key of -1 becomes 255 here, but that value is not sent.
        const auto key = static_cast<unsigned char>(note.key);
        if (event.type == clap::kEventNoteOn) {
            if (anyKey) return false;
            midi = {midi::kNoteOn, key, midiVelocityOf(note.velocity)};
        } else {
            midi = anyKey ? MidiBytes{midi::kControlChange, kReleaseController, 0} : MidiBytes{midi::kNoteOff, key, 0};
        }
        return true;
    }
    case clap::kEventMidi: {
        if (event.size < sizeof(clap::MidiEvent)) return false;
        const auto &message = reinterpret_cast<const clap::MidiEvent &>(event);
        if (message.portIndex != 0) return false;
        midi = {message.data[0], message.data[1], message.data[2]};
        return true;
    }
    default:
        return false;
    }
}

}  // namespace quorvane::clap_format
