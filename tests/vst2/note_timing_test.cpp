// Notes on their frame: an event at offset k within a block sounds exactly as if the block had
// been cut at k and the event sent before the second part. Each case plays one performance with
// offsets and the same performance cut by hand, with every event at offset 0, and compares the
// two bit for bit, the targets and the held note afterwards included.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "engine/parameters.h"
#include "hosting/vst2/vst2_events.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

using Message = std::vector<unsigned char>;

struct Timed {
    std::int32_t frame;
    Message message;
};

// Either one effProcessEvents call or one processReplacing call.
struct Step {
    std::vector<Timed> events;
    std::int32_t frames = 0;
    bool renders = false;
};

Step send(std::vector<Timed> events) {
    return {std::move(events), 0, false};
}
Step sendNow(const std::vector<Message> &messages) {
    std::vector<Timed> events;
    for (const Message &message : messages) events.push_back({0, message});
    return send(std::move(events));
}
Step render(std::int32_t frames) {
    return {{}, frames, true};
}

constexpr int kA = 60;
constexpr int kB = 72;
const Message kOnA{0x90, kA, 100};
const Message kOnB{0x90, kB, 70};
const Message kOffA{0x80, kA, 0};
const Message kOffB{0x80, kB, 0};
const Message kRelease{0xB0, 126, 0};
const Message kPitchBend{0xE0, 0, 0x7F};

void sendTimed(const HostedEffect &effect, const std::vector<Timed> &events) {
    hosting::vst2::Vst2EventList list;
    for (const Timed &event : events) list.addMidi(event.frame, event.message.data(), event.message.size());
    EXPECT_EQ(effect.dispatch(vst2::effProcessEvents, 0, 0, list.events()), 1);
}

// The samples of every render, then the two targets and a last stretch that shows whether the
// voice is held (a released voice decays), all as bits.
std::vector<std::uint32_t> perform(const std::vector<Step> &steps) {
    HostedEffect effect;
    effect.setParameter(kAmpDcy, 0.9f);
    std::vector<std::uint32_t> heard;
    auto keep = [&heard](const std::vector<float> &samples) {
        for (float sample : samples) heard.push_back(std::bit_cast<std::uint32_t>(sample));
    };
    for (const Step &step : steps) {
        if (step.renders && step.frames > 0) {
            keep(effect.render(step.frames));
        } else if (step.renders) {
            float untouched = 0.0f;
            float *outputs[] = {&untouched, &untouched};
            effect.record()->processReplacing(effect.record(), nullptr, outputs, step.frames);
            EXPECT_EQ(untouched, 0.0f);
        } else {
            sendTimed(effect, step.events);
        }
    }
    heard.push_back(std::bit_cast<std::uint32_t>(effect.getParameter(kFrqTarg)));
    heard.push_back(std::bit_cast<std::uint32_t>(effect.getParameter(kAmpTarg)));
    keep(effect.render(3000));
    return heard;
}

std::optional<std::size_t> firstDifference(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) return i;
    }
    if (a.size() != b.size()) return std::min(a.size(), b.size());
    return std::nullopt;
}

struct TimingCase {
    const char *name;
    std::vector<Step> timed;
    std::vector<Step> cutByHand;
    friend void PrintTo(const TimingCase &timing, std::ostream *out) { *out << timing.name; }
};

class NoteTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(NoteTiming, SoundsAsTheBlockCutAtEachEventsFrame) {
    const auto timed = perform(GetParam().timed);
    const auto cut = perform(GetParam().cutByHand);
    const std::optional<std::size_t> differs = firstDifference(timed, cut);
    EXPECT_FALSE(differs.has_value()) << "the two performances part at value " << *differs;
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Offsets, NoteTiming,
    ::testing::Values(
        TimingCase{"NoteOnMidBlock", {send({{37, kOnA}}), render(512)}, {render(37), sendNow({kOnA}), render(475)}},
        TimingCase{"ReleaseMidBlock",
                   {sendNow({kOnA}), render(512), send({{300, kOffA}}), render(512)},
                   {sendNow({kOnA}), render(812), sendNow({kOffA}), render(212)}},
        TimingCase{"Controller126MidBlock",
                   {sendNow({kOnA}), render(512), send({{129, kRelease}}), render(512)},
                   {sendNow({kOnA}), render(641), sendNow({kRelease}), render(383)}},
        TimingCase{"SeveralFramesInOneBlock",
                   {send({{10, kOnA}, {200, kOnB}, {201, kOffB}, {400, kOnA}}), render(512)},
                   {render(10), sendNow({kOnA}), render(190), sendNow({kOnB}), render(1), sendNow({kOffB}), render(199),
                    sendNow({kOnA}), render(112)}},
        TimingCase{"OneFrameInListOrder",
                   {send({{37, kOnA}, {37, kOnB}, {37, kOffA}}), render(512)},
                   {render(37), sendNow({kOnA, kOnB, kOffA}), render(475)}},
        TimingCase{"OnAndOffOnOneFrame",
                   {send({{90, kOnB}, {90, kOffB}}), render(512)},
                   {render(90), sendNow({kOnB, kOffB}), render(422)}},
        TimingCase{"NegativeOffsetIsTheBlockStart",
                   {send({{-20, kOnA}, {kMin, kOnB}}), render(512)},
                   {sendNow({kOnA, kOnB}), render(512)}},
        TimingCase{"OffsetAtOrPastTheEndIsTheLastSample",
                   {send({{512, kOnA}, {kMax, kOnB}}), render(512)},
                   {render(511), sendNow({kOnA, kOnB}), render(1)}},
        TimingCase{"SmallerOffsetIsRaisedToTheOneBefore",
                   {send({{300, kOnA}, {100, kOnB}, {0, kOffB}}), render(512)},
                   {render(300), sendNow({kOnA, kOnB, kOffB}), render(212)}},
        TimingCase{"SecondListContinuesTheFirst",
                   {send({{300, kOnA}}), send({{0, kOnB}, {400, kOffB}}), render(512)},
                   {render(300), sendNow({kOnA, kOnB}), render(100), sendNow({kOffB}), render(112)}},
        TimingCase{"IgnoredMessagesTakeNoPart",
                   {send({{300, kPitchBend}, {100, kOnA}}), render(512)},
                   {render(100), sendNow({kOnA}), render(412)}},
        TimingCase{"EmptyBlockAppliesItsEventsAtOnce",
                   {send({{300, kOnA}}), render(0), send({{200, kOnB}}), render(kMin), render(512)},
                   {sendNow({kOnA, kOnB}), render(512)}},
        TimingCase{"OneSampleBlock", {send({{5, kOnA}}), render(1), render(99)}, {sendNow({kOnA}), render(100)}}),
    [](const ::testing::TestParamInfo<TimingCase> &info) { return info.param.name; });

// Not only equal to the cut render: the event leaves every sample before its frame alone and
// changes the one on it.
TEST(NoteTiming, AnEventChangesTheOutputFromItsFrameExactly) {
    for (std::int32_t frame : {1, 37, 255, 511}) {
        for (const Message &message : {kOnB, kOffA, kRelease}) {
            const auto quiet = perform({sendNow({kOnA}), render(512), render(512)});
            const auto played = perform({sendNow({kOnA}), render(512), send({{frame, message}}), render(512)});
            EXPECT_EQ(firstDifference(quiet, played), static_cast<std::size_t>(512 + frame))
                << "message " << int{message[0]} << " at frame " << frame;
        }
    }
}

// A list too long for the effect's storage: the messages that did not fit act, in their order, at
// the frame of the last one kept. Whatever they are and whatever note they find held, the voice
// ends as if each had been applied in turn, and sounds so from that frame.
TEST(NoteTiming, MessagesPastTheStorageActAtTheLastKeptFrame) {
    constexpr std::int32_t kStorage = 1024;
    constexpr std::int32_t kLastKeptFrame = 5;
    // A note-off of a note that is never played moves nothing, but it is kept and counted.
    const Message filler{0x80, 0, 0};
    const std::vector<Message> alphabet{kOnA,          kOnB,          {0x90, kA, 1}, kOffA,     kOffB,
                                        {0x90, kB, 0}, {0x80, 90, 0}, kRelease,      kPitchBend};
    const std::vector<std::vector<Message>> startingStates{{}, {kOnA}, {kOnB}, {kOnA, kOffA}};
    std::mt19937 dice(7);
    for (int trial = 0; trial < 200; ++trial) {
        const std::vector<Message> &start = startingStates[dice() % startingStates.size()];
        std::vector<Message> excess(1 + dice() % 6);
        for (Message &message : excess) message = alphabet[dice() % alphabet.size()];

        std::vector<Timed> list(kStorage, Timed{kLastKeptFrame, filler});
        for (const Message &message : excess)
            list.push_back({kLastKeptFrame + 1 + static_cast<int>(dice() % 50), message});
        const auto overflowing = perform({sendNow(start), render(64), send(list), render(64)});
        const auto expected = perform({sendNow(start), render(64 + kLastKeptFrame), sendNow(excess), render(59)});
        const std::optional<std::size_t> differs = firstDifference(overflowing, expected);
        ASSERT_FALSE(differs.has_value()) << "trial " << trial << " parts at value " << *differs;
    }
}

}  // namespace
}  // namespace quorvane::testing
