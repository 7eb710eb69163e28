// The seven bitmaps of the editor and the places on the skin that drawing and hit testing rely on.
// The generator paints to these numbers and the tests check the pictures against them. The ids
// and files come from resources/artwork.table.
#pragma once

#include <array>

#include "resources/artwork_ids.h"

namespace quorvane::resources {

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

// Where a press selects a knob. The zones are wider than the knob pictures and meet within each
// group; the columns between the groups, and x = 236 between the two pitch knobs, select none.
inline constexpr std::array<PixelRect, 5> kKnobZones{{
    {101, 356, 19, 24},
    {120, 356, 35, 24},
    {155, 356, 35, 24},
    {206, 356, 30, 24},
    {237, 356, 33, 24},
}};

// Each bitmap is also drawn at 2x, every size doubled, under its id plus this.
inline constexpr int kDoubleSizeIdOffset = 1000;
constexpr int atScale(int id, int scale) {
    return scale == 2 ? id + kDoubleSizeIdOffset : id;
}

inline constexpr int kPositionMarkerSize = 5;
inline constexpr int kTargetMarkerSize = 9;

}  // namespace quorvane::resources
