/*
 * Renders one sine oscillator whose pitch and level each follow a damped spring toward a target.
 * For each sample the frequency spring sets the phase step, and the amplitude spring scales the
 * table value read at that phase. Positions, velocities and phase stay in the struct, so the next
 * block continues from them.
 */
#include "tests/exactness/reference_voice.h"

#include <cmath>
#include <cstddef>

namespace quorvane::testing {
namespace {

double wide(float value) {
    return static_cast<double>(value);
}
// Each call marks one rounding to float; moving or merging one can change the output bits.
float narrow(double value) {
    return static_cast<float>(value);
}

float limitPosition(float position) {
    if (position > 2.0f) return 2.0f;
    // Written negated so that NaN also becomes 0.
    if (!(position >= 0.0f)) return 0.0f;
    return position;
}

}  // namespace

void ReferenceVoice::render(const SineTable &table, float sampleRate, bool held, std::vector<float> &output) {
    // A reference, so the decay below carries over into later blocks.
    float &ampTarg = parameters[kAmpTarg];
    const float frqTarg = parameters[kFrqTarg];
    const double rate = wide(sampleRate);

    const float freqDamp = narrow(std::sqrt(wide(parameters[kFrqOSht])) * 0.005 + 0.995);
    const float ampDamp = narrow(std::sqrt(wide(parameters[kAmpOSht])) * 0.005 + 0.995);
    const float freqSpring = narrow(std::pow(wide(parameters[kFrqRate]), 3.0) * 0.8);
    const float ampSpring = narrow(std::pow(wide(parameters[kAmpRate]), 3.0) * 0.8);
    // Per sample, whatever the rate: kAmpDcy at 1 gives 1 - 0.5^6 = 0.984375.
    const float targetDecay = held ? 1.0f : narrow(1.0 - std::pow(wide(parameters[kAmpDcy]) / 2.0, 6.0));

    for (float &sample : output) {
        ampTarg = narrow(wide(targetDecay) * wide(ampTarg));

        const float freqPull = narrow((wide(frqTarg) - wide(freqPos)) * wide(freqSpring));
        freqVel = narrow(wide(freqDamp) * wide(freqVel));
        freqVel = narrow(wide(freqPull) + wide(freqVel));
        freqPos = limitPosition(narrow(wide(freqPos) + wide(freqVel) / rate));

        // Limited before the pull, unlike freqPos, so the level below uses an unlimited position.
        ampPos = limitPosition(ampPos);
        const float ampPull = narrow((wide(ampTarg) - wide(ampPos)) * wide(ampSpring));
        ampVel = narrow(wide(ampDamp) * wide(ampVel));
        ampVel = narrow(wide(ampPull) + wide(ampVel));
        ampPos = narrow(wide(ampPos) + wide(ampVel) / rate);

        // One cycle is 3141 phase units; freqPos 0.5 gives 440 Hz.
        const float increment = narrow(std::pow(2.0, wide(freqPos) * 8.0 - 4.0) * 440.0 / rate * 3141.0);
        phase = narrow(wide(phase) + wide(increment));
        if (!(phase >= 0.0f)) phase = 0.0f;
        while (phase > 3141.0f) phase = narrow(wide(phase) - 3141.0);

        const float level = narrow(wide(0.35f) * wide(ampPos));
        sample = narrow(wide(level) * wide(table[static_cast<std::size_t>(phase)]));
    }
}

}  // namespace quorvane::testing
