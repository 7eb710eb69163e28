// The block renderer written out the plain way, as a yardstick for the real one: no fast path
// (the oscillator increment is computed from scratch at every sample) and no change to the
// floating-point environment, so whatever the caller's MXCSR says is what it computes with.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/parameters.h"
#include "engine/sine_table.h"

namespace quorvane::testing {

struct ReferenceVoice {
    std::array<float, kNumParameters> parameters{};
    float freqPos = 1.0f;
    float freqVel = 0.0f;
    float ampPos = 0.0f;
    float ampVel = 0.0f;
    float phase = 0.0f;

    ReferenceVoice() { parameters.fill(kInitialParameterValue); }

    // Renders `output.size()` samples as one block.
    void render(const SineTable &table, float sampleRate, bool held, std::vector<float> &output);
};

}  // namespace quorvane::testing
