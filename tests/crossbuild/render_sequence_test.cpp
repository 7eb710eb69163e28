// The three builds of the module produce the same samples, bit for bit. Every audio value is a
// 32-bit float computed in double precision and rounded once, and the standard library's sqrt and
// pow agree across these toolchains, so any difference here is a fault of the build (contraction,
// x87 arithmetic, a changed order of operations).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/parameters.h"
#include "hosting/vst2/vst2_module.h"
#include "tests/support/crossbuild_performance.h"
#include "tests/support/host_path.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

std::vector<float> renderSequence() {
    HostedEffect effect;
    effect.dispatch(vst2::effMainsChanged, 0, 1);
    std::vector<float> samples;
    for (const PerformanceStep &step : crossBuildPerformance()) {
        if (step.sampleRate > 0.0f) effect.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, step.sampleRate);
        for (const auto &[index, value] : step.settings) effect.setParameter(index, value);
        if (!step.midi.empty()) effect.sendMidi(step.midi);
        const std::vector<float> block = effect.render(step.frames);
        samples.insert(samples.end(), block.begin(), block.end());
    }
    return samples;
}

TEST(CrossBuild, RendersTheSameSamplesAsTheLinuxBuild) {
    const std::vector<float> samples = renderSequence();
#if !defined(_WIN32)
    const auto written = std::filesystem::path(hosting::vst2::moduleNextToExecutable("Quorvane"))
                             .replace_filename("crossbuild-render.f32");
    std::ofstream out(written, std::ios::binary);
    out.write(reinterpret_cast<const char *>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
    ASSERT_TRUE(out.good()) << "cannot write " << written.string();
#endif
    const char *reference = std::getenv("QUORVANE_REFERENCE_RENDER");
    if (reference == nullptr || *reference == '\0') {
        GTEST_SKIP() << "set QUORVANE_REFERENCE_RENDER to the Linux build's crossbuild-render.f32 to compare";
    }
    std::ifstream in(hostPath(reference), std::ios::binary);
    ASSERT_TRUE(in.good()) << "cannot read the reference render " << reference;
    std::vector<float> expected(samples.size() + 1);
    in.read(reinterpret_cast<char *>(expected.data()), static_cast<std::streamsize>(expected.size() * sizeof(float)));
    expected.resize(static_cast<std::size_t>(in.gcount()) / sizeof(float));
    ASSERT_EQ(expected.size(), samples.size()) << "the renders differ in length";
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::uint32_t ours = 0, theirs = 0;
        std::memcpy(&ours, &samples[i], sizeof ours);
        std::memcpy(&theirs, &expected[i], sizeof theirs);
        ASSERT_EQ(ours, theirs) << "the renders part at sample " << i << ": " << samples[i] << " here, " << expected[i]
                                << " in the reference";
    }
}

}  // namespace
}  // namespace quorvane::testing
