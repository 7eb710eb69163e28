// The two marker sprites, each as an image and a mask with the same pixel bits.
#pragma once

#include <string_view>
#include <vector>

#include "tools/artwork/bitmap_file.h"

namespace quorvane::artwork {

// Rows from the top; '#' is a pixel of the sprite.
using SpritePattern = std::vector<std::string_view>;

// At 2x the same shapes drawn at twice the size, each still centred on the point it shows and the
// diamond still fitting the target's empty centre.
const SpritePattern &positionMarkerPattern(int scale = 1);  // a filled diamond, 5 × 5 (10 × 10)
const SpritePattern &targetMarkerPattern(int scale = 1);    // four wedges round an empty centre, 9 × 9 (18 × 18)

// Bit 0 marks the sprite, bit 1 the surroundings. The image's table makes the sprite white on
// black, for SRCPAINT; the mask's makes it black on white, for SRCAND.
IndexedBitmap markerImage(const SpritePattern &pattern);
IndexedBitmap markerMask(const SpritePattern &pattern);

}  // namespace quorvane::artwork
