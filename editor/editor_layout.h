// Where things are on the editor, in client pixels: the artwork's geometry, which knob shows
// which parameter, and the hit zones around them. The frame composition and the mouse handling
// read this one description; the places themselves are the artwork's own.
#pragma once

#include <array>
#include <cstdint>

#include "engine/parameters.h"
#include "resources/artwork_layout.h"

namespace quorvane::layout {

inline constexpr int kEditorWidth = resources::kSkinWidth;
inline constexpr int kEditorHeight = resources::kSkinHeight;

// A loudness value a lies at x = 12 + 274 a, a pitch value f at y = 11 + 300 f (pitch rises downward).
// The face takes in both ends of both ranges, so it is one pixel wider and taller than the spans.
inline constexpr int kPadLeft = resources::kPadFace.left;
inline constexpr int kPadTop = resources::kPadFace.top;
inline constexpr int kPadWidth = resources::kPadFace.width - 1;
inline constexpr int kPadHeight = resources::kPadFace.height - 1;
static_assert(kPadWidth == 274 && kPadHeight == 300);

inline constexpr int kKnobSize = resources::kKnobSize;
inline constexpr int kKnobFrames = resources::kKnobFrameCount;
inline constexpr int kKnobTop = resources::kKnobCells[0].top;

struct Knob {
    int left;
    ParameterIndex parameter;
};

inline constexpr std::array<Knob, 5> kKnobs{{
    {resources::kKnobCells[0].left, kAmpRate},
    {resources::kKnobCells[1].left, kAmpOSht},
    {resources::kKnobCells[2].left, kAmpDcy},
    {resources::kKnobCells[3].left, kFrqRate},
    {resources::kKnobCells[4].left, kFrqOSht},
}};

inline constexpr int kNoKnob = -1;

inline constexpr int kTargetMarkerSize = resources::kTargetMarkerSize;
inline constexpr int kPositionMarkerSize = resources::kPositionMarkerSize;

// The pad answers inside its face only, edges excluded.
inline constexpr bool insidePad(int x, int y) {
    return x > 12 && x < 286 && y > 11 && y < 311;
}

inline constexpr bool insideKnobRow(int x, int y) {
    return x > 100 && x < 270 && y > 355 && y < 380;
}

// The zones are wider than the knob pictures and meet within each group; the columns between the
// groups, and x = 236 between the two pitch knobs, select none.
inline constexpr int knobAt(int x) {
    if (x < 120) return 0;
    if (x < 155) return 1;
    if (x < 190) return 2;
    if (x > 205 && x < 236) return 3;
    if (x > 236) return 4;
    return kNoKnob;
}

}  // namespace quorvane::layout
