// The render call's floating-point environment, seen from the host: the built module is loaded
// and driven through its record, and the SSE control register is read around each call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/parameters.h"
#include "host/plugin_module.h"
#include "plugin/vst2.h"
#include "tests/performance/mxcsr.h"

namespace quorvane::testing {
namespace {

constexpr std::int32_t kBlockFrames = 512;
constexpr int kBlocksPerSecond = 44100 / kBlockFrames;

vst2::intptr VST_CALLBACK answerVersion(vst2::AEffect *, std::int32_t opcode, std::int32_t, vst2::intptr, void *,
                                        float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

// One instance of the module's plug-in, created and closed as a host does.
class LoadedEffect {
public:
    LoadedEffect() {
        std::string error;
        module_ = host::PluginModule::load(host::moduleNextToExecutable("Quorvane"), error);
        if (module_ == nullptr) {
            ADD_FAILURE() << error;
            return;
        }
        record_ = module_->entry()(&answerVersion);
        if (record_ == nullptr) ADD_FAILURE() << "the module's entry point gave no plug-in";
    }
    ~LoadedEffect() {
        if (record_ != nullptr) record_->dispatcher(record_, vst2::effClose, 0, 0, nullptr, 0.0f);
    }
    LoadedEffect(const LoadedEffect &) = delete;
    LoadedEffect &operator=(const LoadedEffect &) = delete;

    vst2::AEffect *record() const { return record_; }

    void sendNote(int note, int velocity) const {
        vst2::VstMidiEvent event{};
        event.type = vst2::kVstMidiType;
        event.byteSize = sizeof event;
        event.midiData[0] = 0x90;
        event.midiData[1] = static_cast<unsigned char>(note);
        event.midiData[2] = static_cast<unsigned char>(velocity);
        vst2::VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<vst2::VstEvent *>(&event);
        record_->dispatcher(record_, vst2::effProcessEvents, 0, 0, &events, 0.0f);
    }

private:
    std::unique_ptr<host::PluginModule> module_;
    vst2::AEffect *record_ = nullptr;
};

using RenderCall = void(VST_CALLBACK *)(vst2::AEffect *, float **, float **, std::int32_t);

// The register is read as close around the call as can be: any arithmetic of the test's own in
// between could raise a status flag and spoil the comparison.
struct ControlAround {
    unsigned before;
    unsigned after;
};

[[gnu::noinline]] ControlAround callUnder(unsigned state, RenderCall call, vst2::AEffect *record, float **outputs,
                                          std::int32_t frames) {
    MxcsrScope host(state);
    ControlAround around{};
    around.before = _mm_getcsr();
    call(record, nullptr, outputs, frames);
    around.after = _mm_getcsr();
    return around;
}

struct HostState {
    const char *name;
    unsigned mxcsr;
};

void PrintTo(const HostState &state, std::ostream *out) {
    *out << state.name;
}

class HostControlState : public ::testing::TestWithParam<HostState> {};

TEST_P(HostControlState, ComesBackFromEveryRenderCallAsTheHostLeftIt) {
    LoadedEffect effect;
    vst2::AEffect *record = effect.record();
    ASSERT_NE(record, nullptr);
    // The fastest target decay: the loudness reaches the subnormal range within the first
    // second after the release.
    record->setParameter(record, kAmpDcy, 1.0f);

    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float *outputs[] = {left.data(), right.data()};
    const unsigned state = GetParam().mxcsr;
    auto expectRestored = [&](RenderCall call, std::int32_t frames, int block) {
        const ControlAround around = callUnder(state, call, record, outputs, frames);
        EXPECT_EQ(around.before, state);
        EXPECT_EQ(around.after, around.before) << "after block " << block << " of " << frames << " frames";
    };

    effect.sendNote(69, 127);
    for (int block = 0; block < 3 * kBlocksPerSecond; ++block) {
        if (block == kBlocksPerSecond / 4) effect.sendNote(69, 0);
        expectRestored(block % 2 == 0 ? record->processReplacing : record->process, kBlockFrames, block);
        if (HasFailure()) return;
    }
    expectRestored(record->processReplacing, 0, -1);
    expectRestored(record->process, -1, -1);
}

const HostState kHostStates[] = {
    {"PowerOnDefault", kDefaultMxcsr},
    {"FlushingAlreadyOn", kDefaultMxcsr | kFlushToZero | kDenormalsAreZero},
    {"FlushToZeroOnly", kDefaultMxcsr | kFlushToZero},
    {"DenormalsAreZeroOnly", kDefaultMxcsr | kDenormalsAreZero},
    {"RoundTowardZero", kDefaultMxcsr | 0x6000},
    {"RoundDown", kDefaultMxcsr | 0x2000},
    {"RoundUp", kDefaultMxcsr | 0x4000},
    {"StatusFlagsAlreadyRaised", kDefaultMxcsr | 0x003F},
    {"DenormalOperandUnmasked", kDefaultMxcsr & ~0x0100u},
};

INSTANTIATE_TEST_SUITE_P(States, HostControlState, ::testing::ValuesIn(kHostStates),
                         [](const auto &info) { return std::string(info.param.name); });

// What the flush is for: no value the host can see from a release tail is ever subnormal.
TEST(ReleaseTail, LeavesNothingSubnormalInTheOutputOrTheLoudnessTarget) {
    LoadedEffect effect;
    vst2::AEffect *record = effect.record();
    ASSERT_NE(record, nullptr);
    MxcsrScope host(kDefaultMxcsr);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float *outputs[] = {left.data(), right.data()};
    auto isSubnormal = [](float value) { return std::fpclassify(value) == FP_SUBNORMAL; };

    effect.sendNote(69, 100);
    for (int block = 0; block < 40 * kBlocksPerSecond; ++block) {
        if (block == kBlocksPerSecond) effect.sendNote(69, 0);
        record->processReplacing(record, nullptr, outputs, kBlockFrames);
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_FALSE(isSubnormal(left[i]) || isSubnormal(right[i])) << "block " << block << " sample " << i;
        }
        ASSERT_FALSE(isSubnormal(record->getParameter(record, kAmpTarg))) << "block " << block;
    }
}

}  // namespace
}  // namespace quorvane::testing
