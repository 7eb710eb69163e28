// The standalone's audio callback against the plug-in's own render of the same blocks: what the
// callback adds (the block's event list, the piece loop) should be next to nothing.
//
// Both drive the built Quorvane.so loaded as the standalone loads it, with a note held so the
// voice sounds and its loudness does not fade; the callback's body is called with plain buffers
// in place of the sound card's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "hosting/vst2/vst2_instance.h"
#include "hosting/vst2/vst2_module.h"
#include "standalone/block_player.h"

namespace quorvane::bench {
namespace {

constexpr unsigned char kNoteOn[] = {0x90, 69, 100};

struct LoadedQuorvane {
    std::unique_ptr<hosting::vst2::Vst2Module> module;
    std::unique_ptr<hosting::vst2::Vst2Instance> instance;

    LoadedQuorvane(benchmark::State &state, std::int32_t frames) {
        std::string error;
        module = hosting::vst2::Vst2Module::load(hosting::vst2::moduleNextToExecutable("Quorvane"), error);
        if (module != nullptr) instance = hosting::vst2::Vst2Instance::create(*module, {48000.0, frames}, error);
        if (instance == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
        instance->resume();
    }
};

void pluginRender(benchmark::State &state) {
    const auto frames = static_cast<std::int32_t>(state.range(0));
    LoadedQuorvane quorvane(state, frames);
    if (quorvane.instance == nullptr) return;
    vst2::AEffect *effect = quorvane.instance->effect();
    standalone::BlockPlayer starter;
    starter.attach(effect, frames);
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    starter.beginBlock();
    starter.addMidi(0, kNoteOn, 3);
    starter.render(left.data(), right.data(), static_cast<std::uint32_t>(frames));
    float *outputs[2] = {left.data(), right.data()};
    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, outputs, frames);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// `eventEvery`: one note-on every that many blocks (0: none), as a keyboard played fast sends.
void callback(benchmark::State &state) {
    const auto frames = static_cast<std::int32_t>(state.range(0));
    const auto eventEvery = state.range(1);
    LoadedQuorvane quorvane(state, frames);
    if (quorvane.instance == nullptr) return;
    standalone::BlockPlayer player;
    player.attach(quorvane.instance->effect(), frames);
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    player.beginBlock();
    player.addMidi(0, kNoteOn, 3);
    player.render(left.data(), right.data(), static_cast<std::uint32_t>(frames));
    std::int64_t block = 0;
    for (auto _ : state) {
        player.beginBlock();
        if (eventEvery != 0 && ++block % eventEvery == 0)
            player.addMidi(static_cast<std::uint32_t>(frames / 2), kNoteOn, 3);
        player.render(left.data(), right.data(), static_cast<std::uint32_t>(frames));
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

BENCHMARK(pluginRender)->Arg(64)->Arg(256);
BENCHMARK(callback)->Args({64, 0})->Args({256, 0})->Args({64, 1})->Args({256, 1});

}  // namespace
}  // namespace quorvane::bench
