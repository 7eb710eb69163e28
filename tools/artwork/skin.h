// The editor's background: the panel, the pad, the knobs' scales and all the lettering.
#pragma once

#include "tools/artwork/bitmap_file.h"
#include "tools/artwork/palette.h"

namespace quorvane::artwork {

// 297 × 394 in the artwork palette (594 × 788 at 2x). The knob cells all show the same pixels,
// which the knob strips repeat around their knobs.
IndexedBitmap paintSkin(const Palette &palette, int scale = 1);

}  // namespace quorvane::artwork
