// The instrument driven as a host drives it, for benchmarks: MIDI notes through processEvents,
// audio through processReplacing in blocks of a typical host size.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/vst2/synth_effect.h"

namespace quorvane::bench {

class PlayingVoice {
public:
    static constexpr std::int32_t kBlockFrames = 512;

    PlayingVoice();

    SynthEffect &effect() { return effect_; }
    void setParameter(ParameterIndex index, float value) { effect_.setParameter(index, value); }
    // A velocity of 0 releases the note.
    void note(int number, int velocity);
    void renderBlock();
    void play(double seconds);

    // The shares of samples at which the pitch and the loudness positions change, found by
    // rendering a second of single-sample blocks: close to 1 while a follower glides, 0 once it
    // has come to rest.
    struct Motion {
        double pitch;
        double loudness;
    };
    Motion measureMotion();
    // The largest sample magnitude of the last block rendered.
    float lastBlockPeak() const;

private:
    SynthEffect effect_;
    std::vector<float> left_, right_;
};

}  // namespace quorvane::bench
