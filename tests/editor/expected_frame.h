// What a composed frame must show, worked out from the artwork's pixels with the composition
// rules alone: skin, resting knobs, the dragged knob from the highlight strip, then each marker's
// mask ANDed and image ORed in, everything clipped to the frame.
#pragma once

#include <array>

#include "tests/editor/editor_harness.h"

namespace quorvane::testing {

struct FrameState {
    std::array<float, 7> parameters{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    int activeKnob = -1;
    float ampPos = 0.0f;
    float freqPos = 1.0f;
};

// At 2x: the 2x artwork, every place twice as far from the corner.
Frame expectedFrame(const FrameState &state, int scale = 1);

// The frame of an editor filling a host window of `width` x `height` (at least the editor's own):
// `expectedFrame` at the top left, and beyond it the panel going on, each column right of the
// skin a copy of its plain column 1, each row below it a copy of its plain row 392.
Frame expectedWidenedFrame(const FrameState &state, int width, int height);

// Top-left corners of the two markers for a state, as the composition places them.
struct MarkerPlaces {
    int targetLeft, targetTop, positionLeft, positionTop;
};
MarkerPlaces markerPlaces(const FrameState &state);

}  // namespace quorvane::testing
