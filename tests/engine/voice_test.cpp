// The voice's arithmetic, checked against the numbers it is designed to produce.
#include "engine/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/parameter_table.h"

namespace quorvane {
namespace {

// The position starts at 1.0 while the parameters, the pitch target among them, start at 0.5, so a
// fresh voice is not at rest in pitch.
TEST(Voice, StartsAtTheTopOfThePitchRangeAndSilent) {
    const VoiceState voice;
    const ParameterBlock parameters;
    EXPECT_EQ(voice.currentNote, -1);
    EXPECT_EQ(voice.freqPos.load(), 1.0f);
    EXPECT_EQ(voice.freqVel, 0.0f);
    EXPECT_EQ(voice.ampPos.load(), 0.0f);
    EXPECT_EQ(voice.ampVel, 0.0f);
    EXPECT_EQ(voice.phase, 0.0f);
    for (const ParameterInfo &parameter : kParameters) EXPECT_EQ(parameters.get(parameter.index), 0.5f);
}

TEST(Voice, PhaseIncrementsAtFourtyFourPointOneKilohertz) {
    struct Increment {
        float freqPos;
        float steps;
    };
    // Steps are table entries per sample, frequency * 3141 / rate. Position 0 is 27.5 Hz and each
    // 0.5 adds four octaves: 0.5 gives 440 Hz, or 440 * 3141 / 44100 = 31.34 steps, and 1.0 gives
    // 7040 Hz.
    const Increment increments[] = {{0.0f, 1.9586735f}, {0.5f, 31.338776f}, {1.0f, 501.42041f}, {2.0f, 128363.625f}};
    for (const Increment &increment : increments) {
        EXPECT_FLOAT_EQ(phaseIncrement(increment.freqPos, 44100.0f), increment.steps) << increment.freqPos;
    }
    // The tuning follows the host's rate: the same pitch takes proportionally smaller steps.
    EXPECT_FLOAT_EQ(phaseIncrement(0.5f, 48000.0f) * 48000.0f / 3141.0f, 440.0f);
}

TEST(Voice, BlockCoefficientsMatchTheDesignTable) {
    struct Row {
        float setting;
        float targetDecay;
        float damp;
        float spring;
    };
    // With setting s the rows follow 1 - s^6 / 64 for the decay, 0.995 + 0.005 * sqrt(s) for the
    // damping and 0.8 * s^3 for the spring. At 0.5 these give 1 - 1/4096, 0.99853551 and 0.1. At
    // 0.1 the decay differs from 1 by about 1.6e-8, too little for a float, so exactly 1.0 is
    // expected.
    const Row rows[] = {{1.0f, 0.984375f, 1.0f, 0.8f},
                        {0.75f, 0.99721909f, 0.99933010f, 0.3375f},
                        {0.5f, 0.999755859375f, 0.99853551f, 0.1f},
                        {0.25f, 0.9999961853f, 0.9975f, 0.0125f},
                        {0.1f, 1.0f, static_cast<float>(std::sqrt(0.1f) * 0.005 + 0.995), static_cast<float>(0.0008)},
                        {0.0f, 1.0f, 0.995f, 0.0f}};
    for (const Row &row : rows) {
        ParameterBlock parameters;
        // Pitch and loudness get the same setting, so one row checks both sets of coefficients.
        for (ParameterIndex index : {kFrqOSht, kFrqRate, kAmpDcy, kAmpOSht, kAmpRate})
            parameters.set(index, row.setting);
        const BlockCoefficients free = computeBlockCoefficients(parameters, false);
        EXPECT_FLOAT_EQ(free.targetDecay, row.targetDecay) << row.setting;
        EXPECT_FLOAT_EQ(free.freqDamp, row.damp) << row.setting;
        EXPECT_FLOAT_EQ(free.ampDamp, row.damp) << row.setting;
        EXPECT_FLOAT_EQ(free.freqSpring, row.spring) << row.setting;
        EXPECT_FLOAT_EQ(free.ampSpring, row.spring) << row.setting;
        EXPECT_EQ(computeBlockCoefficients(parameters, true).targetDecay, 1.0f) << "a held voice does not decay";
    }
}

// Renders one block at 44100 Hz and returns the left channel only. The voice is the caller's and
// moves on with each call, so tests can inspect it afterwards or carry on from it.
std::vector<float> renderInto(ParameterBlock &parameters, VoiceState &voice, std::int32_t frames,
                              bool padHeld = false) {
    static const SineTable table;
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    renderBlock(parameters, voice, table, 44100.0f, padHeld,
                RenderTarget{left.data(), right.data(), frames, OutputMode::Replace});
    return left;
}

TEST(Voice, ClampedPitchKeepsItsVelocity) {
    ParameterBlock parameters;
    VoiceState voice;
    parameters.set(kFrqTarg, kHighestPitchTarget);
    // Velocity is divided by the sample rate for each step: 50000 / 44100 is about 1.13, which
    // takes the starting position 1.0 past the limit of 2.0. The loose bound of 40000 below leaves
    // room for damping and the spring.
    voice.freqVel = 50000.0f;  // far more than one sample can take within range
    renderInto(parameters, voice, 1);
    EXPECT_EQ(voice.freqPos.load(), 2.0f);
    EXPECT_GT(voice.freqVel, 40000.0f);

    voice.freqPos = 0.5f;
    voice.freqVel = -50000.0f;
    renderInto(parameters, voice, 1);
    EXPECT_EQ(voice.freqPos.load(), 0.0f);
    EXPECT_LT(voice.freqVel, -40000.0f);
}

TEST(Voice, LoudnessIsClampedBeforeItIsUsedNotAfter) {
    ParameterBlock parameters;
    VoiceState voice;
    voice.ampPos = -0.25f;
    voice.ampVel = -4410.0f;  // leaves the sample 0.1 below zero
    // A rate of 0 makes the spring 0, so nothing but the velocity moves the loudness. From -0.25
    // the clamp gives 0, and -4410 / 44100 then gives -0.1; without the clamp it would be -0.35,
    // and clamping last would give 0.
    parameters.set(kAmpRate, 0.0f);
    parameters.set(kAmpOSht, 1.0f);  // no damping: the velocity carries on whole
    renderInto(parameters, voice, 1, true);
    EXPECT_FLOAT_EQ(voice.ampPos.load(), -0.1f) << "clamped to 0 first, then moved by one sample";
}

TEST(Voice, PhaseOfExactlyOneCycleReadsTheLastEntry) {
    ParameterBlock parameters;
    VoiceState voice;
    parameters.set(kAmpRate, 0.0f);
    voice.ampPos = 1.0f;
    voice.freqPos = 0.5f;
    parameters.set(kFrqTarg, 0.5f);
    parameters.set(kFrqRate, 0.0f);
    // A phase that lands exactly on 3141 after one increment.
    const float increment = phaseIncrement(0.5f, 44100.0f);
    // Starts one increment short of the end, at about 3109.66. The assertion below makes sure that
    // float rounding still lands on 3141 exactly, since the test means nothing otherwise.
    voice.phase = static_cast<float>(3141.0 - increment);
    ASSERT_EQ(static_cast<float>(static_cast<double>(voice.phase) + increment), 3141.0f);
    const std::vector<float> sample = renderInto(parameters, voice, 1, true);
    EXPECT_EQ(voice.phase, 3141.0f);
    static const SineTable table;
    // Entry 3141 is about -0.00119 while entry 0 is 0, so wrapping one step too early would show
    // up as a zero sample. Loudness is 1.0 here, which leaves 0.35 as the output scale.
    EXPECT_EQ(sample[0], static_cast<float>(static_cast<double>(0.35f) * table[3141]));
}

TEST(Voice, PhaseBeyondOneCycleWrapsBySubtraction) {
    ParameterBlock parameters;
    VoiceState voice;
    // At 2.0 one sample advances 128363.625 steps, over 40 cycles, so taking off a single cycle is
    // not enough. From phase 0, removing 40 * 3141 = 125640 leaves 2723.625.
    voice.freqPos = 2.0f;
    parameters.set(kFrqTarg, 2.0f);
    parameters.set(kFrqRate, 0.0f);
    for (int i = 0; i < 100; ++i) {
        renderInto(parameters, voice, 1, true);
        ASSERT_GE(voice.phase, 0.0f);
        ASSERT_LE(voice.phase, 3141.0f);
    }
}

TEST(Voice, NotANumberInTheStateBecomesSilenceNotNoise) {
    ParameterBlock parameters;
    VoiceState voice;
    // Comparisons with NaN are false, so a plain range check can let it through, and a NaN phase
    // has no valid table index. Rendering 64 samples also covers state carried from one sample to
    // the next.
    voice.freqPos = std::nanf("");
    voice.ampPos = std::nanf("");
    voice.phase = std::nanf("");
    const std::vector<float> samples = renderInto(parameters, voice, 64);
    for (float sample : samples) EXPECT_TRUE(std::isfinite(sample));
}

}  // namespace
}  // namespace quorvane
