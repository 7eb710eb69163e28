// What an instance costs a host that runs many: 256 instances of one plug-in created in one
// process beside one already running, each playing a held note block by block, then closed. Our
// plug-in and a peer, Debian's build of the DPF example synth Nekobi, are measured in the same run.
// The first instance's create time and resident memory, then per instance: the time to create and to close it, the
// resident memory it adds while it plays and what of that its closing leaves behind, and its render time per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "hosting/vst2/vst2_events.h"
#include "hosting/vst2/vst2_module.h"
#include "interfaces/vst2.h"

namespace quorvane::bench {
namespace {

constexpr int kInstances = 256;
constexpr std::int32_t kBlockFrames = 512;
constexpr int kBlocks = 8;
// Every output of a plug-in gets a buffer of its own (the peer has one, we have two).
constexpr int kMaxOutputs = 8;
constexpr char kPeerPath[] = "/usr/lib/vst/Nekobi-vst.so";

vst2::intptr VST_CALLBACK answerHost(vst2::AEffect *, std::int32_t opcode, std::int32_t, vst2::intptr, void *, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Instance {
public:
    explicit Instance(vst2::EntryProc entry) : effect_(entry(&answerHost)) {
        if (effect_ == nullptr) return;
        dispatch(vst2::effOpen);
        dispatch(vst2::effSetSampleRate, 0, nullptr, 44100.0f);
        dispatch(vst2::effSetBlockSize, kBlockFrames);
        dispatch(vst2::effMainsChanged, 1);
    }
    ~Instance() {
        if (effect_ == nullptr) return;
        dispatch(vst2::effMainsChanged, 0);
        dispatch(vst2::effClose);
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    bool usable() const {
        return effect_ != nullptr && effect_->processReplacing && effect_->numInputs == 0 && effect_->numOutputs >= 1 &&
               effect_->numOutputs <= kMaxOutputs;
    }
    void play(vst2::VstEvents *events) { dispatch(vst2::effProcessEvents, 0, events); }
    void render(float **outputs) { effect_->processReplacing(effect_, nullptr, outputs, kBlockFrames); }

private:
    void dispatch(std::int32_t opcode, vst2::intptr value = 0, void *ptr = nullptr, float opt = 0.0f) {
        effect_->dispatcher(effect_, opcode, 0, value, ptr, opt);
    }

    vst2::AEffect *effect_;
};

void manyInstances(benchmark::State &state, const std::string &path) {
    std::string error;
    const auto module = hosting::vst2::Vst2Module::load(path, error);
    if (module == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The first instance pays for what a module sets up once; the other figures are those of the
    // instances after it.
    const double beforeFirst = residentBytes();
    const double privateBeforeFirst = privateBytes();
    const auto firstStart = std::chrono::steady_clock::now();
    const Instance first(module->entry());
    state.counters["first_create_us"] = secondsSince(firstStart) * 1e6;
    state.counters["first_resident_kb"] = (residentBytes() - beforeFirst) / 1024.0;
    state.counters["first_private_kb"] = (privateBytes() - privateBeforeFirst) / 1024.0;
    if (!first.usable()) {
        state.SkipWithError("the plug-in gave no instance with outputs only");
        return;
    }
    hosting::vst2::Vst2EventList note;
    const unsigned char noteOn[] = {0x90, 69, 100};
    note.addMidi(0, noteOn, sizeof noteOn);
    std::vector<float> buffers(kMaxOutputs * kBlockFrames);
    std::array<float *, kMaxOutputs> outputs{};
    for (int i = 0; i < kMaxOutputs; ++i)
        outputs[static_cast<std::size_t>(i)] = &buffers[std::size_t(i) * kBlockFrames];
    std::vector<std::unique_ptr<Instance>> instances;
    instances.reserve(kInstances);

    double create = 0.0, close = 0.0, render = 0.0, added = 0.0, kept = 0.0;
    for (auto _ : state) {
        const double before = residentBytes();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kInstances; ++i) instances.push_back(std::make_unique<Instance>(module->entry()));
        for (const auto &instance : instances) {
            if (!instance->usable()) {
                state.SkipWithError("an instance was not made");
                return;
            }
        }
        create += secondsSince(start);
        for (const auto &instance : instances) instance->play(note.events());
        start = std::chrono::steady_clock::now();
        for (int block = 0; block < kBlocks; ++block)
            for (const auto &instance : instances) instance->render(outputs.data());
        render += secondsSince(start);
        benchmark::DoNotOptimize(buffers.data());
        added += residentBytes() - before;
        start = std::chrono::steady_clock::now();
        instances.clear();
        close += secondsSince(start);
        kept += residentBytes() - before;
    }
    const double rounds = static_cast<double>(state.iterations()) * kInstances;
    state.counters["create_us"] = create / rounds * 1e6;
    state.counters["close_us"] = close / rounds * 1e6;
    state.counters["render_ns_per_frame"] = render / (rounds * kBlocks * kBlockFrames) * 1e9;
    state.counters["resident_kb"] = added / rounds / 1024.0;
    state.counters["kept_after_close_kb"] = kept / rounds / 1024.0;
}

void quorvaneInstances(benchmark::State &state) {
    manyInstances(state, hosting::vst2::moduleNextToExecutable("Quorvane"));
}
void peerInstances(benchmark::State &state) {
    manyInstances(state, kPeerPath);
}

BENCHMARK(quorvaneInstances)->Name("instances/quorvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(peerInstances)->Name("instances/nekobi")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvane::bench
