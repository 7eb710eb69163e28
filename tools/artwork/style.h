// The look of the instrument: its colours, and the one palette that the skin and both knob strips
// share, so that a knob frame's corners and the skin behind the knob are the same table entries.
#pragma once

#include "tools/artwork/colour.h"
#include "tools/artwork/palette.h"

namespace quorvane::artwork::style {

// The panel: dark graphite, a shade lighter at the top as if lit from above.
inline constexpr Colour kPanelTop = rgb(60, 63, 68);
inline constexpr Colour kPanelBottom = rgb(43, 45, 50);
inline constexpr Colour kPanelHighlight = rgb(96, 100, 107);
inline constexpr Colour kPanelShadow = rgb(17, 18, 20);

// The pad sits in a recess: a near-black face with a faint blue cast and a faint grid.
inline constexpr Colour kPadFace = rgb(12, 15, 19);
inline constexpr Colour kPadFaceEdge = rgb(8, 10, 13);
inline constexpr Colour kPadGridMinor = rgb(24, 30, 37);
inline constexpr Colour kPadGridMajor = rgb(34, 43, 52);

inline constexpr Colour kLettering = rgb(200, 203, 208);
inline constexpr Colour kDimLettering = rgb(132, 137, 144);
inline constexpr Colour kEngraving = rgb(24, 25, 28);

// Knob faces: orange at rest, cyan while dragged.
inline constexpr Colour kOrange = rgb(240, 134, 44);
inline constexpr Colour kCyan = rgb(58, 204, 228);
inline constexpr Colour kKnobBodyLight = rgb(118, 122, 129);
inline constexpr Colour kKnobBodyDark = rgb(26, 27, 30);
inline constexpr Colour kPointer = rgb(252, 250, 244);
inline constexpr Colour kScaleMark = rgb(150, 154, 161);

Palette artworkPalette();

}  // namespace quorvane::artwork::style
