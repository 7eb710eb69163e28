/*
 * Paints the editor's bitmaps by walking the resource table and choosing a painter for each id.
 * The skins for both scales are painted first, because the knob strips are derived from them, and
 * one palette serves the skins and strips alike. The markers depend on scale alone.
 */
#include "tools/artwork/artwork.h"

#include <cmath>
#include <cstdlib>

#include "tools/artwork/knobs.h"
#include "tools/artwork/markers.h"
#include "tools/artwork/skin.h"
#include "tools/artwork/style.h"

namespace quorvane::artwork {
namespace {

IndexedBitmap paintBitmap(int id, const IndexedBitmap &skin, const Palette &palette) {
    // Ids from the offset upwards are the double-size versions; the remainder then names the same
    // picture at either scale, so one switch serves both.
    const int scale = id >= resources::kDoubleSizeIdOffset ? 2 : 1;
    switch (id % resources::kDoubleSizeIdOffset) {
    case resources::kSkinBitmap:
        return skin;
    case resources::kKnobStripActiveBitmap:
        return paintKnobStrip(skin, palette, style::kCyan, scale);
    case resources::kKnobStripBitmap:
        return paintKnobStrip(skin, palette, style::kOrange, scale);
    case resources::kPositionMarkerImageBitmap:
        return markerImage(positionMarkerPattern(scale));
    case resources::kPositionMarkerMaskBitmap:
        return markerMask(positionMarkerPattern(scale));
    case resources::kTargetMarkerImageBitmap:
        return markerImage(targetMarkerPattern(scale));
    case resources::kTargetMarkerMaskBitmap:
        return markerMask(targetMarkerPattern(scale));
    default:
        // An id in the table without a painter stops the program instead of yielding an empty
        // bitmap.
        std::abort();
    }
}

}  // namespace

std::vector<ArtworkBitmap> paintArtwork() {
    const Palette palette = style::artworkPalette();
    // Index 0 holds the 1x skin and index 1 the 2x skin, which the selection below relies on.
    const IndexedBitmap skins[] = {paintSkin(palette, 1), paintSkin(palette, 2)};
    std::vector<ArtworkBitmap> artwork;
    for (const resources::ArtworkFile &file : resources::kArtworkFiles) {
        const bool doubled = file.id >= resources::kDoubleSizeIdOffset;
        artwork.push_back({file, paintBitmap(file.id, skins[doubled ? 1 : 0], palette)});
    }
    return artwork;
}

}  // namespace quorvane::artwork
