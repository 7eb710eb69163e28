// Quorvane.vst3 renders the same samples as the VST 2 module, bit for bit, in every build: the
// same notes, values and rate give the same output, a note or a parameter change at an offset
// sounds where a VST 2 block boundary at that frame would put it, and the output does not depend
// on how the host cuts its blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/parameter_table.h"
#include "tests/support/crossbuild_performance.h"
#include "tests/support/hosted_effect.h"
#include "tests/vst3/vst3_fixture.h"

namespace quorvane::testing {
namespace {

// The cross-build performance, its release by controller 126 made a note-on at velocity 0, which
// reaches a VST 3 plug-in as a note-off.
std::vector<PerformanceStep> performance() {
    std::vector<PerformanceStep> steps = crossBuildPerformance();
    steps[8].midi = {{0x9F, 127, 0}};
    return steps;
}

constexpr std::int32_t kLongestStep = 65536;

std::vector<float> renderVst2(const std::vector<PerformanceStep> &steps) {
    HostedEffect effect;
    effect.dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<float> samples;
    for (const PerformanceStep &step : steps) {
        if (step.sampleRate > 0.0f) effect.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, step.sampleRate);
        for (const auto &[index, value] : step.settings) effect.setParameter(index, value);
        if (!step.midi.empty()) effect.sendMidi(step.midi);
        const std::vector<float> block = effect.render(step.frames);
        samples.insert(samples.end(), block.begin(), block.end());
    }
    return samples;
}

// Each step's notes and values at the start of its first block, the step cut into blocks of at
// most `blockSize`.
std::vector<float> renderThroughVst3(const std::vector<PerformanceStep> &steps, std::int32_t blockSize) {
    auto instance = makeVst3Instance(44100.0, blockSize);
    std::vector<float> samples;
    for (const PerformanceStep &step : steps) {
        if (step.sampleRate > 0.0) instance->setSampleRate(step.sampleRate);
        for (const auto &[index, value] : step.settings)
            instance->queueParameter(index, 0, instance->controller()->plainParamToNormalized(index, value));
        for (const auto &message : step.midi) instance->queueMidi(0, message.data(), message.size());
        const std::vector<float> block = renderVst3(*instance, step.frames);
        samples.insert(samples.end(), block.begin(), block.end());
    }
    return samples;
}

std::size_t firstDifference(const std::vector<float> &a, const std::vector<float> &b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

TEST(Vst3Render, SameSamplesAsVst2) {
    const auto vst2 = renderVst2(performance());
    const auto vst3 = renderThroughVst3(performance(), kLongestStep);
    ASSERT_EQ(vst3.size(), vst2.size());
    EXPECT_EQ(firstDifference(vst3, vst2), vst2.size()) << "first differing frame";
}

TEST(Vst3Render, AnyBlockPartitionGivesTheSameOutput) {
    const auto whole = renderThroughVst3(performance(), kLongestStep);
    for (std::int32_t blockSize : {1000, 64, 333}) {
        const auto cut = renderThroughVst3(performance(), blockSize);
        EXPECT_EQ(firstDifference(cut, whole), whole.size()) << "blocks of " << blockSize;
    }
}

// A note and a value change inside one VST 3 block, against VST 2 blocks cut at their frames.
TEST(Vst3Render, EventsActAtTheirOffsets) {
    const std::vector<PerformanceStep> cut = {
        {300, {{0x90, 60, 100}}, {}},
        {700, {}, {{kFrqRate, 0.9f}}},
        {523, {{0x90, 72, 40}}, {{kAmpOSht, 0.8f}}},
        {1000, {{0x80, 72, 0}}, {}},
    };
    const auto vst2 = renderVst2(cut);

    auto instance = makeVst3Instance(44100.0, 4096);
    const unsigned char on[3] = {0x90, 60, 100}, second[3] = {0x90, 72, 40}, off[3] = {0x80, 72, 0};
    instance->queueMidi(0, on, 3);
    instance->queueParameter(kFrqRate, 300, 0.9);
    instance->queueMidi(1000, second, 3);
    instance->queueParameter(kAmpOSht, 1000, instance->controller()->plainParamToNormalized(kAmpOSht, 0.8f));
    instance->queueMidi(1523, off, 3);
    const auto vst3 = renderVst3(*instance, 2523);
    ASSERT_EQ(vst3.size(), vst2.size());
    EXPECT_EQ(firstDifference(vst3, vst2), vst2.size());
}

}  // namespace
}  // namespace quorvane::testing
