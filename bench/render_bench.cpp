// What one sample costs in the three states a voice spends its life in, each against the floor
// it is judged by. The algorithm asks for one pow per sample while the pitch moves, so a moving
// pitch is measured against a bare loop of pow calls; a settled pitch against the moving one; a
// release tail, long after its loudness fell below the normal range, against a settled note.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/playing_voice.h"

namespace quorvane::bench {
namespace {

constexpr std::int32_t kFrames = PlayingVoice::kBlockFrames;

void reportPerSample(benchmark::State &state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}

// One pow per sample over arguments that change at every sample, in the range a glide covers,
// with nothing else in the loop.
void powFloor(benchmark::State &state) {
    double exponent = 4.0;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < kFrames; ++i) {
            benchmark::DoNotOptimize(std::pow(2.0, exponent));
            exponent -= 1.0e-5;
            benchmark::DoNotOptimize(exponent);
        }
        if (exponent < -4.0) exponent = 4.0;
    }
    reportPerSample(state);
}

void reportMotion(benchmark::State &state, PlayingVoice &voice) {
    const PlayingVoice::Motion motion = voice.measureMotion();
    state.counters["pitch_moving"] = motion.pitch;
    state.counters["loudness_moving"] = motion.loudness;
}

void renderWhile(benchmark::State &state, PlayingVoice &voice) {
    for (auto _ : state) {
        voice.renderBlock();
        benchmark::ClobberMemory();
    }
    reportPerSample(state);
}

// A held note whose pitch spring has no damping: the glide from the start position never comes
// to rest, so every sample of the measurement moves the pitch, while the loudness has settled.
void renderGlide(benchmark::State &state) {
    PlayingVoice voice;
    voice.setParameter(kFrqOSht, 1.0f);
    voice.note(69, 100);
    voice.play(5.0);
    reportMotion(state, voice);
    renderWhile(state, voice);
}

// A held note at the default settings, five seconds in: the pitch has reached its resting
// position and repeats it bit for bit.
void renderSettled(benchmark::State &state) {
    PlayingVoice voice;
    voice.note(69, 100);
    voice.play(5.0);
    reportMotion(state, voice);
    renderWhile(state, voice);
}

// Thirty seconds after the release of that note: the plain algorithm's loudness target would
// long since be a subnormal number that its decay can no longer shrink.
void renderSilentTail(benchmark::State &state) {
    PlayingVoice voice;
    voice.note(69, 100);
    voice.play(5.0);
    voice.note(69, 0);
    voice.play(30.0);
    reportMotion(state, voice);
    voice.renderBlock();
    state.counters["peak"] = voice.lastBlockPeak();
    renderWhile(state, voice);
}

BENCHMARK(powFloor)->Name("floor/pow_per_sample");
BENCHMARK(renderGlide)->Name("render/glide");
BENCHMARK(renderSettled)->Name("render/settled");
BENCHMARK(renderSilentTail)->Name("render/silent_tail");

}  // namespace
}  // namespace quorvane::bench
