// The seven bitmaps as the module carries them: ids, sizes, pixel formats, colour tables and
// the marker sprites.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "resources/artwork_layout.h"
#include "resources/embedded_bitmaps.h"
#include "tests/resources/artwork_reader.h"

namespace quorvane::testing {
namespace {

using namespace quorvane::resources;

// Both are written as 0x00RRGGBB, the form in which the decoder gives colour tables and Colour
// pixels, so they compare with its results directly.
constexpr std::uint32_t kWhite = 0xffffff;
constexpr std::uint32_t kBlack = 0x000000;

// What the DIB embedded under `id` must say of itself. `bitsPerPixel` also fixes the length of its
// colour table: 2 entries at 1 bit, 256 at 8.
struct Format {
    int id;
    int width;
    int height;
    int bitsPerPixel;
};

// The sizes are literals, not taken from artwork_layout.h, so a slip in the layout constants
// cannot change what is expected here. A 2x entry has the 1x id plus 1000 and both sides doubled.
// The strips are 128 frames of 17 pixels: 128 * 17 = 2176.
constexpr Format kFormats[] = {
    {101, 297, 394, 8},
    {125, 2176, 17, 8},
    {126, 2176, 17, 8},
    {127, 5, 5, 1},
    {128, 5, 5, 1},
    {129, 9, 9, 1},
    {130, 9, 9, 1},
    // and each again at 2x
    {1101, 594, 788, 8},
    {1125, 4352, 34, 8},
    {1126, 4352, 34, 8},
    {1127, 10, 10, 1},
    {1128, 10, 10, 1},
    {1129, 18, 18, 1},
    {1130, 18, 18, 1},
};

// Puts the value together byte by byte, lowest first, so neither the alignment of the data nor the
// byte order of the machine matters: 28 00 00 00 gives 40. Nothing checks `at`, so the caller must
// know that four bytes are there.
std::uint32_t field32(const EmbeddedBitmap &bitmap, std::size_t at) {
    return static_cast<std::uint32_t>(bitmap.dib[at]) | static_cast<std::uint32_t>(bitmap.dib[at + 1]) << 8 |
           static_cast<std::uint32_t>(bitmap.dib[at + 2]) << 16 | static_cast<std::uint32_t>(bitmap.dib[at + 3]) << 24;
}

std::uint32_t field16(const EmbeddedBitmap &bitmap, std::size_t at) {
    return static_cast<std::uint32_t>(bitmap.dib[at]) | static_cast<std::uint32_t>(bitmap.dib[at + 1]) << 8;
}

TEST(ArtworkFormat, EachBitmapIsAnUncompressedBottomUpDibOfItsSizeAndDepth) {
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.id);
        const EmbeddedBitmap *bitmap = findEmbeddedBitmap(format.id);
        ASSERT_NE(bitmap, nullptr);
        // Has to stop the test before the fields are read: the reads below go up to byte 19 and
        // would run past the end of a shorter block.
        ASSERT_GE(bitmap->size, 40u);
        EXPECT_EQ(field32(*bitmap, 0), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(static_cast<std::int32_t>(field32(*bitmap, 4)), format.width);
        // The cast to signed matters, since a DIB stored top row first has a negative height.
        EXPECT_EQ(static_cast<std::int32_t>(field32(*bitmap, 8)), format.height) << "positive: rows bottom-up";
        EXPECT_EQ(field16(*bitmap, 12), 1u) << "planes";
        EXPECT_EQ(field16(*bitmap, 14), static_cast<std::uint32_t>(format.bitsPerPixel));
        EXPECT_EQ(field32(*bitmap, 16), 0u) << "BI_RGB";

        // Header, full colour table, rows padded to 4 bytes, and nothing after them.
        const std::size_t colours = std::size_t{1} << format.bitsPerPixel;
        // Bits per row rounded up to whole 32-bit words, then turned into bytes. At 297 pixels of
        // 8 bits: (2376 + 31) / 32 = 75 words, 300 bytes. At 5 pixels of 1 bit: 36 / 32 = 1 word,
        // 4 bytes.
        const std::size_t stride = (static_cast<std::size_t>(format.width) * format.bitsPerPixel + 31) / 32 * 4;
        // For bitmap 127 this is 40 + 4 * 2 + 4 * 5 = 68 bytes. Equality, not a lower bound, is
        // what rules out trailing bytes.
        EXPECT_EQ(bitmap->size, 40 + 4 * colours + stride * format.height);

        std::string error;
        const auto decoded = decodeDib({bitmap->dib, bitmap->size}, PixelForm::Index, &error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->colourTable.size(), colours);
    }
}

TEST(ArtworkFormat, OnlyTheSevenIdsAreFound) {
    // Mostly neighbours of ids in use, which a lookup by range or by nearest id would wrongly
    // accept.
    for (const int id : {0, -1, 1, 100, 102, 124, 131, 201}) EXPECT_EQ(findEmbeddedBitmap(id), nullptr) << id;
    // This loop walks the whole artwork table, 2x files included, so an entry added there without
    // embedded data fails here.
    for (const ArtworkFile &file : kArtworkFiles) EXPECT_NE(findEmbeddedBitmap(file.id), nullptr) << file.id;
}

// The sprites as rows of column ranges, first to last, inclusive.
using SpriteRows = std::vector<std::vector<std::pair<int, int>>>;

// clang-format off
const SpriteRows kPositionMarker{
    {{2, 2}},
    {{1, 3}},
    {{0, 4}},
    {{1, 3}},
    {{2, 2}},
};
// An empty row paints nothing. Rows 2 and 6 must stay in the list all the same, as a row's place
// in it is its y.
const SpriteRows kTargetMarker{
    {{4, 4}},
    {{3, 5}},
    {},
    {{1, 1}, {7, 7}},
    {{0, 1}, {7, 8}},
    {{1, 1}, {7, 7}},
    {},
    {{3, 5}},
    {{4, 4}},
};
// clang-format on

bool inSprite(const SpriteRows &rows, int x, int y) {
    // An empty row has no ranges and falls through to false. `y` is not checked, so callers keep
    // it below the marker's size, which equals the number of rows.
    for (const auto &[first, last] : rows[y]) {
        if (x >= first && x <= last) return true;
    }
    return false;
}

// `rows` refers to one of the patterns above and does not copy it. `pixels` is the number of
// painted pixels, given separately as a check on the pattern itself.
struct Marker {
    const char *name;
    int imageId;
    int maskId;
    int size;
    const SpriteRows &rows;
    int pixels;
};

// The counts are the row widths added up: 1 + 3 + 5 + 3 + 1 = 13 for the diamond, 1 + 3 + 2 + 4 +
// 2 + 3 + 1 = 16 for the target.
const Marker kMarkers[] = {
    {"position", 127, 128, 5, kPositionMarker, 13},
    {"target", 129, 130, 9, kTargetMarker, 16},
};

TEST(ArtworkMarkers, ImageAndMaskHaveThePatternsBitsWithSwappedTables) {
    for (const Marker &marker : kMarkers) {
        SCOPED_TRACE(marker.name);
        // Index form is needed here: image and mask hold the same bits, and in Colour form their
        // swapped tables would make them look like opposites.
        const auto image = decodeArtwork(marker.imageId, PixelForm::Index);
        const auto mask = decodeArtwork(marker.maskId, PixelForm::Index);
        ASSERT_TRUE(image && mask);
        EXPECT_EQ(image->colourTable, (std::vector<std::uint32_t>{kWhite, kBlack}));
        EXPECT_EQ(mask->colourTable, (std::vector<std::uint32_t>{kBlack, kWhite}));
        int spritePixels = 0;
        for (int y = 0; y < marker.size; ++y) {
            for (int x = 0; x < marker.size; ++x) {
                const std::uint32_t expected = inSprite(marker.rows, x, y) ? 0 : 1;  // bit 0 is the sprite
                EXPECT_EQ(image->at(x, y), expected) << "image at " << x << ", " << y;
                EXPECT_EQ(mask->at(x, y), expected) << "mask at " << x << ", " << y;
                // Counts the expected pattern, not the decoded pixels, so a mistyped row above
                // shows up even if the bitmap has the same mistake.
                spritePixels += expected == 0;
            }
        }
        EXPECT_EQ(spritePixels, marker.pixels);
    }
}

// The editor's two copies (AND with the mask, then OR with the image) over black, white and colours between.
TEST(ArtworkMarkers, MaskThenImagePaintsTheSpriteWhiteAndLeavesTheRestExactly) {
    for (const Marker &marker : kMarkers) {
        SCOPED_TRACE(marker.name);
        // Colour form this time, as the copies below work on the colours that the two tables give.
        const auto image = decodeArtwork(marker.imageId);
        const auto mask = decodeArtwork(marker.maskId);
        ASSERT_TRUE(image && mask);
        for (const std::uint32_t below : {0x000000u, 0xffffffu, 0x123456u, 0xa5c3e1u, 0x0c0f13u}) {
            for (int y = 0; y < marker.size; ++y) {
                for (int x = 0; x < marker.size; ++x) {
                    // In the sprite the mask is black and the image white: (0x123456 & 0) |
                    // 0xffffff = 0xffffff. Outside it the two are the other way round: (0x123456 &
                    // 0xffffff) | 0 = 0x123456.
                    const std::uint32_t shown = (below & mask->at(x, y)) | image->at(x, y);
                    EXPECT_EQ(shown, inSprite(marker.rows, x, y) ? kWhite : below) << x << ", " << y;
                }
            }
        }
    }
}

// The point a target marks stays visible, and a position marker that has reached it fits inside.
TEST(ArtworkMarkers, TargetLeavesTheFiveByFiveSquareAtItsCentreUnpainted) {
    const auto target = decodeArtwork(129, PixelForm::Index);
    ASSERT_TRUE(target);
    // 2 to 6 is the position marker's width of five pixels about column and row 4, the middle of
    // nine.
    for (int y = 2; y <= 6; ++y) {
        for (int x = 2; x <= 6; ++x) EXPECT_EQ(target->at(x, y), 1u) << "painted at " << x << ", " << y;
    }
}

// The 2x markers: image and mask with swapped tables, each sprite symmetric about its centre (the
// point it shows lies between its middle two rows and columns), wholly inside the 1x sprite's
// square doubled, the target's centre left empty for the position diamond, which fills it.
TEST(ArtworkMarkers, DoubleSizeMarkersKeepTheirShapesAboutTheirCentres) {
    struct Doubled {
        int imageId, maskId, size;
    };
    // Holds for Index form only, where 0 is the sprite's bit; in Colour form 0 would mean black.
    const auto painted = [](const DecodedBitmap &image, int x, int y) { return image.at(x, y) == 0u; };
    for (const Doubled marker : {Doubled{1127, 1128, 10}, Doubled{1129, 1130, 18}}) {
        SCOPED_TRACE(marker.imageId);
        const auto image = decodeArtwork(marker.imageId, PixelForm::Index);
        const auto mask = decodeArtwork(marker.maskId, PixelForm::Index);
        ASSERT_TRUE(image && mask);
        EXPECT_EQ(image->colourTable, (std::vector<std::uint32_t>{kWhite, kBlack}));
        EXPECT_EQ(mask->colourTable, (std::vector<std::uint32_t>{kBlack, kWhite}));
        // Equal bits with swapped tables are what make the mask-then-image copies work, as at 1x.
        EXPECT_EQ(image->pixels, mask->pixels);
        for (int y = 0; y < marker.size; ++y) {
            for (int x = 0; x < marker.size; ++x) {
                // The sides are even, so the mirror line runs between two pixels: at size 10,
                // column 4 pairs with column 5 and column 0 with column 9.
                EXPECT_EQ(painted(*image, x, y), painted(*image, marker.size - 1 - x, y)) << x << ", " << y;
                EXPECT_EQ(painted(*image, x, y), painted(*image, x, marker.size - 1 - y)) << x << ", " << y;
            }
        }
    }
    const auto target = decodeArtwork(1129, PixelForm::Index);
    const auto position = decodeArtwork(1127, PixelForm::Index);
    ASSERT_TRUE(target && position);
    // 4 to 13 is ten pixels, the side of the 2x position marker, with four left on each side of
    // the target's eighteen.
    for (int y = 4; y <= 13; ++y)
        for (int x = 4; x <= 13; ++x) EXPECT_FALSE(painted(*target, x, y)) << "target painted at " << x << ", " << y;
    // Row 4 and column 4 are enough: the symmetry checked above carries the result over to row 5
    // and column 5.
    for (int x = 0; x < 10; ++x) {
        EXPECT_TRUE(painted(*position, x, 4)) << "the diamond's middle rows reach its edges";
        EXPECT_TRUE(painted(*position, 4, x));
    }
}

}  // namespace
}  // namespace quorvane::testing
