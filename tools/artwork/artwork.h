// All seven bitmaps of the editor, painted.
#pragma once

#include <vector>

#include "resources/artwork_layout.h"
#include "tools/artwork/bitmap_file.h"

namespace quorvane::artwork {

struct ArtworkBitmap {
    resources::ArtworkFile file;
    IndexedBitmap bitmap;
};

// In the order of resources::kArtworkFiles.
std::vector<ArtworkBitmap> paintArtwork();

}  // namespace quorvane::artwork
