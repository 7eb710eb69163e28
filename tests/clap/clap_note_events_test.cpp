// CLAP's note events as the MIDI messages the instrument plays.
#include "formats/clap/clap_note_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvane::clap_format {
namespace {

// A well-formed event at frame 0 with no note id (-1) and on channel 3. The messages expected
// below carry channel 0 all the same: a note event's channel is not passed on.
clap::NoteEvent note(std::uint16_t type, std::int16_t key, double velocity = 0.5, std::int16_t port = 0) {
    return {{sizeof(clap::NoteEvent), 0, clap::kCoreEventSpace, type, 0}, -1, port, 3, key, velocity};
}

TEST(ClapNoteEvents, BecomeTheMidiMessagesOfTheSameNotes) {
    const struct Case {
        const char *what;
        clap::NoteEvent event;
        MidiBytes midi;
    } cases[] = {
        {"note on", note(clap::kEventNoteOn, 69, 100 / 127.0), {0x90, 69, 100}},
        {"full velocity", note(clap::kEventNoteOn, 0, 1.0), {0x90, 0, 127}},
        {"velocity rounds half up", note(clap::kEventNoteOn, 60, 63.5 / 127.0), {0x90, 60, 64}},
        {"velocity rounding to 0 releases", note(clap::kEventNoteOn, 60, 0.003), {0x90, 60, 0}},
        {"velocity above 1", note(clap::kEventNoteOn, 60, 7.0), {0x90, 60, 127}},
        {"negative velocity", note(clap::kEventNoteOn, 60, -1.0), {0x90, 60, 0}},
        {"not-a-number velocity",
         note(clap::kEventNoteOn, 60, std::numeric_limits<double>::quiet_NaN()),
         {0x90, 60, 0}},
        {"note off", note(clap::kEventNoteOff, 127), {0x80, 127, 0}},
        {"choke", note(clap::kEventNoteChoke, 5), {0x80, 5, 0}},
        {"note off of every key", note(clap::kEventNoteOff, -1), {0xB0, 126, 0}},
        {"choke of every key", note(clap::kEventNoteChoke, -1), {0xB0, 126, 0}},
        {"any port", note(clap::kEventNoteOn, 61, 1.0, -1), {0x90, 61, 127}},
    };
    for (const Case &each : cases) {
        MidiBytes midi{};
        ASSERT_TRUE(noteEventToMidi(each.event.header, midi)) << each.what;
        EXPECT_EQ(midi, each.midi) << each.what;
    }
    // A raw MIDI event passes through byte for byte, and here the channel in its status byte is
    // kept.
    const clap::MidiEvent message{
        {sizeof(clap::MidiEvent), 0, clap::kCoreEventSpace, clap::kEventMidi, 0}, 0, {0xB5, 126, 9}};
    MidiBytes midi{};
    ASSERT_TRUE(noteEventToMidi(message.header, midi));
    EXPECT_EQ(midi, (MidiBytes{0xB5, 126, 9}));
}

TEST(ClapNoteEvents, PlayNothingOutsideOurPortKeysAndSpace) {
    clap::NoteEvent foreignSpace = note(clap::kEventNoteOn, 60);
    // Each event in this test is a playable one with one thing changed, so that one thing must be
    // what refuses it.
    foreignSpace.header.spaceId = 1;
    clap::NoteEvent truncated = note(clap::kEventNoteOn, 60);
    // The size claims a bare header, so key and velocity may not be read although they are there
    // in memory.
    truncated.header.size = sizeof(clap::EventHeader);
    clap::MidiEvent otherPort{
        {sizeof(clap::MidiEvent), 0, clap::kCoreEventSpace, clap::kEventMidi, 0}, 1, {0x90, 60, 1}};
    const clap::NoteEvent notes[] = {
        note(clap::kEventNoteOn, -1),  // a note on needs a key
        note(clap::kEventNoteOn, 128),
        note(clap::kEventNoteOff, -2),
        note(clap::kEventNoteOn, 60, 0.5, 1),
        note(clap::kEventNoteEnd, 60),
        note(clap::kEventNoteExpression, 60),
        foreignSpace,
        truncated,
    };
    std::vector<const clap::EventHeader *> events{&otherPort.header};
    // By reference, because the list keeps addresses: a copy of each event would be gone before
    // the next loop reads it.
    for (const clap::NoteEvent &each : notes) events.push_back(&each.header);
    for (const clap::EventHeader *event : events) {
        // The start values show that a refused event leaves the caller's bytes alone.
        MidiBytes midi{1, 2, 3};
        EXPECT_FALSE(noteEventToMidi(*event, midi)) << "type " << event->type;
        EXPECT_EQ(midi, (MidiBytes{1, 2, 3}));
    }
}

}  // namespace
}  // namespace quorvane::clap_format
