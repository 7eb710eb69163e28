// The one voice: what it remembers between blocks, and the routine that renders a block.
//
// A pitch follower and a loudness follower, each a damped spring, chase the targets in the
// parameter block sample by sample; a table-lookup sine runs at the pitch reached. Every stored
// value is a 32-bit float computed in double precision from its 32-bit operands and rounded once,
// so the samples are the same on every build.
//
// Threads: the audio thread renders and owns the state. The editor reads `freqPos` and `ampPos`
// from the user-interface thread to draw them, so those two are relaxed atomics; the renderer
// works on local copies and publishes them at the end of each block.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/parameters.h"
#include "engine/rounding_shortcuts.h"
#include "engine/sine_table.h"

namespace quorvane {

struct VoiceState {
    static constexpr std::int32_t kNoNote = -1;

    std::int32_t currentNote = kNoNote;  // audio thread only
    std::atomic<float> freqPos{1.0f};
    float freqVel = 0.0f;
    std::atomic<float> ampPos{0.0f};
    float ampVel = 0.0f;
    float phase = 0.0f;
};

// Values derived from the shaping parameters, once per block.
struct BlockCoefficients {
    float freqDamp;
    float ampDamp;
    float freqSpring;
    float ampSpring;
    float targetDecay;
};

BlockCoefficients computeBlockCoefficients(const ParameterBlock &parameters, bool voiceHeld);

// What a render derives from the sample rate, and the last pitch increment it evaluated, which
// a settled pitch reuses from block to block as it does from sample to sample.
struct RateDerived {
    static constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};

    explicit RateDerived(float rate) : sampleRate(rate), perSample(static_cast<double>(rate)), increment(rate) {}

    float sampleRate;
    RateDivision perSample;
    PitchIncrement increment;
    // The bits of the position the increment was last evaluated at, or kNoPosition.
    std::uint64_t lastPosition = kNoPosition;
    float lastIncrement = 0.0f;
};

// What the render call derives from values that seldom change, kept from one call to the next
// and derived again only when a value it comes from changes, compared bit for bit: each block
// coefficient from its own parameter (and the target decay from whether the voice is held), the
// divisions and the increment from the sample rate. The samples are the same with or without
// it; a host that renders a frame or a few per call is then spared two sqrt and three pow calls
// and two divisions at every call. Audio thread only.
class RenderCache {
public:
    const BlockCoefficients &coefficients(const ParameterBlock &parameters, bool voiceHeld);
    RateDerived &rate(float sampleRate);

private:
    // The bits of the value a coefficient was derived from, or kNotYet.
    static constexpr std::uint64_t kNotYet = ~std::uint64_t{0};

    BlockCoefficients coefficients_{};
    float freeDecay_ = 1.0f;  // the target decay while nothing holds the voice
    std::uint64_t freqDampFrom_ = kNotYet, ampDampFrom_ = kNotYet;
    std::uint64_t freqSpringFrom_ = kNotYet, ampSpringFrom_ = kNotYet, decayFrom_ = kNotYet;
    RateDerived rate_{44100.0f};
};

enum class OutputMode { Replace, Accumulate };

struct RenderTarget {
    float *left;
    float *right;
    std::int32_t frames;
    OutputMode mode;
};

// Renders one block. `padHeld` is the editor's pad flag; a held note (`currentNote`) holds the
// voice too. A frame count of 0 or less changes nothing.
void renderBlock(ParameterBlock &parameters, VoiceState &voice, const SineTable &table, float sampleRate, bool padHeld,
                 const RenderTarget &target);
// The same, keeping what it derives in `cache` for the voice's next block.
void renderBlock(ParameterBlock &parameters, VoiceState &voice, const SineTable &table, float sampleRate, bool padHeld,
                 const RenderTarget &target, RenderCache &cache);

// The sample rates the voice can be rendered at. Far below them the springs' steps and the
// oscillator's increment grow without bound (toward infinity below 1 Hz), and below a few hundred
// hertz the phase can pass 2^24, where a float can no longer be wrapped by exact subtractions of
// one cycle. Above them no host means a sample rate.
inline constexpr float kLowestVoiceSampleRate = 1000.0f;
inline constexpr float kHighestVoiceSampleRate = 1.0e7f;

// The oscillator's step through the table for one sample at pitch position `freqPos`.
float phaseIncrement(float freqPos, float sampleRate);

}  // namespace quorvane
