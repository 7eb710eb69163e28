// Hosts that load a project may create and close instances of one module on several threads at
// once. Instances share nothing but the module's own tables (each new one loads its editor's
// bitmaps into the window layer's handle table), which must stand that.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "formats/vst2/vst2.h"
#include "tests/support/hosted_effect.h"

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

}  // namespace
}  // namespace quorvane::testing
