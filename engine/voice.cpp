/*
 * Derives a block's coefficients, then passes them with the voice's state to the sample loop. A
 * shaping change made mid-block is heard from the next block on, while the loop reads both targets
 * at every sample.
 */
#include "engine/voice.h"

#include <cmath>

#include "engine/float_environment.h"
#include "engine/voice_renderer.h"

namespace quorvane {

using voice_detail::narrow;
using voice_detail::wide;

// Uses the same functor as the renderer's increment cache, so both give the same step.
float phaseIncrement(float freqPos, float sampleRate) {
    return PitchIncrement(sampleRate)(freqPos);
}

BlockCoefficients computeBlockCoefficients(const ParameterBlock &parameters, bool voiceHeld) {
    BlockCoefficients coefficients{};
    // A setting of 0.25 gives 0.5 * 0.005 + 0.995 = 0.9975; 1 gives no damping.
    coefficients.freqDamp = narrow(std::sqrt(wide(parameters.get(kFrqOSht))) * 0.005 + 0.995);
    coefficients.ampDamp = narrow(std::sqrt(wide(parameters.get(kAmpOSht))) * 0.005 + 0.995);
    coefficients.freqSpring = narrow(std::pow(wide(parameters.get(kFrqRate)), 3.0) * 0.8);
    coefficients.ampSpring = narrow(std::pow(wide(parameters.get(kAmpRate)), 3.0) * 0.8);
    // Exactly 1 leaves the target unwritten while held; released, a setting of 1 gives 1 - 0.5^6 =
    // 0.984375 per sample.
    coefficients.targetDecay = voiceHeld ? 1.0f : narrow(1.0 - std::pow(wide(parameters.get(kAmpDcy)) / 2.0, 6.0));
    return coefficients;
}

void renderBlock(ParameterBlock &parameters, VoiceState &voice, const SineTable &table, float sampleRate, bool padHeld,
                 const RenderTarget &target) {
    // The loop finishes sample `frames - 1` unconditionally, so zero frames would index -1.
    if (target.frames <= 0 || target.left == nullptr || target.right == nullptr) return;
    const FlushDenormalsScope flushDenormals;
    const bool voiceHeld = padHeld || voice.currentNote != VoiceState::kNoNote;
    const BlockCoefficients coefficients = computeBlockCoefficients(parameters, voiceHeld);
    if (target.mode == OutputMode::Replace) {
        voice_detail::renderSamples<OutputMode::Replace>(parameters, voice, table, sampleRate, coefficients, target);
    } else {
        voice_detail::renderSamples<OutputMode::Accumulate>(parameters, voice, table, sampleRate, coefficients, target);
    }
}

}  // namespace quorvane
