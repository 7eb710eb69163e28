// The knob: one 17 × 17 picture per value, 128 of them side by side in a strip.
#pragma once

#include "tools/artwork/bitmap_file.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/palette.h"

namespace quorvane::artwork {

// Nothing of a knob reaches further than this from the centre of its cell, so the corners of
// every frame show the panel behind the cell untouched.
inline constexpr double kKnobReach = 8.5;

// The pointer's direction for a value from 0 to 1, in radians clockwise from straight up: a
// three-quarter turn from the lower left through the top to the lower right.
double knobAngle(double value);

// Paints the knob at `value` into the 17 × 17 square whose top-left corner is (left, top).
void paintKnob(Canvas &canvas, int left, int top, double value, Colour face);

// Frame n (columns 17 n to 17 n + 16) shows the value n / 127 over the skin's pixels behind the
// first knob cell, which the skin repeats behind every cell.
// At 2x `skin` is the 2x skin, and every frame is painted at twice the resolution.
IndexedBitmap paintKnobStrip(const IndexedBitmap &skin, const Palette &palette, Colour face, int scale = 1);

}  // namespace quorvane::artwork
