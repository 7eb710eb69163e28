// What a press on the editor's pad must do to the instrument: the targets it sets and the hold
// it keeps while the button is down.
#pragma once

#include "interfaces/vst2.h"

namespace quorvane::testing {

// The targets the pad sets for a press at a point of the editor.
inline float padLoudness(int x) {
    return static_cast<float>((x - 12) / 274.0);
}
inline float padPitch(int y) {
    return static_cast<float>((y - 11) / 300.0);
}

// A held pad keeps the loudness target through a block; a free one lets it decay at once.
bool padHolds(vst2::AEffect *effect);

}  // namespace quorvane::testing
