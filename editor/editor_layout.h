// Where things are on the editor: the pad, the knobs and their hit zones, in client pixels.
// The artwork, the frame composition and the mouse handling all read this one description.
#pragma once

#include <array>
#include <cstdint>

#include "engine/parameters.h"

namespace quorvane::layout {

inline constexpr int kEditorWidth = 297;
inline constexpr int kEditorHeight = 394;

// A loudness value a lies at x = 12 + 274 a, a pitch value f at y = 11 + 300 f (pitch rises downward).
inline constexpr int kPadLeft = 12;
inline constexpr int kPadTop = 11;
inline constexpr int kPadWidth = 274;
inline constexpr int kPadHeight = 300;

inline constexpr int kKnobSize = 17;
inline constexpr int kKnobFrames = 128;
inline constexpr int kKnobTop = 360;

struct Knob {
    int left;
    ParameterIndex parameter;
};

inline constexpr std::array<Knob, 5> kKnobs{{
    {101, kAmpRate},
    {132, kAmpOSht},
    {163, kAmpDcy},
    {213, kFrqRate},
    {244, kFrqOSht},
}};

inline constexpr int kNoKnob = -1;

inline constexpr int kTargetMarkerSize = 9;
inline constexpr int kPositionMarkerSize = 5;

// Bitmap resource ids.
inline constexpr int kSkinBitmap = 101;
inline constexpr int kKnobStripActiveBitmap = 125;
inline constexpr int kKnobStripBitmap = 126;
inline constexpr int kPositionMarkImageBitmap = 127;
inline constexpr int kPositionMarkMaskBitmap = 128;
inline constexpr int kTargetMarkImageBitmap = 129;
inline constexpr int kTargetMarkMaskBitmap = 130;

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
