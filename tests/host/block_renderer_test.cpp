/*
 * Checks the loop that plays a MIDI sequence through a VST2 instrument block by block. A test
 * instantiates a plug-in at a sample rate and block size, wraps it in Vst2Instrument and hands it
 * with a MidiSequence timed in seconds to renderSequence, which passes finished blocks to a
 * BlockSink; Capture joins them for comparison. The recorder plug-in writes what it receives into
 * its output, so the timing of a message can be read from the samples. The helpers that time
 * messages, measure samples and lay out VST2 events are also tested on their own.
 */
#include "hosting/block_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "hosting/vst2/vst2_events.h"
#include "hosting/vst2/vst2_instrument.h"
#include "tests/host/test_modules.h"

namespace quorvane::host {
namespace {

using hosting::vst2::Vst2EventList;
using hosting::vst2::Vst2Instrument;

using testing::instantiate;
using testing::kQuorvane;
using testing::kRecorder;

// The tests divide frames by this rate to get seconds and the renderer turns them back, so the
// plug-in must be instantiated at the same rate for a message to land on its frame.
constexpr double kRate = 48000.0;

// Every channel of a whole render, one vector per channel.
struct Capture {
    std::vector<std::vector<float>> channels;

    // Clears any earlier capture and returns a sink that appends to it. The sink holds a pointer
    // to this object, so the Capture must stay in place until the render is over. It reads count
    // buffers, so count must not exceed the channels delivered.
    BlockSink sink(std::size_t count) {
        channels.assign(count, {});
        return [this](const float *const *buffers, std::int32_t frames, std::string &) {
            for (std::size_t c = 0; c < channels.size(); ++c)
                channels[c].insert(channels[c].end(), buffers[c], buffers[c] + frames);
            return true;
        };
    }
};

// A note-on with velocity 100. The quotient may not be exact in a double, so the tests rely on the
// renderer rounding to the nearest frame.
TimedMidiMessage noteAt(std::int64_t frame, unsigned char note) {
    return {static_cast<double>(frame) / kRate, {0x90, note, 100}, 3};
}

// Packs the three bytes the way the recorder writes them: 0x90, 40, 100 gives 9447524. Such a code
// stays below 2^24, so a float holds it exactly.
float codeOf(const TimedMidiMessage &message) {
    return static_cast<float>(message.bytes[0] << 16 | message.bytes[1] << 8 | message.bytes[2]);
}

// Event frames must be distinct and below totalFrames: they index the expected arrays, which hold
// one value per frame.
struct SchedulingCase {
    std::int32_t blockSize;
    std::int64_t totalFrames;
    std::vector<std::int64_t> eventFrames;
};

class Scheduling : public ::testing::TestWithParam<SchedulingCase> {};

// Each message reaches the plug-in in the block that holds its frame, at its offset there: the
// recorder marks the frame block start + deltaFrames, and writes deltaFrames + 1 beside it.
TEST_P(Scheduling, DeliversEachEventInItsBlockAtItsOffset) {
    const SchedulingCase &test = GetParam();
    auto recorder = instantiate(kRecorder, {kRate, test.blockSize});
    recorder->resume();
    MidiSequence sequence;
    for (std::size_t i = 0; i < test.eventFrames.size(); ++i) {
        // Note numbers count up from 40, so no two messages share a code and a swap would show.
        sequence.messages.push_back(noteAt(test.eventFrames[i], static_cast<unsigned char>(40 + i)));
    }
    Capture capture;
    RenderResult result;
    std::string error;
    Vst2Instrument hosted(*recorder);
    ASSERT_TRUE(renderSequence(hosted, sequence, test.totalFrames, capture.sink(3), result, error));
    EXPECT_EQ(result.frames, test.totalFrames);
    EXPECT_EQ(result.eventsSent, static_cast<std::int64_t>(test.eventFrames.size()));

    std::vector<float> expectedCodes(static_cast<std::size_t>(test.totalFrames), 0.0f);
    std::vector<float> expectedOffsets(expectedCodes.size(), 0.0f);
    for (std::size_t i = 0; i < test.eventFrames.size(); ++i) {
        const auto frame = static_cast<std::size_t>(test.eventFrames[i]);
        expectedCodes[frame] = codeOf(sequence.messages[i]);
        // Frame 200 in blocks of 64 lies at offset 8, so 9 is expected. The added 1 keeps an event
        // at offset 0 apart from frames without one, which hold 0.
        expectedOffsets[frame] = static_cast<float>(test.eventFrames[i] % test.blockSize + 1);
    }
    EXPECT_EQ(capture.channels[0], expectedCodes);
    EXPECT_EQ(capture.channels[1], expectedOffsets);
}

// The first case puts events on both sides of a block's edge, blocks of one frame leave 0 as the
// only offset, and the last block size is larger than the whole render.
INSTANTIATE_TEST_SUITE_P(BlockBoundaries, Scheduling,
                         ::testing::Values(SchedulingCase{64, 256, {0, 63, 64, 65, 200}},
                                           SchedulingCase{1, 8, {0, 1, 5, 7}},
                                           // A last block shorter than the rest.
                                           SchedulingCase{100, 250, {99, 100, 205, 249}},
                                           SchedulingCase{4096, 4000, {3999}}));

struct EndingCase {
    double tailSeconds;
    std::int32_t blockSize;
};

void PrintTo(const EndingCase &test, std::ostream *out) {
    *out << "a tail of " << test.tailSeconds << " s in blocks of " << test.blockSize;
}

class RenderEnd : public ::testing::TestWithParam<EndingCase> {};

// A file ends with its last note-off, so the render's end falls on the frame of the last message:
// with any tail and in blocks of any size, every message reaches the plug-in at its own frame.
TEST_P(RenderEnd, EveryMessageUpToTheLastReachesThePlugInAtItsFrame) {
    const EndingCase &test = GetParam();
    auto recorder = instantiate(kRecorder, {kRate, test.blockSize});
    recorder->resume();
    const std::int64_t frames[] = {0, 1000, 4095, 4096, 9600};
    MidiSequence sequence;
    for (const std::int64_t frame : frames) {
        sequence.messages.push_back({static_cast<double>(frame) / kRate, {0x80, 40, 0}, 3});
    }
    sequence.lengthSeconds = sequence.messages.back().seconds;
    const std::int64_t length = renderLength(sequence, kRate, test.tailSeconds);
    // The message at frame 9600 needs a render of at least 9601 frames. A tail of 0.00001 s is
    // 0.48 of a frame and rounds to none, so the minimum applies there too; half a second gives
    // 33600.
    EXPECT_EQ(length, std::max<std::int64_t>(9600 + frameAt(test.tailSeconds, kRate), 9601));

    Capture capture;
    RenderResult result;
    std::string error;
    Vst2Instrument hosted(*recorder);
    ASSERT_TRUE(renderSequence(hosted, sequence, length, capture.sink(3), result, error));
    EXPECT_EQ(result.eventsSent, 5);
    std::vector<float> expected(static_cast<std::size_t>(length), 0.0f);
    for (const std::int64_t frame : frames) expected[static_cast<std::size_t>(frame)] = float(0x80 << 16 | 40 << 8);
    EXPECT_EQ(capture.channels[0], expected);
}

// In blocks of 9600 the last message opens a second block of a single frame; in blocks of 4096 the
// messages at 4095 and 4096 fall on either side of an edge.
INSTANTIATE_TEST_SUITE_P(TailsAndBlocks, RenderEnd,
                         ::testing::Values(EndingCase{0.0, 64}, EndingCase{0.0, 1}, EndingCase{0.0, 9600},
                                           EndingCase{0.0, 4096}, EndingCase{0.00001, 100}, EndingCase{0.5, 64}));

TEST(BlockRenderer, TimesMessagesToTheNearestFrame) {
    EXPECT_EQ(frameAt(0.5, 44100.0), 22050);
    // 1/3 s is no whole number of frames at 44.1 kHz: 14700 exactly, reached despite rounding.
    EXPECT_EQ(frameAt(1.0 / 3.0, 44100.0), 14700);
    EXPECT_EQ(frameAt(0.1, 48000.0), 4800);
}

TEST(BlockRenderer, RenderLengthIsTheSequencePlusTheTail) {
    MidiSequence sequence;
    sequence.lengthSeconds = 1.5;
    EXPECT_EQ(renderLength(sequence, kRate, 0.25), 72000 + 12000);
    // With no last message to make room for, an empty sequence gets no extra frame.
    EXPECT_EQ(renderLength(MidiSequence{}, kRate, 0.0), 0);
}

TEST(BlockRenderer, StopsWhenTheSinkFails) {
    auto recorder = instantiate(kRecorder, {kRate, 64});
    int blocks = 0;
    const BlockSink failing = [&blocks](const float *const *, std::int32_t, std::string &error) {
        error = "disk full";
        // Accepts the first block and fails on the second. Ten blocks are asked for, so a final
        // count of 2 shows that rendering stopped there.
        return ++blocks < 2;
    };
    RenderResult result;
    std::string error;
    Vst2Instrument hosted(*recorder);
    EXPECT_FALSE(renderSequence(hosted, MidiSequence{}, 64 * 10, failing, result, error));
    EXPECT_EQ(error, "disk full");
    EXPECT_EQ(blocks, 2);
}

// The peak and the non-finite count, over lengths that end inside and at the edge of the scan's
// groups of four, with the loudest or the faulty sample in every position.
TEST(BlockRenderer, MeasuresThePeakAndCountsSamplesThatAreNotFinite) {
    const float infinity = std::numeric_limits<float>::infinity(), notANumber = std::nanf("");
    struct Case {
        float odd;      // placed at every position in turn among quiet samples
        float peak;     // what the peak must read
        int nonFinite;  // per odd sample
    };
    // Infinities and NaN are counted but left out of the peak, which then comes from the quiet
    // samples; a length of 1 would have none, so the lengths begin at 2. A subnormal and minus
    // zero are finite, and 3.0e38, near the top of the float range, must be read as it is.
    const Case cases[] = {{-0.75f, 0.75f, 0},     {3.0e38f, 3.0e38f, 0},   {-infinity, 0.25f, 1}, {infinity, 0.25f, 1},
                          {notANumber, 0.25f, 1}, {-notANumber, 0.25f, 1}, {1.0e-40f, 0.25f, 0},  {-0.0f, 0.25f, 0}};
    for (const Case &c : cases) {
        for (std::int32_t length : {2, 3, 4, 5, 8, 11, 12, 13, 16}) {
            for (std::int32_t at = 0; at < length; ++at) {
                // The quiet samples are negative, so a peak of 0.25 has to come from magnitudes.
                std::vector<float> samples(static_cast<std::size_t>(length), -0.25f);
                samples[static_cast<std::size_t>(at)] = c.odd;
                RenderResult result;
                measureSamples(samples.data(), length, result);
                EXPECT_EQ(result.peak, c.peak) << c.odd << " at " << at << " of " << length;
                EXPECT_EQ(result.nonFiniteSamples, c.nonFinite) << c.odd << " at " << at << " of " << length;
            }
        }
    }
    RenderResult kept;
    kept.peak = 0.5f;
    kept.nonFiniteSamples = 2;
    const float quiet[] = {0.25f, infinity};
    measureSamples(quiet, 2, kept);
    EXPECT_EQ(kept.peak, 0.5f) << "a louder peak from earlier blocks stays";
    EXPECT_EQ(kept.nonFiniteSamples, 3);
}

TEST(BlockRenderer, PlaysANoteThroughQuorvane) {
    auto quorvane = instantiate(kQuorvane, {kRate, 128});
    quorvane->resume();
    MidiSequence sequence;
    sequence.messages = {noteAt(4800, 81), {0.4, {0x80, 81, 0}, 3}};
    sequence.lengthSeconds = 0.4;
    // The note-off at 0.4 s is frame 19200, and the tail adds 14400, which makes the 33600 frames
    // expected below.
    const std::int64_t frames = renderLength(sequence, kRate, 0.3);
    Capture capture;
    RenderResult result;
    std::string error;
    Vst2Instrument hosted(*quorvane);
    ASSERT_TRUE(renderSequence(hosted, sequence, frames, capture.sink(2), result, error));
    ASSERT_EQ(capture.channels[0].size(), 33600u);
    EXPECT_EQ(capture.channels[0], capture.channels[1]);
    EXPECT_EQ(result.nonFiniteSamples, 0);
    EXPECT_GT(result.peak, 0.1f);
    EXPECT_LE(result.peak, 1.0f);
    EXPECT_GT(result.processingSeconds, 0.0);
}

TEST(Vst2EventList, LaysOutMidiEventsAsTheInterfaceDescribes) {
    Vst2EventList list;
    const unsigned char noteOn[] = {0x91, 60, 99};
    const unsigned char programChange[] = {0xC0, 5};
    const unsigned char overlong[] = {0xB0, 1, 2, 3, 4};
    list.addMidi(3, noteOn, sizeof noteOn);
    list.addMidi(0, programChange, sizeof programChange);
    list.addMidi(17, overlong, sizeof overlong);

    vst2::VstEvents *events = list.events();
    ASSERT_EQ(events->numEvents, 3);
    EXPECT_EQ(events->reserved, 0);
    // The slots are read as a run of numEvents pointers starting at the member's byte offset,
    // without indexing the member's declared array.
    const auto *slots = reinterpret_cast<vst2::VstEvent *const *>(reinterpret_cast<const char *>(events) +
                                                                  offsetof(vst2::VstEvents, events));
    const std::int32_t offsets[] = {3, 0, 17};
    // Unused bytes are zero, and of the five-byte message the first three are kept.
    const unsigned char expected[][4] = {{0x91, 60, 99, 0}, {0xC0, 5, 0, 0}, {0xB0, 1, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        const auto *midi = reinterpret_cast<const vst2::VstMidiEvent *>(slots[i]);
        EXPECT_EQ(midi->type, vst2::kVstMidiType);
        EXPECT_EQ(midi->byteSize, 32);
        EXPECT_EQ(midi->deltaFrames, offsets[i]);
        EXPECT_EQ(midi->flags, 0);
        EXPECT_EQ(std::memcmp(midi->midiData, expected[i], 4), 0) << "event " << i;
    }
    list.clear();
    EXPECT_EQ(list.events()->numEvents, 0);
}

}  // namespace
}  // namespace quorvane::host
