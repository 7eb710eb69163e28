// What a host waits for when it loads the module and when it creates and closes an instance.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "hosting/vst2/vst2_module.h"
#include "interfaces/vst2.h"

namespace quorvane::bench {
namespace {

vst2::intptr VST_CALLBACK answerVersion(vst2::AEffect *, std::int32_t opcode, std::int32_t, vst2::intptr, void *,
                                        float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

std::unique_ptr<hosting::vst2::Vst2Module> loadQuorvane(benchmark::State &state) {
    std::string error;
    auto module = hosting::vst2::Vst2Module::load(hosting::vst2::moduleNextToExecutable("Quorvane"), error);
    if (module == nullptr) state.SkipWithError(error.c_str());
    return module;
}

// The entry point, which builds the sine table, and effClose, which frees it again.
void createAndCloseEffect(benchmark::State &state) {
    const auto module = loadQuorvane(state);
    if (module == nullptr) return;
    for (auto _ : state) {
        vst2::AEffect *record = module->entry()(&answerVersion);
        if (record == nullptr) {
            state.SkipWithError("the entry point gave no plug-in");
            break;
        }
        record->dispatcher(record, vst2::effClose, 0, 0, nullptr, 0.0f);
    }
}

// Nothing else holds the module, so every pass maps it afresh and unmaps it again.
void loadModule(benchmark::State &state) {
    for (auto _ : state) {
        const auto module = loadQuorvane(state);
        if (module == nullptr) break;
        benchmark::DoNotOptimize(module->entry());
    }
}

BENCHMARK(createAndCloseEffect)->Name("lifecycle/create_and_close_effect")->Unit(benchmark::kMicrosecond);
BENCHMARK(loadModule)->Name("lifecycle/load_module")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane::bench
