/*
 * Turns text patterns into one-bit bitmaps for sprites drawn with raster operations. A pattern is
 * chosen by scale and passed to both the image and the mask builder, which share one conversion
 * and differ only in their colour tables. ANDing the mask first clears the sprite's shape to
 * black, and ORing the image then turns it white; both steps leave the surroundings alone.
 */
#include "tools/artwork/markers.h"

namespace quorvane::artwork {
namespace {

constexpr Rgb8 kWhite{255, 255, 255};
constexpr Rgb8 kBlack{0, 0, 0};

// The size comes from the first row and the row count, so `pattern` must not be empty and its rows
// must be equally long. Pixels are stored as indices into the table, from the top row down.
IndexedBitmap markerBits(const SpritePattern &pattern, Rgb8 sprite, Rgb8 surroundings) {
    IndexedBitmap bitmap;
    bitmap.width = static_cast<int>(pattern.front().size());
    bitmap.height = static_cast<int>(pattern.size());
    bitmap.bitsPerPixel = 1;
    bitmap.colourTable = {sprite, surroundings};
    for (std::string_view row : pattern) {
        for (char pixel : row) bitmap.pixels.push_back(pixel == '#' ? 0 : 1);
    }
    return bitmap;
}

}  // namespace

// Any scale other than 2 gets the 1x pattern. The returned reference is to a static, so it stays
// valid for the rest of the run.
const SpritePattern &positionMarkerPattern(int scale) {
    // clang-format off
    static const SpritePattern doubled{
        "....##....",
        "...####...",
        "..######..",
        ".########.",
        "##########",
        "##########",
        ".########.",
        "..######..",
        "...####...",
        "....##....",
    };
    // clang-format on
    if (scale == 2) return doubled;
    // clang-format off
    static const SpritePattern pattern{
        "..#..",
        ".###.",
        "#####",
        ".###.",
        "..#..",
    };
    // clang-format on
    return pattern;
}

// At 2x the diamond sits (18 - 10) / 2 = 4 pixels in: its widest rows cover columns 4 to 13,
// exactly the gap between the side wedges at 0 to 3 and 14 to 17.
const SpritePattern &targetMarkerPattern(int scale) {
    // clang-format off
    static const SpritePattern doubled{
        "........##........",
        ".......####.......",
        "......######......",
        "......######......",
        "..................",
        "..................",
        "..##..........##..",
        ".###..........###.",
        "####..........####",
        "####..........####",
        ".###..........###.",
        "..##..........##..",
        "..................",
        "..................",
        "......######......",
        "......######......",
        ".......####.......",
        "........##........",
    };
    // clang-format on
    if (scale == 2) return doubled;
    // clang-format off
    static const SpritePattern pattern{
        "....#....",
        "...###...",
        ".........",
        ".#.....#.",
        "##.....##",
        ".#.....#.",
        ".........",
        "...###...",
        "....#....",
    };
    // clang-format on
    return pattern;
}

IndexedBitmap markerImage(const SpritePattern &pattern) {
    return markerBits(pattern, kWhite, kBlack);
}
IndexedBitmap markerMask(const SpritePattern &pattern) {
    return markerBits(pattern, kBlack, kWhite);
}

}  // namespace quorvane::artwork
