// Rendering as a host hears it: the fresh instance's glide, the two process calls, holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/parameters.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

// Renders through HostedEffect and judges the samples themselves: where the peak lies, whether two
// instances agree exactly, and how often the wave crosses zero. Several tests run a pair of
// effects through the same number of frames and disturb just one, so any difference comes from the
// disturbance. This depends on fresh instances starting alike and on both having rendered equally
// far when compared. The loudness target serves as a second probe, showing whether the voice
// decays between blocks.
std::size_t indexOfPeak(const std::vector<float> &samples) {
    std::size_t peak = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > std::fabs(samples[peak])) peak = i;
    }
    return peak;
}

// A fresh instance sounds by itself: the pitch glides down from 7040 Hz toward 440 Hz while the
// loudness swells toward its decaying target.
TEST(Render, FreshInstanceGlidesAndFadesAsDesigned) {
    HostedEffect effect;
    const std::vector<float> samples = effect.render(2 * 44100);
    const std::size_t peak = indexOfPeak(samples);
    // The peak is taken by magnitude, since it may fall on a negative half-wave. Sample 1946 is
    // about 44 ms in at 44100 Hz.
    EXPECT_NEAR(std::fabs(samples[peak]), 0.156, 0.001);
    EXPECT_NEAR(static_cast<double>(peak), 1946.0, 20.0);
    // The whole second half must be near silence. ASSERT stops at the first loud sample instead of
    // reporting thousands.
    for (std::size_t i = 44100; i < samples.size(); ++i) ASSERT_LT(std::fabs(samples[i]), 1e-5f) << "sample " << i;
    EXPECT_LT(std::fabs(samples[0]), 1e-6f) << "the loudness starts from silence";
}

TEST(Render, BlockSizeDoesNotChangeTheSamples) {
    HostedEffect whole;
    HostedEffect pieces;
    const std::vector<float> expected = whole.render(3000);
    std::vector<float> joined;
    // The sizes add up to 3000, the length of the single render, and include one-sample blocks
    // both at the start and between larger ones. Comparison is exact, so state carried across a
    // block edge may not differ by even one bit.
    for (std::int32_t size : {1, 7, 64, 500, 1, 2427}) {
        const std::vector<float> part = pieces.render(size);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, expected);
}

TEST(Render, ProcessAddsWhatProcessReplacingWrites) {
    HostedEffect replacing;
    HostedEffect accumulating;
    constexpr std::int32_t kFrames = 2048;
    // Filled with ones, so a replacing call that added to the buffer would be off by one in the
    // comparison below.
    std::vector<float> left(kFrames, 1.0f), right(kFrames, 1.0f);
    float *outputs[] = {left.data(), right.data()};
    replacing.record()->processReplacing(replacing.record(), nullptr, outputs, kFrames);
    // Copied because the same buffers are refilled and reused for the accumulating call.
    const std::vector<float> bare = left;

    std::fill(left.begin(), left.end(), 1.0f);
    std::fill(right.begin(), right.end(), 1.0f);
    accumulating.record()->process(accumulating.record(), nullptr, outputs, kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) {
        // The sum is formed in double and narrowed once; adding in float could differ in the last
        // bit and fail this exact match.
        ASSERT_EQ(left[i], static_cast<float>(1.0 + bare[i])) << "sample " << i;
        ASSERT_EQ(right[i], left[i]);
    }
}

TEST(Render, EmptyBlocksChangeNothing) {
    HostedEffect untouched;
    HostedEffect probed;
    // Moves the voice off its starting state first, so the empty calls meet a glide in progress.
    const std::vector<float> first = probed.render(100);
    EXPECT_EQ(first, untouched.render(100));
    float sentinel = 3.0f;
    float *outputs[] = {&sentinel, &sentinel};
    // Zero and negative counts must neither write a sample nor advance the voice. Both channels
    // point at one float, so a single write to either would change the sentinel.
    for (std::int32_t frames : {0, -1, -100000}) {
        probed.record()->processReplacing(probed.record(), nullptr, outputs, frames);
        probed.record()->process(probed.record(), nullptr, outputs, frames);
    }
    EXPECT_EQ(sentinel, 3.0f);
    EXPECT_EQ(probed.getParameter(kAmpTarg), untouched.getParameter(kAmpTarg));
    // Reveals hidden movement: had an empty call advanced pitch, phase or loudness, the next 1000
    // samples would differ.
    EXPECT_EQ(probed.render(1000), untouched.render(1000));
}

TEST(Render, AHeldNoteKeepsTheLoudnessTargetForTheWholeBlock) {
    HostedEffect effect;
    // With the decay at its maximum, an unheld target collapses within 256 frames, so a value
    // still equal to 100/127 can only come from the hold.
    effect.setParameter(kAmpDcy, 1.0f);
    effect.sendMidi({{0x90, 60, 100}});
    effect.render(256);
    EXPECT_EQ(effect.getParameter(kAmpTarg), static_cast<float>(100 / 127.0));
    effect.sendMidi({{0x80, 60, 0}});
    effect.render(256);
    EXPECT_LT(effect.getParameter(kAmpTarg), 0.1f);
}

TEST(Render, SlowDecayBelowTheThresholdNeverMovesTheTarget) {
    HostedEffect effect;
    effect.setParameter(kAmpDcy, 0.11f);
    effect.render(10000);
    // Exact equality after 10000 frames with no note held: at 0.11 the target does not shrink
    // slowly, it does not move at all.
    EXPECT_EQ(effect.getParameter(kAmpTarg), 0.5f);
}

TEST(Render, SuspendAndResumeLeaveTheVoiceWhereItWas) {
    HostedEffect steady;
    HostedEffect interrupted;
    steady.render(500);
    interrupted.render(500);
    // The rate sent here equals the one already in force, so the sequence gives no reason for the
    // sound to change. A reset of phase, pitch or loudness on suspend or resume would show in the
    // comparison.
    interrupted.dispatch(vst2::effMainsChanged, 0, 0);
    interrupted.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    interrupted.dispatch(vst2::effSetBlockSize, 0, 64);
    interrupted.dispatch(vst2::effMainsChanged, 0, 1);
    EXPECT_EQ(interrupted.render(2000), steady.render(2000));
}

// Counts upward zero crossings over one second after the glide has settled.
double settledFrequency(float sampleRate) {
    HostedEffect effect;
    effect.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
    // The note is never released, which keeps the loudness target from decaying; otherwise the
    // tone would fade before it could be measured.
    effect.sendMidi({{0x90, 69, 100}});
    const auto rate = static_cast<std::int32_t>(sampleRate);
    // Two seconds are thrown away so that the glide from the high starting pitch does not add
    // crossings.
    effect.render(rate * 2);
    const std::vector<float> second = effect.render(rate);
    int crossings = 0;
    for (std::size_t i = 1; i < second.size(); ++i) {
        // Strictly below, then at or above zero: a sample of exactly zero counts once, giving one
        // crossing per cycle.
        if (second[i - 1] < 0.0f && second[i] >= 0.0f) ++crossings;
    }
    return crossings;
}

// The oscillator follows the host's rate, so A4 is 440 Hz at every rate.
TEST(Render, NoteSixtyNineSoundsFourHundredFortyHertzAtEveryRate) {
    // The count is a whole number and depends on where in a cycle the second begins, hence the
    // tolerance of one.
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) EXPECT_NEAR(settledFrequency(rate), 440.0, 1.0) << rate << " Hz";
}

}  // namespace
}  // namespace quorvane::testing
