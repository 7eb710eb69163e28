// Hosts that load a project may create and close instances of one module on several threads at
// once. Instances share nothing but the module's own tables: the sine table, and the artwork,
// which each new one loads into the window layer's handle table as bitmaps of its own over one
// decoded copy of their pixels. All of that must stand being made and used from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "formats/vst2/synth_effect.h"
#include "interfaces/vst2.h"
#include "tests/support/hosted_effect.h"
#include "window/native/diagnostics.h"

namespace quorvane::testing {
namespace {

vst2::intptr VST_CALLBACK quietHost(vst2::AEffect *, std::int32_t opcode, std::int32_t, vst2::intptr, void *, float) {
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

TEST(ThreadStress, InstancesComeAndGoOnTwoThreadsAtOnce) {
    const vst2::EntryProc entry = quorvaneModule().entry();
    std::atomic<int> created{0};
    auto work = [&] {
        std::vector<float> left(64), right(64);
        float *outputs[] = {left.data(), right.data()};
        for (int i = 0; i < 20; ++i) {
            vst2::AEffect *effect = entry(&quietHost);
            if (effect == nullptr) continue;
            effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
            effect->processReplacing(effect, nullptr, outputs, 64);
            effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
            ++created;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(created.load(), 40);
}

// Hundreds alive at once, made inside the test program so that the handle census it reads is the
// one their bitmaps are counted in: each handle comes back when its instance closes.
TEST(ThreadStress, HundredsOfInstancesAliveOnTwoThreadsGiveBackEveryHandle) {
    constexpr int kPerThread = 150;
    const std::size_t liveBefore = win32::liveHandleCount(), failedBefore = win32::failedReleaseCount();
    std::atomic<int> rendered{0};
    auto work = [&] {
        std::vector<float> left(64), right(64);
        float *outputs[] = {left.data(), right.data()};
        std::vector<vst2::AEffect *> effects;
        for (int i = 0; i < kPerThread; ++i) {
            vst2::AEffect *effect = (new SynthEffect(&quietHost))->getAeffect();
            effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
            effects.push_back(effect);
        }
        for (vst2::AEffect *effect : effects) {
            effect->processReplacing(effect, nullptr, outputs, 64);
            rendered += left == right;
        }
        for (vst2::AEffect *effect : effects) effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(rendered.load(), 2 * kPerThread);
    EXPECT_EQ(win32::liveHandleCount(), liveBefore);
    EXPECT_EQ(win32::failedReleaseCount(), failedBefore);
}

}  // namespace
}  // namespace quorvane::testing
