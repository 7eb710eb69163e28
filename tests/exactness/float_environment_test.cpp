// The render call's floating-point environment, seen from the host: the built module is loaded
// and driven through its record, and the SSE control register is read around each call.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/parameters.h"
#include "interfaces/vst2.h"
#include "tests/exactness/mxcsr.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

constexpr std::int32_t kBlockFrames = 512;
constexpr int kBlocksPerSecond = 44100 / kBlockFrames;

using RenderCall = void(VST_CALLBACK *)(vst2::AEffect *, float **, float **, std::int32_t);

// What the host's thread holds in its two control registers: the SSE one, and on 32-bit x86 the
// x87 one, whose unit the 32-bit runtime's pow computes on.
struct HostState {
    const char *name;
    unsigned mxcsr;
    unsigned short x87 = kDefaultX87;
};

void PrintTo(const HostState &state, std::ostream *out) {
    *out << state.name;
}

struct ControlWords {
    unsigned mxcsr;
    unsigned short x87;
    unsigned short x87Flags;  // the exception flags of the x87 status word
    bool operator==(const ControlWords &) const = default;
};

[[gnu::always_inline]] inline ControlWords readControl() {
    ControlWords words{_mm_getcsr(), 0, 0};
#if defined(__i386__)
    unsigned short status = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(words.x87));
    __asm__ __volatile__("fnstsw %0" : "=m"(status));
    words.x87Flags = status & 0x3F;
#endif
    return words;
}

// Starts from clear x87 flags: a host that unmasks exceptions clears them first, or it would
// take the trap itself.
[[gnu::always_inline]] inline void writeControl(unsigned mxcsr, unsigned short x87) {
    _mm_setcsr(mxcsr);
#if defined(__i386__)
    __asm__ __volatile__("fnclex");
    __asm__ __volatile__("fldcw %0" : : "m"(x87));
#else
    (void)x87;
#endif
}

struct ControlAround {
    ControlWords before;
    ControlWords after;
};

// The registers are read as close around the call as can be: any arithmetic of the test's own in
// between could raise a status flag, or trap under the host's masks.
[[gnu::noinline]] ControlAround callUnder(const HostState &state, RenderCall call, vst2::AEffect *record,
                                          float **outputs, std::int32_t frames) {
    const ControlWords saved = readControl();
    writeControl(state.mxcsr, state.x87);
    ControlAround around{};
    around.before = readControl();
    call(record, nullptr, outputs, frames);
    around.after = readControl();
    writeControl(saved.mxcsr, saved.x87);
    return around;
}

// A loud note, its release and a tail that reaches the subnormal range, alternately replaced and
// added into the buffers, each call made under `state`; gives back every sample.
std::vector<float> playUnder(const HostState &state) {
    testing::HostedEffect effect;
    vst2::AEffect *record = effect.record();
    if (record == nullptr) return {};
    // The fastest target decay: the loudness reaches the subnormal range within the first
    // second after the release.
    record->setParameter(record, kAmpDcy, 1.0f);

    std::vector<float> left(kBlockFrames), right(kBlockFrames), played;
    float *outputs[] = {left.data(), right.data()};
    auto call = [&](RenderCall render, std::int32_t frames, int block) {
        const ControlAround around = callUnder(state, render, record, outputs, frames);
        EXPECT_EQ(around.before.mxcsr, state.mxcsr);
        EXPECT_TRUE(around.after == around.before) << "after block " << block << " of " << frames << " frames";
    };

    effect.sendMidi({{0x90, 69, 127}});
    for (int block = 0; block < 3 * kBlocksPerSecond && !::testing::Test::HasFailure(); ++block) {
        if (block == kBlocksPerSecond / 4) effect.sendMidi({{0x90, 69, 0}});
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        call(block % 2 == 0 ? record->processReplacing : record->process, kBlockFrames, block);
        played.insert(played.end(), left.begin(), left.end());
    }
    call(record->processReplacing, 0, -1);
    call(record->process, -1, -1);
    return played;
}

class HostControlState : public ::testing::TestWithParam<HostState> {};

// The host's state decides neither what it gets back nor a single sample.
TEST_P(HostControlState, ComesBackAsTheHostLeftItAndChangesNoSample) {
    static const std::vector<float> reference = playUnder({"PowerOnDefault", kDefaultMxcsr});
    const std::vector<float> played = playUnder(GetParam());
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(played.size(), reference.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(played[i]), std::bit_cast<std::uint32_t>(reference[i]))
            << "sample " << i << ": " << played[i] << " instead of " << reference[i];
    }
}

const HostState kHostStates[] = {
    {"PowerOnDefault", kDefaultMxcsr},
    {"FlushingAlreadyOn", kDefaultMxcsr | kFlushToZero | kDenormalsAreZero},
    {"FlushToZeroOnly", kDefaultMxcsr | kFlushToZero},
    {"DenormalsAreZeroOnly", kDefaultMxcsr | kDenormalsAreZero},
    {"RoundTowardZero", kDefaultMxcsr | 0x6000},
    {"RoundDown", kDefaultMxcsr | 0x2000},
    {"RoundUp", kDefaultMxcsr | 0x4000},
    {"StatusFlagsAlreadyRaised", kDefaultMxcsr | 0x003F},
    {"DenormalOperandUnmasked", kDefaultMxcsr & ~0x0100u},
    {"EveryExceptionUnmasked", 0x0000},
#if defined(__i386__)
    {"X87SinglePrecision", kDefaultMxcsr, 0x007F},
    {"X87ExtendedPrecision", kDefaultMxcsr, 0x037F},
    {"X87RoundTowardZero", kDefaultMxcsr, 0x0E7F},
    {"X87EveryExceptionUnmasked", kDefaultMxcsr, 0x0240},
#endif
};

INSTANTIATE_TEST_SUITE_P(States, HostControlState, ::testing::ValuesIn(kHostStates),
                         [](const auto &info) { return std::string(info.param.name); });

// What the flush is for: no value the host can see from a release tail is ever subnormal.
TEST(ReleaseTail, LeavesNothingSubnormalInTheOutputOrTheLoudnessTarget) {
    testing::HostedEffect effect;
    vst2::AEffect *record = effect.record();
    ASSERT_NE(record, nullptr);
    MxcsrScope host(kDefaultMxcsr);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float *outputs[] = {left.data(), right.data()};
    auto isSubnormal = [](float value) { return std::fpclassify(value) == FP_SUBNORMAL; };

    effect.sendMidi({{0x90, 69, 100}});
    for (int block = 0; block < 40 * kBlocksPerSecond; ++block) {
        if (block == kBlocksPerSecond) effect.sendMidi({{0x90, 69, 0}});
        record->processReplacing(record, nullptr, outputs, kBlockFrames);
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_FALSE(isSubnormal(left[i]) || isSubnormal(right[i])) << "block " << block << " sample " << i;
        }
        ASSERT_FALSE(isSubnormal(record->getParameter(record, kAmpTarg))) << "block " << block;
    }
}

struct TailCase {
    const char *name;
    float ampDcy;
    double silentWithinSeconds;
};

void PrintTo(const TailCase &tail, std::ostream *out) {
    *out << tail.name;
}

class ReleaseTailSilence : public ::testing::TestWithParam<TailCase> {};

// Once the loudness has left the normal range the output is exactly zero, and stays so, instead
// of humming on at a few times 2^-126 (or, unflushed, at about 1e-42) for ever.
TEST_P(ReleaseTailSilence, FallsToExactZeroAndStaysThere) {
    testing::HostedEffect effect;
    vst2::AEffect *record = effect.record();
    ASSERT_NE(record, nullptr);
    MxcsrScope host(kDefaultMxcsr);
    record->setParameter(record, kAmpDcy, GetParam().ampDcy);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float *outputs[] = {left.data(), right.data()};
    auto silentBlock = [&] {
        record->processReplacing(record, nullptr, outputs, kBlockFrames);
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (left[i] != 0.0f || right[i] != 0.0f) return false;
        }
        return record->getParameter(record, kAmpTarg) == 0.0f;
    };

    effect.sendMidi({{0x90, 69, 100}});
    for (int block = 0; block < 2 * kBlocksPerSecond; ++block) silentBlock();
    effect.sendMidi({{0x90, 69, 0}});
    const int limit = static_cast<int>(GetParam().silentWithinSeconds * kBlocksPerSecond);
    int block = 0;
    while (block < limit && !silentBlock()) ++block;
    ASSERT_LT(block, limit) << "still sounding " << GetParam().silentWithinSeconds << " s after the release";
    for (int after = 0; after < 10 * kBlocksPerSecond; ++after) {
        ASSERT_TRUE(silentBlock()) << "sounding again " << after << " blocks after falling silent";
    }
}

const TailCase kTails[] = {
    {"DefaultDecay", 0.5f, 10.0},
    {"FastDecay", 0.75f, 2.0},
    {"FastestDecay", 1.0f, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Decays, ReleaseTailSilence, ::testing::ValuesIn(kTails),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing
