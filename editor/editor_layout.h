// Where things are on the editor, in client pixels: the artwork's geometry, which knob shows
// which parameter, and the hit zones around them. The frame composition and the mouse handling
// read this one description; the places themselves are the artwork's own (resources/artwork_layout.h).
#pragma once

#include <array>
#include <cstdint>

#include "core/parameter_table.h"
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

// The pad answers inside its face only, edges excluded: strictly between the pixels of 0 and 1.
// At 2x, between the first pixel of 0 and the first of 1, each twice as far from the corner.
inline constexpr bool insidePad(int x, int y, int scale = 1) {
    constexpr resources::PixelRect face = resources::kPadFace;
    return x > face.left * scale && x < face.right() * scale && y > face.top * scale && y < face.bottom() * scale;
}

// Plain panel, with nothing painted on it: what the editor repeats beyond the skin.
inline constexpr int kPlainPanelColumn = 1;
inline constexpr int kPlainPanelRow = resources::kSkinHeight - 2;

// The knob whose zone holds the point, or kNoKnob.
inline constexpr int knobAt(int x, int y) {
    for (std::size_t knob = 0; knob < resources::kKnobZones.size(); ++knob) {
        if (resources::kKnobZones[knob].contains(x, y)) return static_cast<int>(knob);
    }
    return kNoKnob;
}

// Only knobs move, and a knob's every move reaches the host.
static_assert([] {
    for (const Knob &knob : kKnobs) {
        if (kParameters[knob.parameter].writer != ParameterWriter::Knob) return false;
    }
    return true;
}());

}  // namespace quorvane::layout
