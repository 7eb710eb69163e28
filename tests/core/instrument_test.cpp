// The instrument's two ways of taking a block's events, its state bytes, and note velocities
// from formats with events of their own.
#include "core/instrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/instrument_state.h"
#include "core/note_input.h"
#include "core/parameter_table.h"

namespace quorvane {
namespace {

// The frame counts from the start of the block that holds the note, not from the start of the
// phrase.
struct TimedNote {
    std::int32_t frame;
    unsigned char bytes[3];
};

// A phrase that crosses block ends, lands several notes on one frame and one past the block's end.
const std::vector<std::vector<TimedNote>> kBlocks = {
    {{0, {0x90, 60, 100}}, {37, {0x90, 72, 80}}, {37, {0x80, 72, 0}}, {200, {0x90, 48, 127}}},
    {{5, {0xB0, 126, 0}}, {300, {0x90, 81, 90}}},
    {},
    {{511, {0x90, 127, 1}}, {600, {0x80, 127, 0}}},
};
// Frame 511 is thus the last of a block, and the note at 600 lies beyond it.
constexpr std::int32_t kFrames = 512;

// Queues all notes of a block first and leaves it to the one render call to place them. The
// instrument lives across the blocks, so sound and notes left from one block carry into the next.
// Only the left channel is kept.
std::vector<float> renderQueued() {
    Instrument instrument;
    instrument.setParameter(kAmpDcy, 0.9f);
    std::vector<float> out;
    std::vector<float> left(kFrames), right(kFrames);
    for (const auto &block : kBlocks) {
        for (const TimedNote &note : block) instrument.addMidi(note.frame, note.bytes, 3);
        instrument.render(left.data(), right.data(), kFrames, OutputMode::Replace);
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

// The same phrase with the caller in charge of time: render up to the note's frame, then play it,
// with endBlock filling the rest. The second note at 37 finds nothing left to render, and for the
// one at 600 rendering has to stop at the end of the 512-frame buffers.
std::vector<float> renderInBlock() {
    Instrument instrument;
    // Has to be the same decay as in renderQueued, or the two outputs could differ for a reason
    // unrelated to timing.
    instrument.setParameter(kAmpDcy, 0.9f);
    std::vector<float> out;
    std::vector<float> left(kFrames), right(kFrames);
    for (const auto &block : kBlocks) {
        instrument.beginBlock(left.data(), right.data(), kFrames, OutputMode::Replace);
        for (const TimedNote &note : block) {
            instrument.renderUntil(note.frame);
            instrument.playMidi(note.bytes, 3);
        }
        instrument.endBlock();
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

// Compares the stored bytes, which is stricter than comparing floats: 0.0 and -0.0 count as
// different. The sizes are compared first so that memcmp stays inside both vectors.
bool sameBits(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Instrument, NotesPlayedInsideTheBlockRenderAsQueuedNotesDo) {
    EXPECT_TRUE(sameBits(renderInBlock(), renderQueued()));
}

// A value changed at a frame inside the block sounds as a block split there, with the change
// between the two halves, as a VST 2 host's setParameter between two render calls would.
TEST(Instrument, AValueChangedInsideTheBlockActsAtItsFrame) {
    std::vector<float> split(kFrames), inside(kFrames), scratch(kFrames);
    {
        Instrument instrument;
        instrument.addMidi(0, kBlocks[0][0].bytes, 3);
        instrument.render(split.data(), scratch.data(), 100, OutputMode::Replace);
        instrument.setParameter(kFrqTarg, 0.9f);
        // Continues at frame 100 of the same buffer, so the two calls fill frames 0 to 99 and 100
        // to 511 without a gap.
        instrument.render(split.data() + 100, scratch.data(), kFrames - 100, OutputMode::Replace);
    }
    {
        Instrument instrument;
        instrument.beginBlock(inside.data(), scratch.data(), kFrames, OutputMode::Replace);
        instrument.playMidi(kBlocks[0][0].bytes, 3);
        // Has to come before the change: frames 0 to 99 are rendered with the old target, and
        // endBlock renders the others with the new one.
        instrument.renderUntil(100);
        instrument.setParameter(kFrqTarg, 0.9f);
        instrument.endBlock();
    }
    EXPECT_TRUE(sameBits(inside, split));
}

TEST(Instrument, ABlockWithoutBuffersOrFramesStillTakesItsEvents) {
    Instrument instrument;
    instrument.beginBlock(nullptr, nullptr, 64, OutputMode::Replace);
    instrument.renderUntil(10);
    instrument.playMidi(kBlocks[0][0].bytes, 3);
    instrument.endBlock();
    // A velocity of 100 gives 100 / 127, about 0.787. The division is done in double and narrowed
    // once, and the match has to be exact.
    EXPECT_EQ(instrument.parameter(kAmpTarg), static_cast<float>(100 / 127.0));
    // The note was taken, but with nowhere to write no sample was computed, so the oscillator has
    // not moved.
    EXPECT_EQ(instrument.voice().phase, 0.0f);
}

TEST(Instrument, TakesOnlyUsableSampleRates) {
    Instrument instrument;
    // Besides zero, negative and non-finite rates, finite ones that are too low or too high are
    // refused, 999 among them. Each refusal has to leave the initial 44100 in place, which is
    // checked after the loop.
    for (double rate : {0.0, -48000.0, 1.0, 999.0, 1.0e8, double{NAN}, double{INFINITY}}) {
        EXPECT_FALSE(instrument.setSampleRate(rate)) << rate;
    }
    EXPECT_EQ(instrument.sampleRate(), 44100.0f);
    EXPECT_TRUE(instrument.setSampleRate(768000.0));
    EXPECT_EQ(instrument.sampleRate(), 768000.0f);
}

TEST(NoteVelocity, IsRoundedOntoMidiVelocities) {
    // 0.5 / 127 scales back to a half and rounds up to 1, while 0.49 / 127 drops to 0; 0.5 becomes
    // 63.5 and then 64. Values outside 0 to 1 are held to the ends, and NaN counts as 0.
    const struct {
        double velocity;
        int midi;
    } cases[] = {{0.0, 0}, {0.5 / 127, 1}, {0.49 / 127, 0}, {0.5, 64}, {1.0, 127}, {2.0, 127}, {-1.0, 0}, {NAN, 0}};
    for (const auto &c : cases) EXPECT_EQ(midiVelocityOf(c.velocity), c.midi) << c.velocity;
}

TEST(InstrumentState, RoundTripsEveryValueBitForBit) {
    // All of these lie within their parameters' ranges, since decodeState would clamp others and
    // the comparison would fail. The tiny 1.0e-30 would be lost by any rounding to a few decimals.
    const ParameterValues values{0.0f, 0.05f, 0.699999988f, 1.0f, 1.0e-30f, 0.95f, 0.5f};
    const auto bytes = encodeState(values);
    // The state opens with a four-letter tag, followed by the version 1 in four bytes, lowest byte
    // first.
    EXPECT_EQ(std::memcmp(bytes.data(), "Quor\x01\x00\x00\x00", 8), 0);
    ParameterValues read{};
    ASSERT_TRUE(decodeState(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, values);
}

TEST(InstrumentState, RefusesAnythingButAWholeStateOfItsVersion) {
    const ParameterValues values{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    using Bytes = std::vector<unsigned char>;
    auto encoded = [](const ParameterValues &state) {
        const auto bytes = encodeState(state);
        return Bytes(bytes.begin(), bytes.end());
    };
    auto changed = [&](std::size_t at, unsigned char byte) {
        Bytes bytes = encoded(values);
        bytes[at] = byte;
        return bytes;
    };
    // Goes through encodeState, which stores the value as given, so tag, version and length are
    // right and only the value can cause the refusal.
    auto withValue = [&](std::size_t index, float value) {
        ParameterValues state = values;
        state[index] = value;
        return encoded(state);
    };
    const Bytes good = encoded(values);
    Bytes longer = good;
    longer.push_back(0);
    // In order: nothing at all, one byte short, one byte too many, a wrong tag, another version,
    // and two values that are not finite, one of them in the last place.
    const Bytes bad[] = {
        {},
        Bytes(good.begin(), good.end() - 1),
        longer,
        changed(0, 'q'),
        changed(4, 2),
        withValue(3, NAN),
        withValue(6, -INFINITY),
    };
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        // Nines are in no good state, so a decoder that wrote some values before finding the bad
        // one would show. With NaN at index 3, the first three must still be 9.
        ParameterValues read{9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
        const ParameterValues before = read;
        EXPECT_FALSE(decodeState(bad[i].data(), bad[i].size(), read)) << "case " << i;
        EXPECT_EQ(read, before) << "case " << i;
    }
    ParameterValues read{};
    EXPECT_FALSE(decodeState(nullptr, kStateSize, read));
}

TEST(InstrumentState, HoldsFiniteValuesToTheirRanges) {
    // Finite values are corrected where NaN and infinity are refused. The pitch target stops at a
    // ceiling of its own, the other two at 0 and 1.
    const auto bytes = encodeState({5.0f, -1.0f, 0.5f, 0.5f, 2.0f, 0.5f, 0.5f});
    ParameterValues read{};
    ASSERT_TRUE(decodeState(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read[kFrqTarg], kHighestPitchTarget);
    EXPECT_EQ(read[kFrqOSht], 0.0f);
    EXPECT_EQ(read[kAmpTarg], 1.0f);
}

}  // namespace
}  // namespace quorvane
