// The two marker sprites, each as an image and a mask with the same pixel bits.
#pragma once

#include <string_view>
#include <vector>

#include "tools/artwork/bitmap_file.h"

namespace quorvane::artwork {

// Rows from the top; '#' is a pixel of the sprite.
using SpritePattern = std::vector<std::string_view>;

const SpritePattern &positionMarkerPattern();  // a filled diamond, 5 × 5
const SpritePattern &targetMarkerPattern();    // four wedges round an empty centre, 9 × 9

// Bit 0 marks the sprite, bit 1 the surroundings. The image's table makes the sprite white on
// black, for SRCPAINT; the mask's makes it black on white, for SRCAND.
IndexedBitmap markerImage(const SpritePattern &pattern);
IndexedBitmap markerMask(const SpritePattern &pattern);

}  // namespace quorvane::artwork
