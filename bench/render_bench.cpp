// What one sample costs in the three states a voice spends its life in, each against the floor
// it is judged by. The algorithm asks for one pow per sample while the pitch moves, so a moving
// pitch is measured against a bare loop of pow calls; a settled note against a bare oscillator,
// which is all a voice at rest still has to do; a release tail, long after its loudness fell
// below the normal range, against a settled note.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/playing_voice.h"
#include "engine/sine_table.h"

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

// The least a sounding voice can do per sample, on the voice's own table: one phase step, the
// wrap, one table read, the level, and the sample stored into both channels. The increment and
// the level are those of the settled note below (A4 at velocity 100, 44.1 kHz), hidden from the
// compiler so that it cannot fold them.
void oscillatorFloor(benchmark::State &state) {
    const SineTable table;
    std::vector<float> left(kFrames), right(kFrames);
    volatile float hiddenIncrement = 31.338776f, hiddenLevel = 0.27559054f;
    const float increment = hiddenIncrement, level = hiddenLevel;
    float phase = 0.0f;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < kFrames; ++i) {
            phase = static_cast<float>(static_cast<double>(phase) + static_cast<double>(increment));
            if (phase > 3141.0f) phase = static_cast<float>(static_cast<double>(phase) - 3141.0);
            const float sample = static_cast<float>(
                static_cast<double>(level) *
                static_cast<double>(table[static_cast<std::uint32_t>(static_cast<std::int32_t>(phase))]));
            left[static_cast<std::size_t>(i)] = sample;
            right[static_cast<std::size_t>(i)] = sample;
        }
        benchmark::ClobberMemory();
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
BENCHMARK(oscillatorFloor)->Name("floor/oscillator");
BENCHMARK(renderGlide)->Name("render/glide");
BENCHMARK(renderSettled)->Name("render/settled");
BENCHMARK(renderSilentTail)->Name("render/silent_tail");

}  // namespace
}  // namespace quorvane::bench
