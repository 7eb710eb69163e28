#include "tools/artwork/style.h"

#include <cassert>

namespace quorvane::artwork::style {

// 256 entries: half of them greys, densest in the dark shades where the panel's and the pad's
// gentle gradients live, then a ramp per knob colour from the knob's dark body through the face
// colour to near white (shading, edges and the pointer), and the blends of orange with the panel.
Palette artworkPalette() {
    Palette palette;
    palette.addRamp(rgb(4, 5, 7), rgb(75, 79, 85), 72);
    palette.addRamp(rgb(79, 83, 89), rgb(246, 247, 249), 56);
    palette.addRamp(kKnobBodyDark, kOrange, 40);
    palette.addRamp(mix(kOrange, rgb(255, 255, 255), 1.0 / 16), mix(kOrange, rgb(255, 255, 255), 0.92), 16);
    palette.addRamp(kKnobBodyDark, kCyan, 40);
    palette.addRamp(mix(kCyan, rgb(255, 255, 255), 1.0 / 16), mix(kCyan, rgb(255, 255, 255), 0.92), 16);
    palette.addRamp(kPanelBottom, mix(kPanelBottom, kOrange, 15.0 / 16), 16);
    assert(palette.entries().size() == 256);
    return palette;
}

}  // namespace quorvane::artwork::style
