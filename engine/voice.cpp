/*
 * Renders a block of the voice in two stages: coefficients are first derived from the parameters
 * and the sample rate, then handed to the sample loop, renderSamples. A RenderCache carries the
 * derived values from call to call, and the overload without one starts from an empty cache, with
 * the same samples as result. The cache belongs to one thread, since its methods update it without
 * locking.
 */
#include "engine/voice.h"

#include <cmath>

#include "engine/float_environment.h"
#include "engine/voice_renderer.h"

namespace quorvane {

using voice_detail::narrow;
using voice_detail::wide;

float phaseIncrement(float freqPos, float sampleRate) {
    return PitchIncrement(sampleRate)(freqPos);
}

namespace {

// Maps 0 to 0.995 and 1 to 1.0, so a larger setting damps less; 0.5 gives about 0.99854.
float dampOf(float overshoot) {
    return narrow(std::sqrt(wide(overshoot)) * 0.005 + 0.995);
}
float springOf(float rate) {
    return narrow(std::pow(wide(rate), 3.0) * 0.8);
}
// A setting of 0 gives exactly 1, no decay; 1 gives 1 - 1/64 = 0.984375.
float decayOf(float setting) {
    return narrow(1.0 - std::pow(wide(setting) / 2.0, 6.0));
}

// Derives `coefficient` from `value` unless it was derived from the same bits last time.
template <class Derive>
void follow(std::uint64_t &from, float value, float &coefficient, Derive derive) {
    // Comparing bits lets an unchanged not-a-number count as unchanged, which a float comparison
    // never would.
    const std::uint64_t bits = voice_detail::bitsOf(value);
    if (bits == from) return;
    from = bits;
    coefficient = derive(value);
}

}  // namespace

BlockCoefficients computeBlockCoefficients(const ParameterBlock &parameters, bool voiceHeld) {
    BlockCoefficients coefficients{};
    coefficients.freqDamp = dampOf(parameters.get(kFrqOSht));
    coefficients.ampDamp = dampOf(parameters.get(kAmpOSht));
    coefficients.freqSpring = springOf(parameters.get(kFrqRate));
    coefficients.ampSpring = springOf(parameters.get(kAmpRate));
    coefficients.targetDecay = voiceHeld ? 1.0f : decayOf(parameters.get(kAmpDcy));
    return coefficients;
}

const BlockCoefficients &RenderCache::coefficients(const ParameterBlock &parameters, bool voiceHeld) {
    follow(freqDampFrom_, parameters.get(kFrqOSht), coefficients_.freqDamp, dampOf);
    follow(ampDampFrom_, parameters.get(kAmpOSht), coefficients_.ampDamp, dampOf);
    follow(freqSpringFrom_, parameters.get(kFrqRate), coefficients_.freqSpring, springOf);
    follow(ampSpringFrom_, parameters.get(kAmpRate), coefficients_.ampSpring, springOf);
    // A held voice does not decay, whatever the setting, so the setting is read only when free.
    if (!voiceHeld) follow(decayFrom_, parameters.get(kAmpDcy), freeDecay_, decayOf);
    // The free decay is kept in its own field because a held block puts 1 here; on release
    // `follow` may skip an unchanged setting, and the decay must still be there.
    coefficients_.targetDecay = voiceHeld ? 1.0f : freeDecay_;
    return coefficients_;
}

RateDerived &RenderCache::rate(float sampleRate) {
    // Replacing the whole object also forgets the last increment, which was valid only at the old
    // rate.
    if (voice_detail::bitsOf(sampleRate) != voice_detail::bitsOf(rate_.sampleRate)) rate_ = RateDerived(sampleRate);
    return rate_;
}

void renderBlock(ParameterBlock &parameters, VoiceState &voice, const SineTable &table, float sampleRate, bool padHeld,
                 const RenderTarget &target) {
    RenderCache cache;
    renderBlock(parameters, voice, table, sampleRate, padHeld, target, cache);
}

void renderBlock(ParameterBlock &parameters, VoiceState &voice, const SineTable &table, float sampleRate, bool padHeld,
                 const RenderTarget &target, RenderCache &cache) {
    if (target.frames <= 0 || target.left == nullptr || target.right == nullptr) return;
    // Set before the coefficients are derived, so that their sqrt and pow run in the fixed
    // floating-point state too.
    const FlushDenormalsScope flushDenormals;
    const bool voiceHeld = padHeld || voice.currentNote != VoiceState::kNoNote;
    const BlockCoefficients &coefficients = cache.coefficients(parameters, voiceHeld);
    RateDerived &rate = cache.rate(sampleRate);
    // The mode is a template argument, chosen once per block.
    if (target.mode == OutputMode::Replace) {
        voice_detail::renderSamples<OutputMode::Replace>(parameters, voice, table, rate, coefficients, target);
    } else {
        voice_detail::renderSamples<OutputMode::Accumulate>(parameters, voice, table, rate, coefficients, target);
    }
}

}  // namespace quorvane
