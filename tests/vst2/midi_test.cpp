// MIDI notes and controller 126 as a host sends them through effProcessEvents.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/parameters.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

using Message = std::vector<unsigned char>;

// Builds short MIDI messages, sends them to a fresh HostedEffect and reads the result back through
// the pitch and loudness target parameters. The helpers produce both sides of a check: three-byte
// messages to send, and the target floats those messages should leave behind. A held voice has no
// parameter of its own, so it is inferred from whether rendering moves the loudness target. That
// inference advances the effect, so the targets must be read first. The remaining tests cover raw
// data bytes, silence toward the host, and event lists with foreign or null entries.
Message noteOn(int note, int velocity, int channel = 0) {
    return {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(note),
            static_cast<unsigned char>(velocity)};
}
Message noteOff(int note, int velocity = 64, int channel = 0) {
    return {static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(note),
            static_cast<unsigned char>(velocity)};
}
Message controller(int number, int value, int channel = 0) {
    return {static_cast<unsigned char>(0xB0 | channel), static_cast<unsigned char>(number),
            static_cast<unsigned char>(value)};
}

float pitchOf(int note) {
    return note <= 21 ? 0.0f : static_cast<float>((note - 21) / 96.0);
}
float loudnessOf(int velocity) {
    return static_cast<float>(velocity / 127.0);
}

// Whether the voice is held shows in the loudness target: released, it decays in the next block.
bool voiceHeld(const HostedEffect &effect) {
    // Works only when the decay is fast enough to move the target within 16 frames and the target
    // is above zero; otherwise a released voice would look held. The call also uses up those 16
    // frames, so it changes the effect it inspects.
    const float before = effect.getParameter(kAmpTarg);
    effect.render(16);
    return effect.getParameter(kAmpTarg) == before;
}

// One row of the table: what is sent, and the state expected once the last list has been
// delivered. Nothing is rendered between the lists, so both targets are the undecayed values.
struct Sequence {
    const char *name;
    std::vector<std::vector<Message>> blocks;  // each inner list is one effProcessEvents call
    bool held;
    float pitchTarget;
    float loudnessTarget;  // before any decay
    // Lets GoogleTest print the row's name instead of a dump of its bytes when a case fails.
    friend void PrintTo(const Sequence &sequence, std::ostream *out) { *out << sequence.name; }
};

class NoteSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(NoteSequences, SetTargetsAndHoldTheVoice) {
    HostedEffect effect;
    effect.setParameter(kAmpDcy, 1.0f);  // a fast decay makes a release visible within one block
    // Each inner list goes out as its own call, so a row can tell messages that arrive together
    // from messages that arrive one after another.
    for (const auto &block : GetParam().blocks) effect.sendMidi(block);
    EXPECT_EQ(effect.getParameter(kFrqTarg), GetParam().pitchTarget);
    EXPECT_EQ(effect.getParameter(kAmpTarg), GetParam().loudnessTarget);
    // Has to stay last: it renders, and a released voice would already have lost part of its
    // loudness target if the checks above came after it.
    EXPECT_EQ(voiceHeld(effect), GetParam().held);
}

// Two notes with different targets, 39/96 = 0.40625 and 51/96 = 0.53125, so the pitch target shows
// which note was taken last.
constexpr int kA = 60;
constexpr int kB = 72;

// The rows pin a one-voice rule: the newest note owns the voice, and only its own note-off, a
// note-on with velocity 0, or controller 126 lets go of it. After A then B, releasing A changes
// nothing, while releasing B ends the hold without going back to A. A release leaves both targets
// in place, and channels are not told apart. EmptyList keeps the starting 0.5 values and is not
// held, as a fresh voice has no note.
INSTANTIATE_TEST_SUITE_P(
    Monophonic, NoteSequences,
    ::testing::Values(
        Sequence{"OnA", {{noteOn(kA, 100)}}, true, pitchOf(kA), loudnessOf(100)},
        Sequence{"OnAOnB", {{noteOn(kA, 100)}, {noteOn(kB, 80)}}, true, pitchOf(kB), loudnessOf(80)},
        Sequence{"OnAOnBOffA", {{noteOn(kA, 100)}, {noteOn(kB, 80)}, {noteOff(kA)}}, true, pitchOf(kB), loudnessOf(80)},
        Sequence{
            "OnAOnBOffB", {{noteOn(kA, 100)}, {noteOn(kB, 80)}, {noteOff(kB)}}, false, pitchOf(kB), loudnessOf(80)},
        Sequence{"OnAController126", {{noteOn(kA, 100)}, {controller(126, 0)}}, false, pitchOf(kA), loudnessOf(100)},
        Sequence{"OnAAgainLouder", {{noteOn(kA, 100)}, {noteOn(kA, 127)}}, true, pitchOf(kA), 1.0f},
        Sequence{"OnOffInOneList", {{noteOn(kA, 90), noteOff(kA)}}, false, pitchOf(kA), loudnessOf(90)},
        Sequence{"VelocityZeroIsOff", {{noteOn(kA, 90)}, {noteOn(kA, 0)}}, false, pitchOf(kA), loudnessOf(90)},
        Sequence{"OffVelocityIgnored", {{noteOn(kA, 90)}, {noteOff(kA, 127)}}, false, pitchOf(kA), loudnessOf(90)},
        Sequence{"OffOtherNoteKeepsHold", {{noteOn(kA, 90)}, {noteOff(kB)}}, true, pitchOf(kA), loudnessOf(90)},
        Sequence{"AnyChannel", {{noteOn(kA, 90, 15)}, {noteOff(kA, 0, 9)}}, false, pitchOf(kA), loudnessOf(90)},
        Sequence{"Controller126AnyChannelAnyValue",
                 {{noteOn(kA, 90, 3), controller(126, 77, 12)}},
                 false,
                 pitchOf(kA),
                 loudnessOf(90)},
        Sequence{"Controller123DoesNothing", {{noteOn(kA, 90), controller(123, 0)}}, true, pitchOf(kA), loudnessOf(90)},
        Sequence{"OtherMessagesIgnored",
                 {{noteOn(kA, 90), Message{0xE0, 0, 0x7F}, Message{0xC0, 5, 0}, Message{0xA0, kA, 0},
                   Message{0xD0, 0, 0}, Message{0xF8, 0, 0}, Message{0x45, 0, 0}}},
                 true,
                 pitchOf(kA),
                 loudnessOf(90)},
        Sequence{"EmptyList", {{}}, false, 0.5f, 0.5f}),
    [](const ::testing::TestParamInfo<Sequence> &info) { return info.param.name; });

struct NoteTarget {
    int note;
    int velocity;
    float pitch;
    float loudness;
    // The display drops digits after the sixth decimal, so 106/96 = 1.1041666... reads 1.104166,
    // not 1.104167.
    const char *pitchText;
};

TEST(Notes, SetThePitchAndLoudnessTargets) {
    const NoteTarget cases[] = {
        {69, 64, 0.5f, 0.503937007874f, "0.500000"},
        {127, 127, static_cast<float>(106.0 / 96.0), 1.0f, "1.104166"},
        {118, 1, static_cast<float>(97.0 / 96.0), static_cast<float>(1.0 / 127.0), "1.010416"},
        {117, 10, 1.0f, static_cast<float>(10.0 / 127.0), "1.000000"},
        {21, 100, 0.0f, static_cast<float>(100.0 / 127.0), "0.000000"},
        {0, 100, 0.0f, static_cast<float>(100.0 / 127.0), "0.000000"},
    };
    for (const NoteTarget &target : cases) {
        // A new effect per row, so a target left by the previous note cannot satisfy the check.
        HostedEffect effect;
        effect.sendMidi({noteOn(target.note, target.velocity)});
        EXPECT_EQ(effect.getParameter(kFrqTarg), target.pitch) << "note " << target.note;
        // Compared within a few units in the last place because one expected value is a rounded
        // decimal literal; the pitch above is matched exactly.
        EXPECT_FLOAT_EQ(effect.getParameter(kAmpTarg), target.loudness) << "velocity " << target.velocity;
        EXPECT_EQ(effect.text(vst2::effGetParamDisplay, kFrqTarg), target.pitchText);
    }
}

TEST(Notes, DataBytesAreReadAsSevenBits) {
    HostedEffect effect;
    // 69 | 0x80 is 197 and 64 | 0x80 is 192. Dropping the top bit gives back note 69 and velocity
    // 64, hence 0.5 and 64/127; reading the full byte would put the pitch at 176/96.
    effect.sendMidi({Message{0x90, 69 | 0x80, 64 | 0x80}});
    EXPECT_EQ(effect.getParameter(kFrqTarg), 0.5f);
    EXPECT_EQ(effect.getParameter(kAmpTarg), static_cast<float>(64 / 127.0));
}

TEST(Notes, NoAutomationIsReported) {
    HostedEffect effect;
    // The recorder is shared, so it is cleared after the effect is constructed; calls made while
    // opening must not count.
    CallRecorder::instance().reset();
    effect.sendMidi({noteOn(60, 100), noteOff(60)});
    EXPECT_TRUE(CallRecorder::instance().calls().empty());
}

TEST(Events, OtherEventTypesNullsAndEmptyListsAreHarmless) {
    HostedEffect effect;
    EXPECT_EQ(effect.dispatch(vst2::effProcessEvents, 0, 0, nullptr), 1);

    // The bytes spell a note-on for note 100, so if the type were ignored the pitch target would
    // become 79/96, about 0.82, and the checks at the end would fail.
    vst2::VstMidiEvent sysex{};
    sysex.type = vst2::kVstSysExType;
    sysex.midiData[0] = 0x90;
    sysex.midiData[1] = 100;
    sysex.midiData[2] = 100;
    // Laid out like the host's event list but with room for three pointers. The null sits in the
    // middle, so the walk has to get past it to reach the last entry.
    struct {
        std::int32_t numEvents;
        vst2::intptr reserved;
        vst2::VstEvent *events[3];
    } list{3, 0, {reinterpret_cast<vst2::VstEvent *>(&sysex), nullptr, reinterpret_cast<vst2::VstEvent *>(&sysex)}};
    EXPECT_EQ(effect.dispatch(vst2::effProcessEvents, 0, 0, &list), 1);

    // A negative count is treated as an empty list, and the call still answers 1.
    list.numEvents = -5;
    EXPECT_EQ(effect.dispatch(vst2::effProcessEvents, 0, 0, &list), 1);
    // One check covers all three calls, since none of them may move the targets from their
    // starting 0.5.
    EXPECT_EQ(effect.getParameter(kFrqTarg), 0.5f);
    EXPECT_EQ(effect.getParameter(kAmpTarg), 0.5f);
}

}  // namespace
}  // namespace quorvane::testing
