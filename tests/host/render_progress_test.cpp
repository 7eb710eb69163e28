/*
 * Pins down the exact wording a render shows its user: durations, the refusal of a render that is
 * too long, the progress line, and silence when the render is quick. The text functions are called
 * directly with numbers, while the last case drives the progress object against a temporary file.
 */
#include "host/render_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvane::host {
namespace {

TEST(RenderProgress, DescribesDurationsInTheUnitsAPersonReads) {
    // Rounding comes before the choice of unit: 59.97 would print as 60.0 s, so it becomes 1 min 0
    // s, and 3599.6 becomes 1 h 0 min.
    const struct {
        double seconds;
        const char *text;
    } cases[] = {
        {0.0, "0.0 s"},
        {1.5, "1.5 s"},
        {59.94, "59.9 s"},
        {59.97, "1 min 0 s"},
        {725.0, "12 min 5 s"},
        {3599.6, "1 h 0 min"},
        {15600.0, "4 h 20 min"},
        {86400.0, "1 day 0 h"},
        // One delta of 0x0FFFFFFF pulses at 480 per quarter note and 120 beats per minute.
        {279620.27, "3 days 6 h"},
        {1.0e12, "3.17e+04 years"},
        {std::numeric_limits<double>::infinity(), "forever"},
        {std::nan(""), "an unknown time"},
    };
    for (const auto &test : cases) EXPECT_EQ(describeDuration(test.seconds), test.text) << test.seconds;
}

TEST(RenderProgress, RefusalStatesTheLengthTheRenderWouldHaveHad) {
    EXPECT_EQ(tooLongMessage(279622.27, 3600.0),
              "the render would last 3 days 6 h (279622.3 s), longer than --max-seconds allows (3600 s)");
    EXPECT_EQ(tooLongMessage(3.0, 2.5), "the render would last 3.0 s, longer than --max-seconds allows (2.5 s)");
    EXPECT_EQ(tooLongMessage(std::numeric_limits<double>::infinity(), 0.5),
              "the render would last forever, longer than --max-seconds allows (0.5 s)");
}

TEST(RenderProgress, ShowsPercentSecondsAndSpeed) {
    EXPECT_EQ(progressText(0, 441000, 44100.0, 1.0), "rendering 0%: 0.0 s of 10.0 s, 0.0x real time");
    // 185220 frames at 44100 Hz are 4.2 s of sound, and 4.2 / 1.25 s of work is 3.36, shown as
    // 3.4x.
    EXPECT_EQ(progressText(185220, 441000, 44100.0, 1.25), "rendering 42%: 4.2 s of 10.0 s, 3.4x real time");
    // Only a finished render reads 100%.
    EXPECT_EQ(progressText(440999, 441000, 44100.0, 0.01), "rendering 99%: 10.0 s of 10.0 s, 1000x real time");
    // With nothing to render the work counts as done, and neither zero may be divided by.
    EXPECT_EQ(progressText(0, 0, 44100.0, 0.0), "rendering 100%: 0.0 s of 0.0 s, 0.0x real time");
}

TEST(RenderProgress, AQuickRenderShowsNothing) {
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        // The inner scope destroys the object before the file position is read, so output from its
        // destructor would count too.
        RenderProgress progress(out, 44100 * 60, 44100.0);
        for (int block = 0; block < 44100 * 60 / 512; ++block) progress.advance(512);
    }
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}

}  // namespace
}  // namespace quorvane::host
