// The sample loop of the voice, written over any store of the seven values that reads and writes
// them one at a time as `ParameterBlock` does. The renderer runs it over the parameter block; a
// test can run it over a store whose values change between two of its reads, as another thread's
// writes would, and so reach every sample at which the loop may notice them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/parameters.h"
#include "engine/rounding_shortcuts.h"
#include "engine/sine_table.h"
#include "engine/voice.h"

namespace quorvane::voice_detail {

// The output level is 0.35 of the loudness position, with 0.35 taken as a 32-bit constant.
inline constexpr float kOutputScale = 0.35f;
inline constexpr float kPositionLimit = 2.0f;
inline constexpr float kCycleSteps = static_cast<float>(SineTable::kCycleSteps);
// Below this a phase is reduced by exact subtractions of 3141. No rate the plug-in accepts takes
// it higher; if a direct caller does, the remainder wraps it in one step instead of subtractions
// that round at every pass and, far enough up, make no progress at all.
inline constexpr float kExactReductionLimit = 16777216.0f;

inline double wide(float value) {
    return static_cast<double>(value);
}
inline float narrow(double value) {
    return static_cast<float>(value);
}
inline std::uint32_t bitsOf(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

inline float reducePhase(float phase) {
    if (!(phase >= 0.0f)) return 0.0f;
    if (phase <= kCycleSteps) return phase;
    if (phase < kExactReductionLimit) {
        do {
            phase = narrow(wide(phase) - 3141.0);
        } while (phase > kCycleSteps);
        return phase;
    }
    // As with the subtractions, a phase on a whole number of cycles stays at 3141, not 0.
    const double remainder = std::fmod(wide(phase), 3141.0);
    if (!(remainder >= 0.0)) return 0.0f;
    return remainder == 0.0 ? kCycleSteps : narrow(remainder);
}

inline float limitPosition(float position) {
    return limitTo(position, 0.0f, kPositionLimit);
}

// One spring follower step: the spring pulls the velocity toward the target, the damping bleeds
// it, and the position moves by the velocity over one sample.
struct Follower {
    float position;
    float velocity;

    void advance(float target, float spring, float damp, const RateDivision &perSample) {
        const float pull = narrow((wide(target) - wide(position)) * wide(spring));
        velocity = narrow(wide(damp) * wide(velocity));
        velocity = narrow(wide(pull) + wide(velocity));
        // With subnormals flushed, a pull below 2^-126 reads as none. A follower that close to
        // its target, with no velocity left, would stop short of it for ever instead of creeping
        // on through the subnormal range, and a release tail would never fall silent; within
        // 2^-100 (-600 dB) of the target it is put there at once.
        if (pull == 0.0f && velocity == 0.0f && std::fabs(wide(target) - wide(position)) < 0x1p-100) {
            position = target;
            return;
        }
        position = perSample.step(position, velocity);
    }
};

// A follower's step is a function of its position, velocity and target alone (the coefficients
// hold for the whole block). Once a step maps the state onto itself bit for bit, every further
// step with the same target would too, so the steps are skipped until the target changes: a
// settled note or a silent tail then costs the oscillator alone.
class RestDetector {
public:
    bool resting(float target) const { return resting_ && bitsOf(target) == targetBits_; }
    void stepped(const Follower &before, const Follower &after, float target) {
        resting_ = std::bit_cast<std::uint64_t>(before) == std::bit_cast<std::uint64_t>(after);
        targetBits_ = bitsOf(target);
    }
    // Whether the last step left the state as it was, and the target it was taken toward.
    bool rested() const { return resting_; }
    std::uint32_t targetBits() const { return targetBits_; }

private:
    bool resting_ = false;
    std::uint32_t targetBits_ = 0;
};

// Where a follower's position is held to 0 to 2: the pitch after its step, so it never leaves the
// range; the loudness before its step, so the value left after a sample may lie slightly outside
// and is used that way for that sample's output.
enum class ClampOrder { AfterStep, BeforeStep };

// One spring follower with its clamp and its rest detector: one call per sample.
template <ClampOrder clampOrder>
class ClampedFollower {
public:
    ClampedFollower(float position, float velocity, float spring, float damp, const RateDivision &perSample)
        : state_{position, velocity}, spring_(spring), damp_(damp), perSample_(perSample) {}

    void advance(float target) {
        if (rest_.resting(target)) return;
        const Follower before = state_;
        if constexpr (clampOrder == ClampOrder::BeforeStep) state_.position = limitPosition(state_.position);
        state_.advance(target, spring_, damp_, perSample_);
        if constexpr (clampOrder == ClampOrder::AfterStep) state_.position = limitPosition(state_.position);
        rest_.stepped(before, state_, target);
    }

    const Follower &state() const { return state_; }
    const RestDetector &rest() const { return rest_; }

private:
    Follower state_;
    float spring_;
    float damp_;
    const RateDivision &perSample_;
    RestDetector rest_;
};

using PitchFollower = ClampedFollower<ClampOrder::AfterStep>;
using LoudnessFollower = ClampedFollower<ClampOrder::BeforeStep>;

// The loudness target of this sample, decayed in place while nothing holds the voice.
template <class Parameters>
class TargetDecay {
public:
    TargetDecay(Parameters &parameters, float factor) : parameters_(parameters), factor_(factor) {}

    float apply() const {
        const float target = parameters_.get(kAmpTarg);
        const float decayed = of(target);
        // A target decayed to zero stays there; storing it again would only cost time and
        // overwrite whatever the editor wrote in between.
        if (bitsOf(decayed) != bitsOf(target)) parameters_.set(kAmpTarg, decayed);
        return decayed;
    }

    // Whether a target decays to itself: always while the voice is held, otherwise once it is 0.
    bool keeps(float target) const { return bitsOf(of(target)) == bitsOf(target); }

private:
    float of(float target) const { return factor_ == 1.0f ? target : narrow(wide(factor_) * wide(target)); }

    Parameters &parameters_;
    float factor_;
};

// The increment depends on the pitch position alone. A settled pitch repeats the same position
// bit for bit, so the last increment is reused instead of being evaluated again; the last one of
// a block is kept for the next.
class IncrementCache {
public:
    explicit IncrementCache(RateDerived &rate) : rate_(rate), position_(rate.lastPosition), last_(rate.lastIncrement) {}
    ~IncrementCache() {
        rate_.lastPosition = position_;
        rate_.lastIncrement = last_;
    }
    IncrementCache(const IncrementCache &) = delete;
    IncrementCache &operator=(const IncrementCache &) = delete;

    float at(float position) {
        const std::uint64_t bits = bitsOf(position);
        if (bits != position_) {
            position_ = bits;
            last_ = rate_.increment(position);
        }
        return last_;
    }

private:
    RateDerived &rate_;
    std::uint64_t position_;
    float last_;
};

template <OutputMode mode>
void store(float *left, float *right, std::int32_t i, float sample) {
    if constexpr (mode == OutputMode::Replace) {
        left[i] = sample;
        right[i] = sample;
    } else {
        left[i] = narrow(wide(left[i]) + wide(sample));
        right[i] = narrow(wide(right[i]) + wide(sample));
    }
}

template <OutputMode mode, class Parameters>
void renderSamples(Parameters &parameters, VoiceState &voice, const SineTable &table, RateDerived &rate,
                   const BlockCoefficients &coefficients, const RenderTarget &target) {
    const RateDivision &perSample = rate.perSample;
    const TargetDecay<Parameters> decay(parameters, coefficients.targetDecay);
    float *const left = target.left;
    float *const right = target.right;
    const std::int32_t frames = target.frames;

    PitchFollower pitch(voice.freqPos.load(std::memory_order_relaxed), voice.freqVel, coefficients.freqSpring,
                        coefficients.freqDamp, perSample);
    LoudnessFollower loudness(voice.ampPos.load(std::memory_order_relaxed), voice.ampVel, coefficients.ampSpring,
                              coefficients.ampDamp, perSample);
    IncrementCache increments(rate);
    float phase = voice.phase;

    // Everything of sample i but its pitch step, at the pitch position that step reached. Called
    // from two places, it would be left out of line, a call at every sample, unless forced in.
    auto finishSample = [&](std::int32_t i, float position) __attribute__((always_inline)) {
        loudness.advance(decay.apply());
        phase = reducePhase(narrow(wide(phase) + wide(increments.at(position))));
        const float level = narrow(wide(kOutputScale) * wide(loudness.state().position));
        const float sample =
            narrow(wide(level) * wide(table[static_cast<std::uint32_t>(static_cast<std::int32_t>(phase))]));
        store<mode>(left, right, i, sample);
    };

    // Samples from `start` on while the voice rests: both followers' last steps left them as they
    // were, the pitch step of `start` included, and the loudness target no longer decays. Each
    // sample is then the steps above with every skipped part taken out: the targets are still
    // read at every sample, and the first that reads differently hands the sample back to the
    // full steps, in the state they expect. The increment is at most one cycle and the phase is
    // already reduced, so one subtraction wraps it as the subtractions of the full step would.
    // Stops before the block's last sample, which the full steps render; returns the first sample
    // it did not render, whose pitch step has been taken.
    auto restingRun = [&](std::int32_t start) {
        const float increment = increments.at(pitch.state().position);
        const std::uint32_t loudnessTarget = loudness.rest().targetBits();
        const std::uint32_t pitchTarget = pitch.rest().targetBits();
        if (!(increment >= 0.0f && increment <= kCycleSteps) || !decay.keeps(std::bit_cast<float>(loudnessTarget)))
            return start;
        const float level = narrow(wide(kOutputScale) * wide(loudness.state().position));
        std::int32_t i = start;
        while (i + 1 < frames) {
            if (bitsOf(parameters.get(kAmpTarg)) != loudnessTarget) break;
            phase = narrow(wide(phase) + wide(increment));
            if (phase > kCycleSteps) phase = narrow(wide(phase) - 3141.0);
            store<mode>(
                left, right, i,
                narrow(wide(level) * wide(table[static_cast<std::uint32_t>(static_cast<std::int32_t>(phase))])));
            ++i;
            const float nextPitchTarget = parameters.get(kFrqTarg);
            if (bitsOf(nextPitchTarget) != pitchTarget) {
                pitch.advance(nextPitchTarget);
                break;
            }
        }
        return i;
    };

    // The pitch runs one sample ahead of the rest. Its recurrence is the longest chain of
    // dependent steps in the loop, while the increment, the oscillator and the output hang off
    // it; issued in that order, they would wait behind it and crowd out the next pitch step. A
    // step ahead, they find the position they need already computed. The pitch follower depends
    // on nothing else in the loop, so only the order of its target reads changes.
    pitch.advance(parameters.get(kFrqTarg));
    for (std::int32_t i = 0; i + 1 < frames; ++i) {
        const float position = pitch.state().position;
        pitch.advance(parameters.get(kFrqTarg));
        finishSample(i, position);
        if (pitch.rest().rested() && loudness.rest().rested()) i = restingRun(i + 1) - 1;
    }
    finishSample(frames - 1, pitch.state().position);

    voice.freqPos.store(pitch.state().position, std::memory_order_relaxed);
    voice.freqVel = pitch.state().velocity;
    voice.ampPos.store(loudness.state().position, std::memory_order_relaxed);
    voice.ampVel = loudness.state().velocity;
    voice.phase = phase;
}

// The same with nothing derived beforehand.
template <OutputMode mode, class Parameters>
void renderSamples(Parameters &parameters, VoiceState &voice, const SineTable &table, float sampleRate,
                   const BlockCoefficients &coefficients, const RenderTarget &target) {
    RateDerived rate(sampleRate);
    renderSamples<mode>(parameters, voice, table, rate, coefficients, target);
}

}  // namespace quorvane::voice_detail
