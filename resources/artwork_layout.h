// The seven bitmaps of the editor and the places on the skin that drawing and hit testing rely on.
// The generator paints to these numbers and the tests check the pictures against them.
#pragma once

#include <array>

namespace quorvane::resources {

enum BitmapId : int {
    kSkinBitmap = 101,
    kKnobStripActiveBitmap = 125,
    kKnobStripBitmap = 126,
    kPositionMarkerImageBitmap = 127,
    kPositionMarkerMaskBitmap = 128,
    kTargetMarkerImageBitmap = 129,
    kTargetMarkerMaskBitmap = 130,
};

struct ArtworkFile {
    BitmapId id;
    const char *fileName;  // in resources/artwork/
};

// The order of the module's resource script.
inline constexpr std::array<ArtworkFile, 7> kArtworkFiles{{
    {kSkinBitmap, "skin.bmp"},
    {kKnobStripActiveBitmap, "knob_strip_active.bmp"},
    {kKnobStripBitmap, "knob_strip.bmp"},
    {kPositionMarkerImageBitmap, "position_marker_image.bmp"},
    {kPositionMarkerMaskBitmap, "position_marker_mask.bmp"},
    {kTargetMarkerImageBitmap, "target_marker_image.bmp"},
    {kTargetMarkerMaskBitmap, "target_marker_mask.bmp"},
}};

struct PixelRect {
    int left, top, width, height;
    constexpr int right() const { return left + width - 1; }   // last column inside
    constexpr int bottom() const { return top + height - 1; }  // last row inside
    constexpr bool contains(int x, int y) const { return x >= left && x <= right() && y >= top && y <= bottom(); }
};

inline constexpr int kSkinWidth = 297;
inline constexpr int kSkinHeight = 394;

// A loudness value a lies at column 12 + 274 a and a pitch value f at row 11 + 300 f: the face
// takes in both ends of both ranges.
inline constexpr PixelRect kPadFace{12, 11, 275, 301};

inline constexpr int kKnobSize = 17;
inline constexpr int kKnobFrameCount = 128;
inline constexpr int kKnobStripWidth = kKnobSize * kKnobFrameCount;

// Cells 0 to 2 are the loudness group (AmpRate, AmpOSht, AmpDcy), cells 3 and 4 the pitch group
// (FrqRate, FrqOSht).
inline constexpr std::array<PixelRect, 5> kKnobCells{{
    {101, 360, kKnobSize, kKnobSize},
    {132, 360, kKnobSize, kKnobSize},
    {163, 360, kKnobSize, kKnobSize},
    {213, 360, kKnobSize, kKnobSize},
    {244, 360, kKnobSize, kKnobSize},
}};

inline constexpr int kPositionMarkerSize = 5;
inline constexpr int kTargetMarkerSize = 9;

}  // namespace quorvane::resources
