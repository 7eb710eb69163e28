/*
 * Paints the editor's bitmaps in memory and assembles from them a picture of the editor as it
 * opens. The skin is painted first because the knob strips are painted from it, while each marker
 * pattern yields an image and a mask. The opening picture looks the finished bitmaps up by id and
 * lays down skin, knobs, target marker and position marker in that order, since each covers what
 * lies beneath.
 */
#include "resources/generator/artwork.h"

#include <cmath>

#include "resources/generator/knobs.h"
#include "resources/generator/markers.h"
#include "resources/generator/skin.h"
#include "resources/generator/style.h"

namespace quorvane::artwork {
namespace {

using resources::BitmapId;

// The reference points into `artwork`, so it lasts only while that vector is left unchanged. An id
// that is not there ends the program.
const IndexedBitmap &bitmapOf(const std::vector<ArtworkBitmap> &artwork, BitmapId id) {
    for (const ArtworkBitmap &entry : artwork) {
        if (entry.file.id == id) return entry.bitmap;
    }
    std::abort();
}

// Each id in kArtworkFiles needs a case here: one without falls out of the switch and aborts.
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
    std::abort();
}

// A marker as the editor draws it: the mask ANDed in, then the image ORed over it. Black and
// white bitmaps act on every bit, so a colour survives where the mask is white and the image black.
void drawMarker(Canvas &canvas, const IndexedBitmap &mask, const IndexedBitmap &image, int left, int top) {
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (!canvas.inside(left + x, top + y)) continue;
            const Rgb8 below = toRgb8(canvas.pixel(left + x, top + y));
            const Rgb8 masked = mask.colourTable[mask.at(x, y)];
            const Rgb8 painted = image.colourTable[image.at(x, y)];
            Rgb8 result;
            for (int channel = 0; channel < 3; ++channel) {
                // Over a channel of 80, mask 255 with image 0 leaves 80, and mask 0 with image 255
                // gives 255.
                result[channel] = static_cast<std::uint8_t>((below[channel] & masked[channel]) | painted[channel]);
            }
            canvas.setPixel(left + x, top + y, fromRgb8(result));
        }
    }
}

}  // namespace

std::vector<ArtworkBitmap> paintArtwork() {
    const Palette palette = style::artworkPalette();
    const IndexedBitmap skin = paintSkin(palette);
    std::vector<ArtworkBitmap> artwork;
    for (const resources::ArtworkFile &file : resources::kArtworkFiles) {
        artwork.push_back({file, paintBitmap(file.id, skin, palette)});
    }
    return artwork;
}

Canvas composeOpeningFrame(const std::vector<ArtworkBitmap> &artwork) {
    const IndexedBitmap &skin = bitmapOf(artwork, resources::kSkinBitmap);
    Canvas frame(skin.width, skin.height, rgb(0, 0, 0));
    for (int y = 0; y < skin.height; ++y) {
        for (int x = 0; x < skin.width; ++x) frame.setPixel(x, y, skin.colourAt(x, y));
    }

    const IndexedBitmap &strip = bitmapOf(artwork, resources::kKnobStripBitmap);
    // Frames run from 0 to 127, so 0.5 gives 63.5, cut to 63. That picture starts at strip column
    // 63 * 17 = 1071.
    const int knobFrame = static_cast<int>(0.5 * (resources::kKnobFrameCount - 1));
    for (const resources::PixelRect &cell : resources::kKnobCells) {
        for (int y = 0; y < cell.height; ++y) {
            for (int x = 0; x < cell.width; ++x) {
                frame.setPixel(cell.left + x, cell.top + y, strip.colourAt(knobFrame * resources::kKnobSize + x, y));
            }
        }
    }

    // Markers are placed by their top left corner. The value 0.5 lies at column 12 + 137 = 149 and
    // row 11 + 150 = 161; a nine-pixel marker centred there starts four pixels earlier, at 145,
    // 157.
    drawMarker(frame, bitmapOf(artwork, resources::kTargetMarkerMaskBitmap),
               bitmapOf(artwork, resources::kTargetMarkerImageBitmap), 145, 157);
    // Loudness 0 and pitch 1 meet at column 12, row 311; the five-pixel marker starts two pixels
    // before that.
    drawMarker(frame, bitmapOf(artwork, resources::kPositionMarkerMaskBitmap),
               bitmapOf(artwork, resources::kPositionMarkerImageBitmap), 10, 309);
    return frame;
}

}  // namespace quorvane::artwork
