// A render does not depend on how the host cuts it into blocks: the same MIDI performance played
// through the module at four block sizes gives the same samples, bit for bit. Every note falls
// on a frame that no block size lines up with, so each of them lands mid-block in some renders
// and on a block's first frame in others.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/parameters.h"
#include "hosting/block_renderer.h"
#include "hosting/vst2/vst2_instance.h"
#include "hosting/vst2/vst2_instrument.h"
#include "tests/crossbuild/performances.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

std::vector<std::uint32_t> renderInBlocksOf(std::int32_t blockSize) {
    std::string error;
    auto instance = hosting::vst2::Vst2Instance::create(quorvaneModule(), {kPerformanceSampleRate, blockSize}, error);
    if (instance == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    instance->setParameter(kFrqRate, 0.7f);
    instance->setParameter(kFrqOSht, 0.6f);
    instance->setParameter(kAmpDcy, 0.8f);
    instance->resume();

    const host::MidiSequence sequence = blockSizePerformance();
    std::vector<std::uint32_t> samples;
    auto keep = [&samples](const float *const *channels, std::int32_t frames, std::string &) {
        for (std::int32_t i = 0; i < frames; ++i) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(channels[0][i]), std::bit_cast<std::uint32_t>(channels[1][i]));
            samples.push_back(std::bit_cast<std::uint32_t>(channels[0][i]));
        }
        return true;
    };
    host::RenderResult result;
    hosting::vst2::Vst2Instrument hosted(*instance);
    EXPECT_TRUE(host::renderSequence(hosted, sequence, host::renderLength(sequence, kPerformanceSampleRate, 0.0), keep,
                                     result, error))
        << error;
    EXPECT_EQ(result.eventsSent, static_cast<std::int64_t>(sequence.messages.size()));
    EXPECT_GT(result.peak, 0.2f) << "the performance should be heard";
    return samples;
}

TEST(BlockSize, TheSamePerformanceRendersTheSameAtEveryBlockSize) {
    const std::vector<std::uint32_t> reference = renderInBlocksOf(4096);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(6.0 * kPerformanceSampleRate));
    for (std::int32_t blockSize : {1, 64, 512}) {
        const std::vector<std::uint32_t> samples = renderInBlocksOf(blockSize);
        ASSERT_EQ(samples.size(), reference.size()) << "blocks of " << blockSize;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i], reference[i])
                << "blocks of " << blockSize << " part from blocks of 4096 at sample " << i << ": "
                << std::bit_cast<float>(samples[i]) << " against " << std::bit_cast<float>(reference[i]);
        }
    }
}

}  // namespace
}  // namespace quorvane::testing
