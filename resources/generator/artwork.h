// All seven bitmaps of the editor, painted.
#pragma once

#include <vector>

#include "resources/artwork_layout.h"
#include "resources/generator/bitmap_file.h"

namespace quorvane::artwork {

struct ArtworkBitmap {
    resources::ArtworkFile file;
    IndexedBitmap bitmap;
};

// In the order of resources::kArtworkFiles.
std::vector<ArtworkBitmap> paintArtwork();

// What the editor shows when it opens with every parameter at 0.5: the skin, each knob at its
// frame for 0.5 from the resting strip, the target marker at the middle of the pad and the
// position marker at the lower left corner where the voice starts.
Canvas composeOpeningFrame(const std::vector<ArtworkBitmap> &artwork);

}  // namespace quorvane::artwork
