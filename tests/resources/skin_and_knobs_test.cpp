// The skin and the knob strips: the places the editor relies on, and frames that sit on the skin
// without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "resources/artwork_layout.h"
#include "tests/resources/artwork_reader.h"

namespace quorvane::testing {
namespace {

using namespace quorvane::resources;

constexpr double kPi = 3.141592653589793;

class SkinAndKnobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        skin_ = new auto(decodeArtwork(kSkinBitmap));
        resting_ = new auto(decodeArtwork(kKnobStripBitmap));
        active_ = new auto(decodeArtwork(kKnobStripActiveBitmap));
    }
    static void TearDownTestSuite() {
        delete skin_;
        delete resting_;
        delete active_;
    }
    void SetUp() override { ASSERT_TRUE(*skin_ && *resting_ && *active_); }

    static const DecodedBitmap &skin() { return **skin_; }
    static const DecodedBitmap &resting() { return **resting_; }
    static const DecodedBitmap &active() { return **active_; }

    // Pixel (x, y) of knob frame `frame`.
    static std::uint32_t framePixel(const DecodedBitmap &strip, int frame, int x, int y) {
        return strip.at(frame * kKnobSize + x, y);
    }

private:
    static inline std::optional<DecodedBitmap> *skin_ = nullptr;
    static inline std::optional<DecodedBitmap> *resting_ = nullptr;
    static inline std::optional<DecodedBitmap> *active_ = nullptr;
};

// Distance from the centre of a 17 × 17 frame to the nearest point of pixel (x, y).
double nearestDistance(int x, int y) {
    constexpr double kCentre = kKnobSize / 2.0;
    const double dx = std::fmax(0.0, std::fmax(x - kCentre, kCentre - (x + 1)));
    const double dy = std::fmax(0.0, std::fmax(y - kCentre, kCentre - (y + 1)));
    return std::sqrt(dx * dx + dy * dy);
}

double distanceFromCentre(int x, int y) {
    return std::hypot(x + 0.5 - kKnobSize / 2.0, y + 0.5 - kKnobSize / 2.0);
}

// The knob without its pointer: at each pixel the median over all frames, as the pointer
// passes over any one pixel in a few frames only.
std::vector<double> pointerlessLuma(const DecodedBitmap &strip) {
    std::vector<double> result;
    for (int y = 0; y < kKnobSize; ++y) {
        for (int x = 0; x < kKnobSize; ++x) {
            std::vector<double> values;
            for (int frame = 0; frame < kKnobFrameCount; ++frame)
                values.push_back(luma(strip.at(frame * kKnobSize + x, y)));
            std::nth_element(values.begin(), values.begin() + kKnobFrameCount / 2, values.end());
            result.push_back(values[kKnobFrameCount / 2]);
        }
    }
    return result;
}

// The pointer is what a frame shows beyond the pointerless knob: the centroid of the difference
// gives its direction, in degrees clockwise from straight up.
double pointerAngle(const DecodedBitmap &strip, const std::vector<double> &pointerless, int frame) {
    double sumX = 0.0, sumY = 0.0;
    for (int y = 0; y < kKnobSize; ++y) {
        for (int x = 0; x < kKnobSize; ++x) {
            const double weight = std::fabs(luma(strip.at(frame * kKnobSize + x, y)) - pointerless[y * kKnobSize + x]);
            sumX += (x + 0.5 - kKnobSize / 2.0) * weight;
            sumY += (y + 0.5 - kKnobSize / 2.0) * weight;
        }
    }
    return std::atan2(sumX, -sumY) * 180.0 / kPi;
}

std::vector<double> pointerAngles(const DecodedBitmap &strip) {
    const std::vector<double> pointerless = pointerlessLuma(strip);
    std::vector<double> angles;
    for (int frame = 0; frame < kKnobFrameCount; ++frame) angles.push_back(pointerAngle(strip, pointerless, frame));
    return angles;
}

TEST_F(SkinAndKnobs, SizesMatchTheEditorAndTheStripsLayout) {
    EXPECT_EQ(skin().width, kSkinWidth);
    EXPECT_EQ(skin().height, kSkinHeight);
    for (const DecodedBitmap *strip : {&resting(), &active()}) {
        EXPECT_EQ(strip->width, kKnobFrameCount * kKnobSize);
        EXPECT_EQ(strip->height, kKnobSize);
    }
}

// White markers must stand out anywhere on the pad, grid lines included.
TEST_F(SkinAndKnobs, PadFaceIsDarkEverywhere) {
    double brightest = 0.0;
    for (int y = kPadFace.top; y <= kPadFace.bottom(); ++y) {
        for (int x = kPadFace.left; x <= kPadFace.right(); ++x) brightest = std::fmax(brightest, luma(skin().at(x, y)));
    }
    EXPECT_LE(brightest, 64.0);
}

TEST_F(SkinAndKnobs, EveryKnobCellShowsTheSamePanel) {
    for (const PixelRect &cell : kKnobCells) {
        for (int y = 0; y < kKnobSize; ++y) {
            for (int x = 0; x < kKnobSize; ++x) {
                ASSERT_EQ(skin().at(cell.left + x, cell.top + y),
                          skin().at(kKnobCells[0].left + x, kKnobCells[0].top + y))
                    << "cell at column " << cell.left << ", pixel " << x << ", " << y;
            }
        }
    }
}

// Frames are copied opaque: around the round knob they must be the skin behind each cell.
TEST_F(SkinAndKnobs, FrameCornersAreThePanelBehindEveryCell) {
    int cornerPixels = 0;
    for (int y = 0; y < kKnobSize; ++y) {
        for (int x = 0; x < kKnobSize; ++x) cornerPixels += nearestDistance(x, y) > 8.5;
    }
    EXPECT_GE(cornerPixels, 4 * 3);

    for (const DecodedBitmap *strip : {&resting(), &active()}) {
        for (int frame = 0; frame < kKnobFrameCount; ++frame) {
            for (const PixelRect &cell : kKnobCells) {
                for (int y = 0; y < kKnobSize; ++y) {
                    for (int x = 0; x < kKnobSize; ++x) {
                        if (nearestDistance(x, y) <= 8.5) continue;
                        ASSERT_EQ(framePixel(*strip, frame, x, y), skin().at(cell.left + x, cell.top + y))
                            << (strip == &active() ? "active" : "resting") << " frame " << frame << ", pixel " << x
                            << ", " << y << ", cell at column " << cell.left;
                    }
                }
            }
        }
    }
}

TEST_F(SkinAndKnobs, PointerTurnsClockwiseFromLowerLeftThroughTopToLowerRight) {
    for (const DecodedBitmap *strip : {&resting(), &active()}) {
        SCOPED_TRACE(strip == &active() ? "active" : "resting");
        const std::vector<double> angles = pointerAngles(*strip);
        EXPECT_NEAR(angles[0], -135.0, 10.0);
        EXPECT_NEAR(angles[63], 0.0, 5.0);
        EXPECT_NEAR(angles[64], 0.0, 5.0);
        EXPECT_NEAR(angles[127], 135.0, 10.0);
        // One frame turns the pointer 2.1 degrees, less than a pixel at its tip: from frame to
        // frame it may only seem to stand still, over eight frames it must clearly move on.
        for (int frame = 1; frame < kKnobFrameCount; ++frame)
            EXPECT_GT(angles[frame], angles[frame - 1] - 1.5) << frame;
        for (int frame = 8; frame < kKnobFrameCount; ++frame)
            EXPECT_GT(angles[frame], angles[frame - 8] + 8.0) << frame;
    }
}

// The same knob in the same positions: only the cap's colour tells the strips apart.
TEST_F(SkinAndKnobs, StripsDifferOnlyInTheColourOfTheCap) {
    const std::vector<double> restingAngles = pointerAngles(resting());
    const std::vector<double> activeAngles = pointerAngles(active());
    double restingRedOverBlue = 0.0, activeBlueOverRed = 0.0;
    int capPixels = 0;
    for (int frame = 0; frame < kKnobFrameCount; ++frame) {
        EXPECT_NEAR(activeAngles[frame], restingAngles[frame], 2.0) << "frame " << frame;
        for (int y = 0; y < kKnobSize; ++y) {
            for (int x = 0; x < kKnobSize; ++x) {
                const std::uint32_t restingPixel = framePixel(resting(), frame, x, y);
                const std::uint32_t activePixel = framePixel(active(), frame, x, y);
                if (distanceFromCentre(x, y) > 6.5) {
                    ASSERT_EQ(activePixel, restingPixel) << "frame " << frame << ", pixel " << x << ", " << y;
                } else if (distanceFromCentre(x, y) < 4.5) {
                    restingRedOverBlue += static_cast<double>(restingPixel >> 16) - (restingPixel & 0xff);
                    activeBlueOverRed += static_cast<double>(activePixel & 0xff) - (activePixel >> 16);
                    ++capPixels;
                }
            }
        }
    }
    EXPECT_GT(restingRedOverBlue / capPixels, 80.0) << "the resting cap is orange";
    EXPECT_GT(activeBlueOverRed / capPixels, 80.0) << "the dragged cap is cyan";
}

// The 2x artwork: the same places at twice the size, frames that sit on the 2x skin without a
// seam, the pointer at the 1x angles, and drawn afresh: a 2x knob is not the 1x one with each
// pixel doubled, so most of its 2 x 2 blocks are not of one colour.
TEST_F(SkinAndKnobs, DoubleSizeArtworkIsTheSameLayoutDrawnAtTwiceTheResolution) {
    const auto skin2 = decodeArtwork(atScale(kSkinBitmap, 2));
    const auto resting2 = decodeArtwork(atScale(kKnobStripBitmap, 2));
    const auto active2 = decodeArtwork(atScale(kKnobStripActiveBitmap, 2));
    ASSERT_TRUE(skin2 && resting2 && active2);
    ASSERT_EQ(skin2->width, 2 * kSkinWidth);
    ASSERT_EQ(skin2->height, 2 * kSkinHeight);
    constexpr int kSize = 2 * kKnobSize;
    double brightest = 0.0;
    for (int y = 2 * kPadFace.top; y < 2 * (kPadFace.bottom() + 1); ++y)
        for (int x = 2 * kPadFace.left; x < 2 * (kPadFace.right() + 1); ++x)
            brightest = std::fmax(brightest, luma(skin2->at(x, y)));
    EXPECT_LE(brightest, 64.0) << "the pad face is dark at 2x too";

    for (const DecodedBitmap *strip : {&*resting2, &*active2}) {
        ASSERT_EQ(strip->width, kKnobFrameCount * kSize);
        ASSERT_EQ(strip->height, kSize);
        for (int frame = 0; frame < kKnobFrameCount; frame += 7) {
            for (const PixelRect &cell : kKnobCells) {
                for (int y = 0; y < kSize; ++y) {
                    for (int x = 0; x < kSize; ++x) {
                        if (nearestDistance(x / 2, y / 2) <= 8.5) continue;
                        ASSERT_EQ(strip->at(frame * kSize + x, y), skin2->at(2 * cell.left + x, 2 * cell.top + y))
                            << "frame " << frame << ", pixel " << x << ", " << y << ", cell at column " << cell.left;
                    }
                }
            }
        }
    }

    // The pointer's direction, as the 1x test finds it, on the 2x frames reduced to 1x by
    // averaging each 2 x 2 block's brightness.
    int mixedBlocks = 0, blocks = 0;
    DecodedBitmap reduced = resting();
    for (int frame = 0; frame < kKnobFrameCount; ++frame) {
        for (int y = 0; y < kKnobSize; ++y) {
            for (int x = 0; x < kKnobSize; ++x) {
                const int left = frame * kSize + 2 * x, top = 2 * y;
                const std::uint32_t corner = resting2->at(left, top);
                const bool uniform = resting2->at(left + 1, top) == corner && resting2->at(left, top + 1) == corner &&
                                     resting2->at(left + 1, top + 1) == corner;
                if (distanceFromCentre(x, y) < 7.0) {
                    mixedBlocks += !uniform;
                    ++blocks;
                }
                double sum = 0.0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) sum += luma(resting2->at(left + i, top + j));
                const auto grey = static_cast<std::uint32_t>(std::lround(sum / 4.0));
                reduced.pixels[static_cast<std::size_t>(y) * reduced.width + frame * kKnobSize + x] =
                    grey << 16 | grey << 8 | grey;
            }
        }
    }
    EXPECT_GT(mixedBlocks, blocks / 4) << "the 2x knob looks like an enlargement of the 1x one";
    const std::vector<double> angles = pointerAngles(reduced), angles1x = pointerAngles(resting());
    for (int frame = 0; frame < kKnobFrameCount; ++frame) EXPECT_NEAR(angles[frame], angles1x[frame], 4.0) << frame;
}

}  // namespace
}  // namespace quorvane::testing
