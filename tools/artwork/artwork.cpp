/*
 * Paints every bitmap listed in resources::kArtworkFiles, in that order. One palette and one skin
 * are made first and serve the whole run: the knob strips take their backgrounds from the skin,
 * while the marker images and masks are built from their patterns alone.
 */
#include "tools/artwork/artwork.h"

#include <cmath>

#include "tools/artwork/knobs.h"
#include "tools/artwork/markers.h"
#include "tools/artwork/skin.h"
#include "tools/artwork/style.h"

namespace quorvane::artwork {
namespace {

using resources::BitmapId;

IndexedBitmap paintBitmap(BitmapId id, const IndexedBitmap &skin, const Palette &palette) {
    switch (id) {
    case resources::kSkinBitmap:
        return skin;
    case resources::kKnobStripActiveBitmap:
        return paintKnobStrip(skin, palette, style::kCyan);
    case resources::kKnobStripBitmap:
        return paintKnobStrip(skin, palette, style::kOrange);
    case resources::kPositionMarkerImageBitmap:
        return markerImage(positionMarkerPattern());
    case resources::kPositionMarkerMaskBitmap:
        return markerMask(positionMarkerPattern());
    case resources::kTargetMarkerImageBitmap:
        return markerImage(targetMarkerPattern());
    case resources::kTargetMarkerMaskBitmap:
        return markerMask(targetMarkerPattern());
    }
    // Reached only when `id` matches none of the cases above, so a new bitmap needs its case here
    // before it is listed.
    std::abort();
}

}  // namespace

std::vector<ArtworkBitmap> paintArtwork() {
    const Palette palette = style::artworkPalette();
    // Has to exist before the loop, whatever place the skin has in the list, because both knob
    // strips read it.
    const IndexedBitmap skin = paintSkin(palette);
    std::vector<ArtworkBitmap> artwork;
    for (const resources::ArtworkFile &file : resources::kArtworkFiles) {
        artwork.push_back({file, paintBitmap(file.id, skin, palette)});
    }
    return artwork;
}

}  // namespace quorvane::artwork
