// What one render call costs at the block sizes hosts use, from one frame (a host that renders
// sample by sample around its automation) to 4096 (an offline bounce). Our VST 2 module and a
// peer, Debian's build of the DPF example synth Nekobi, play the same held note in the same run;
// at the smallest blocks what is measured is each plug-in's fixed cost per call.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosting/vst2/vst2_events.h"
#include "hosting/vst2/vst2_module.h"
#include "interfaces/vst2.h"

namespace quorvane::bench {
namespace {

constexpr std::int32_t kLargestBlock = 4096;
constexpr int kMaxOutputs = 8;
constexpr char kPeerPath[] = "/usr/lib/vst/Nekobi-vst.so";

vst2::intptr VST_CALLBACK answerHost(vst2::AEffect *, std::int32_t opcode, std::int32_t, vst2::intptr, void *, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

void renderCalls(benchmark::State &state, const std::string &path) {
    const auto frames = static_cast<std::int32_t>(state.range(0));
    std::string error;
    const auto module = hosting::vst2::Vst2Module::load(path, error);
    if (module == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    vst2::AEffect *effect = module->entry()(&answerHost);
    if (effect == nullptr || effect->processReplacing == nullptr || effect->numOutputs < 1 ||
        effect->numOutputs > kMaxOutputs) {
        state.SkipWithError("the plug-in gave no instance with outputs to render into");
        return;
    }
    auto dispatch = [effect](std::int32_t opcode, vst2::intptr value = 0, void *ptr = nullptr, float opt = 0.0f) {
        effect->dispatcher(effect, opcode, 0, value, ptr, opt);
    };
    dispatch(vst2::effOpen);
    dispatch(vst2::effSetSampleRate, 0, nullptr, 44100.0f);
    dispatch(vst2::effSetBlockSize, kLargestBlock);
    dispatch(vst2::effMainsChanged, 1);

    std::vector<float> buffers(std::size_t{kMaxOutputs} * kLargestBlock);
    std::array<float *, kMaxOutputs> outputs{};
    for (std::size_t i = 0; i < outputs.size(); ++i) outputs[i] = &buffers[i * kLargestBlock];
    hosting::vst2::Vst2EventList note;
    const unsigned char noteOn[] = {0x90, 69, 100};
    note.addMidi(0, noteOn, sizeof noteOn);
    dispatch(vst2::effProcessEvents, 0, note.events());
    // A second of the note first, so that every size measures the same held note.
    for (int block = 0; block < 44100 / 512; ++block) effect->processReplacing(effect, nullptr, outputs.data(), 512);

    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, outputs.data(), frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
    dispatch(vst2::effMainsChanged, 0);
    dispatch(vst2::effClose);
}

void quorvaneCalls(benchmark::State &state) {
    renderCalls(state, hosting::vst2::moduleNextToExecutable("Quorvane"));
}
void peerCalls(benchmark::State &state) {
    renderCalls(state, kPeerPath);
}

BENCHMARK(quorvaneCalls)->Name("block/quorvane")->Arg(1)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(peerCalls)->Name("block/nekobi")->Arg(1)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace
}  // namespace quorvane::bench
