// The renderer against the plain algorithm over a wide spread of random performances, and its two
// fast evaluations against their formulas where those formulas round closest to a boundary.
// Every comparison is bit for bit: a margin that is too narrow anywhere shows as a disagreement.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/float_environment.h"
#include "engine/rounding_shortcuts.h"
#include "engine/voice.h"
#include "engine/voice_renderer.h"
#include "tests/exactness/flush_reach.h"
#include "tests/exactness/mxcsr.h"
#include "tests/exactness/reference_voice.h"

namespace quorvane::testing {
namespace {

std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The standard distributions differ between runtimes; the engine of mt19937 does not, so every
// build plays the same performances.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    double unit() { return static_cast<double>(engine_()) / 4294967296.0; }
    int below(int count) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(count)); }
    // A shaping setting, with its two ends drawn often: that is where damping and stiffness are
    // at their extremes.
    float setting() {
        const int pick = below(6);
        if (pick == 0) return 0.0f;
        if (pick == 1) return 1.0f;
        return static_cast<float>(unit());
    }

private:
    std::mt19937 engine_;
};

// Down to 1 kHz: below a few hundred hertz the top pitch steps past 2^24 and the phase is
// reduced by a remainder instead of the plain algorithm's subtractions, by design.
constexpr float kSampleRates[] = {44100.0f, 48000.0f, 96000.0f,  22050.0f,  192000.0f, 8000.0f, 11025.0f,
                                  37800.0f, 88200.0f, 176400.0f, 384000.0f, 44056.0f,  1000.0f};
constexpr ParameterIndex kShaping[] = {kFrqOSht, kFrqRate, kAmpDcy, kAmpOSht, kAmpRate};

struct Disagreement {
    int performance;
    std::string what;
    float plain, renderer;
};

// One performance: settings, a sample rate, and a run of blocks of random sizes in which the
// targets jump and the voice is held or let go now and then. As in a plug-in, what the renderer
// derives is kept from block to block, while now and then a setting or the sample rate changes
// between two blocks.
void playPerformance(int number, Dice &dice, const SineTable &table, std::vector<Disagreement> &found) {
    ParameterBlock parameters;
    VoiceState voice;
    ReferenceVoice reference;
    for (ParameterIndex index : kShaping) {
        parameters.set(index, dice.setting());
        reference.parameters[index] = parameters.get(index);
    }
    auto anySampleRate = [&dice] { return kSampleRates[dice.below(static_cast<int>(std::size(kSampleRates)))]; };
    float sampleRate = anySampleRate();
    RenderCache cache;
    std::vector<float> left, right, plain;
    bool held = false;
    const int blocks = 20 + dice.below(60);
    for (int block = 0; block < blocks; ++block) {
        if (dice.below(8) == 0) {
            const ParameterIndex index = kShaping[dice.below(static_cast<int>(std::size(kShaping)))];
            parameters.set(index, dice.setting());
            reference.parameters[index] = parameters.get(index);
        }
        if (dice.below(16) == 0) sampleRate = anySampleRate();
        if (dice.below(4) == 0) {
            const float pitch = static_cast<float>(dice.unit() * 106.0 / 96.0);
            const float loudness = static_cast<float>(dice.unit());
            parameters.set(kFrqTarg, pitch);
            parameters.set(kAmpTarg, loudness);
            reference.parameters[kFrqTarg] = pitch;
            reference.parameters[kAmpTarg] = loudness;
        }
        if (dice.below(5) == 0) held = !held;
        const int frames = dice.below(3) == 0 ? 1 + dice.below(8) : 1 + dice.below(1024);
        left.assign(static_cast<std::size_t>(frames), 0.0f);
        right.assign(left.size(), 0.0f);
        plain.assign(left.size(), 0.0f);
        renderBlock(parameters, voice, table, sampleRate, held,
                    {left.data(), right.data(), frames, OutputMode::Replace}, cache);
        reference.render(table, sampleRate, held, plain);

        auto check = [&](const char *what, float exact, float rendered) {
            if (!agreeBeyondFlushReach(exact, rendered) && found.size() < 8) {
                found.push_back(
                    {number,
                     std::string(what) + " at " + std::to_string(sampleRate) + " Hz in block " + std::to_string(block),
                     exact, rendered});
            }
        };
        for (std::size_t i = 0; i < plain.size(); ++i) check("sample", plain[i], left[i]);
        check("AmpTarg", reference.parameters[kAmpTarg], parameters.get(kAmpTarg));
        check("freqPos", reference.freqPos, voice.freqPos.load());
        check("freqVel", reference.freqVel, voice.freqVel);
        check("ampPos", reference.ampPos, voice.ampPos.load());
        check("ampVel", reference.ampVel, voice.ampVel);
        check("phase", reference.phase, voice.phase);
    }
}

TEST(RandomPerformances, RenderBitForBitAsThePlainAlgorithm) {
    const MxcsrScope environment{kDefaultMxcsr};
    const SineTable table;
    Dice dice(20240611u);
    std::vector<Disagreement> found;
    for (int performance = 0; performance < 400; ++performance) playPerformance(performance, dice, table, found);
    for (const Disagreement &d : found) {
        ADD_FAILURE() << "performance " << d.performance << ", " << d.what << ": plain " << d.plain << ", renderer "
                      << d.renderer;
    }
}

// A voice at rest renders its samples by a shorter path than a moving one, and must switch
// between the two at any sample without a trace in the output. Stiff springs that do not ring
// bring it to rest within a fraction of a second, held (where the loudness target stays) and
// released (where it decays to zero first).
struct RestingCase {
    const char *name;
    bool held;
};
constexpr RestingCase kRestingCases[] = {{"held", true}, {"released", false}};
// Odd, so that nothing lines up with the powers of two of the renderer's own blocks.
constexpr int kRestingBlock = 61;

void shapeForQuickRest(ParameterBlock &parameters, ReferenceVoice &reference) {
    const std::pair<ParameterIndex, float> settings[] = {{kFrqOSht, 0.0f}, {kFrqRate, 1.0f}, {kAmpDcy, 1.0f},
                                                         {kAmpOSht, 0.0f}, {kAmpRate, 1.0f}, {kFrqTarg, 0.3f},
                                                         {kAmpTarg, 0.8f}};
    for (const auto &[index, value] : settings) {
        parameters.set(index, value);
        reference.parameters[index] = value;
    }
}

struct VoiceSnapshot {
    float freqPos, freqVel, ampPos, ampVel, phase, ampTarg;
};

VoiceSnapshot snapshot(const VoiceState &voice, float ampTarg) {
    return {voice.freqPos.load(), voice.freqVel, voice.ampPos.load(), voice.ampVel, voice.phase, ampTarg};
}
VoiceSnapshot snapshot(const ReferenceVoice &reference) {
    return {reference.freqPos, reference.freqVel, reference.ampPos,
            reference.ampVel,  reference.phase,   reference.parameters[kAmpTarg]};
}

// Bit for bit beyond the reach of the flush, as the random performances are judged.
void expectSameRender(const std::vector<float> &plain, const std::vector<float> &rendered, const VoiceSnapshot &exact,
                      const VoiceSnapshot &state, const std::string &where) {
    int reported = 0;
    for (std::size_t i = 0; i < plain.size() && reported < 4; ++i) {
        if (agreeBeyondFlushReach(plain[i], rendered[i])) continue;
        ADD_FAILURE() << where << ", sample " << i << ": plain " << plain[i] << ", renderer " << rendered[i];
        ++reported;
    }
    const float expected[] = {exact.freqPos, exact.freqVel, exact.ampPos, exact.ampVel, exact.phase, exact.ampTarg};
    const float found[] = {state.freqPos, state.freqVel, state.ampPos, state.ampVel, state.phase, state.ampTarg};
    for (std::size_t field = 0; field < std::size(found); ++field)
        EXPECT_TRUE(agreeBeyondFlushReach(expected[field], found[field])) << where << ", state field " << field;
}

// The voice comes to rest at a fixed time; a first block of every length up to a whole block
// puts that time, and so the switch into the shorter path, at every frame position of a block,
// and each block's end, where it hands its last sample back, at every position too.
TEST(RestingVoice, SwitchesInAndOutAtEveryFramePosition) {
    const MxcsrScope environment{kDefaultMxcsr};
    const SineTable table;
    for (const RestingCase &restingCase : kRestingCases) {
        for (int first = 1; first <= kRestingBlock; ++first) {
            ParameterBlock parameters;
            VoiceState voice;
            ReferenceVoice reference;
            shapeForQuickRest(parameters, reference);
            std::vector<float> left, right, plain;
            for (int start = 0, frames = first; start < 24000; start += frames, frames = kRestingBlock) {
                left.assign(static_cast<std::size_t>(frames), 0.0f);
                right.assign(left.size(), 0.0f);
                plain.assign(left.size(), 0.0f);
                renderBlock(parameters, voice, table, 44100.0f, restingCase.held,
                            {left.data(), right.data(), frames, OutputMode::Replace});
                reference.render(table, 44100.0f, restingCase.held, plain);
                expectSameRender(plain, left, snapshot(reference), snapshot(voice, parameters.get(kAmpTarg)),
                                 std::string(restingCase.name) + ", first block " + std::to_string(first) +
                                     ", block at " + std::to_string(start));
                ASSERT_EQ(left, right);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// The seven values as the renderer reads them, with one write by another thread landing just
// before a chosen read of one of them: the n-th read of a target is the one of sample n.
class TargetsWrittenMidBlock {
public:
    TargetsWrittenMidBlock(const ParameterBlock &from, ParameterIndex written, int beforeRead, float value)
        : written_(written), beforeRead_(beforeRead), value_(value) {
        for (std::int32_t index = 0; index < kNumParameters; ++index)
            set(static_cast<ParameterIndex>(index), from.get(static_cast<ParameterIndex>(index)));
    }

    float get(ParameterIndex index) {
        if (index == written_ && reads_++ == beforeRead_) values_[static_cast<std::size_t>(index)] = value_;
        return values_[static_cast<std::size_t>(index)];
    }
    void set(ParameterIndex index, float value) { values_[static_cast<std::size_t>(index)] = value; }

private:
    std::array<float, kNumParameters> values_{};
    ParameterIndex written_;
    int beforeRead_;
    float value_;
    int reads_ = 0;
};

// A voice at rest whose target another thread moves during a block: whichever sample first reads
// the new value, the block is the plain algorithm's with the change made before that sample.
TEST(RestingVoice, TakesUpATargetWrittenBeforeAnySample) {
    const MxcsrScope environment{kDefaultMxcsr};
    const SineTable table;
    struct Write {
        const char *name;
        ParameterIndex index;
        float value;
    };
    const Write writes[] = {{"pitch target", kFrqTarg, 0.6f}, {"loudness target", kAmpTarg, 0.4f}};
    for (const RestingCase &restingCase : kRestingCases) {
        ParameterBlock parameters;
        VoiceState voice;
        ReferenceVoice reference;
        shapeForQuickRest(parameters, reference);
        std::vector<float> left(2048), right(2048), plain(2048);
        for (int block = 0; block < 12; ++block) {
            renderBlock(parameters, voice, table, 44100.0f, restingCase.held,
                        {left.data(), right.data(), 2048, OutputMode::Replace});
            reference.render(table, 44100.0f, restingCase.held, plain);
        }
        const BlockCoefficients coefficients = computeBlockCoefficients(parameters, restingCase.held);
        for (const auto &[name, index, value] : writes) {
            for (int sample = 0; sample < kRestingBlock; ++sample) {
                const std::string where = std::string(restingCase.name) + ", " + std::string(name) +
                                          " written before sample " + std::to_string(sample);
                VoiceState moved;
                moved.freqPos.store(voice.freqPos.load());
                moved.freqVel = voice.freqVel;
                moved.ampPos.store(voice.ampPos.load());
                moved.ampVel = voice.ampVel;
                moved.phase = voice.phase;
                TargetsWrittenMidBlock targets(parameters, index, sample, value);
                std::vector<float> rendered(kRestingBlock), rightRendered(kRestingBlock);
                {
                    const FlushDenormalsScope flushDenormals;
                    voice_detail::renderSamples<OutputMode::Replace>(
                        targets, moved, table, 44100.0f, coefficients,
                        {rendered.data(), rightRendered.data(), kRestingBlock, OutputMode::Replace});
                }
                ReferenceVoice plainVoice = reference;
                std::vector<float> before(static_cast<std::size_t>(sample)),
                    after(static_cast<std::size_t>(kRestingBlock - sample));
                plainVoice.render(table, 44100.0f, restingCase.held, before);
                plainVoice.parameters[index] = value;
                plainVoice.render(table, 44100.0f, restingCase.held, after);
                before.insert(before.end(), after.begin(), after.end());
                expectSameRender(before, rendered, snapshot(plainVoice), snapshot(moved, targets.get(kAmpTarg)), where);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// Every float of the glide's range at a fixed stride, at several rates: wherever the fast
// increment claims a result it is the formula's, and the stride is fine enough to meet values
// whose formula lands within the margin of a rounding boundary, which must be left to the formula.
TEST(RoundingBoundaries, IncrementIsTheFormulasWhereverItIsDecided) {
    const MxcsrScope environment{kDefaultMxcsr};
    for (float sampleRate : {44100.0f, 48000.0f, 22050.0f, 96000.0f, 192000.0f, 44056.0f}) {
        const PitchIncrement increment(sampleRate);
        int undecided = 0, wrong = 0;
        for (std::uint32_t pattern = 0; pattern <= bits(2.0f); pattern += 193) {
            const float freqPos = std::bit_cast<float>(pattern);
            float fast;
            if (!increment.estimate(freqPos, fast)) {
                ++undecided;
            } else if (bits(fast) != bits(increment.asWritten(freqPos))) {
                if (++wrong <= 4) ADD_FAILURE() << "freqPos " << freqPos << " at " << sampleRate << " Hz";
            }
            EXPECT_EQ(bits(increment(freqPos)), bits(increment.asWritten(freqPos)));
        }
        EXPECT_GT(undecided, 0) << sampleRate << " Hz: no value near a boundary was met";
        EXPECT_EQ(wrong, 0) << sampleRate << " Hz";
    }
}

// Sums placed on a rounding boundary and one double step either side of it: a quotient of half a
// float step above a position is a tie, which rounds to even, and just off it the sum rounds away.
TEST(RoundingBoundaries, PositionStepIsTheFormulasAtTiesAndBesideThem) {
    const MxcsrScope environment{kDefaultMxcsr};
    int undecided = 0;
    for (float sampleRate : {44100.0f, 48000.0f, 22050.0f, 96000.0f, 192000.0f, 1.0f}) {
        const RateDivision division(static_cast<double>(sampleRate));
        for (float position : {1.0f, 0.5f, 1.5f, 0.0f, 1.99999988f, 0x1p-20f, 0.75000006f}) {
            const double halfStep =
                std::ldexp(1.0, std::ilogb(position == 0.0f ? 0x1p-126f : position) - 24) * (position == 0.0f ? 0 : 1);
            for (int direction : {1, -1}) {
                const float tieNumerator = static_cast<float>(direction * halfStep * static_cast<double>(sampleRate));
                for (float numerator : {tieNumerator, std::nextafter(tieNumerator, 0.0f),
                                        std::nextafter(tieNumerator, 2.0f * tieNumerator), -0.0f, 0.0f}) {
                    float fast;
                    if (!division.estimate(position, numerator, fast)) {
                        ++undecided;
                    } else {
                        EXPECT_EQ(bits(fast), bits(division.asWritten(position, numerator)))
                            << position << " + " << numerator << " / " << sampleRate;
                    }
                    EXPECT_EQ(bits(division.step(position, numerator)), bits(division.asWritten(position, numerator)));
                }
            }
        }
    }
    EXPECT_GT(undecided, 0) << "no sum was placed near enough to a boundary";
}

// What the host may hand over instead of a sample rate, and what a corrupted state may hold: the
// fast paths either agree with the formulas or leave them to decide.
TEST(RoundingBoundaries, NonFiniteAndOddOperandsGetTheFormulasResult) {
    const MxcsrScope environment{kDefaultMxcsr};
    const float odd[] = {0.0f, -0.0f, -48000.0f, INFINITY, -INFINITY, NAN, 0x1p-149f, 3.4e38f, 1e-30f};
    for (float sampleRate : odd) {
        const PitchIncrement increment(sampleRate);
        const RateDivision division(static_cast<double>(sampleRate));
        for (float value : {0.0f, -0.0f, 0.5f, 2.0f, 2.5f, -1.0f, NAN, INFINITY, -INFINITY, 3.4e38f, 0x1p-149f}) {
            const float fast = increment(value), plain = increment.asWritten(value);
            EXPECT_TRUE(bits(fast) == bits(plain) || (std::isnan(fast) && std::isnan(plain)))
                << value << " at " << sampleRate;
            for (float numerator : {0.0f, -0.0f, 1.0f, -3.0f, NAN, INFINITY, 3.4e38f}) {
                const float step = division.step(value, numerator), written = division.asWritten(value, numerator);
                EXPECT_TRUE(bits(step) == bits(written) || (std::isnan(step) && std::isnan(written)))
                    << value << " + " << numerator << " / " << sampleRate;
            }
        }
    }
}

}  // namespace
}  // namespace quorvane::testing
