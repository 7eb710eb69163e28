/*
 * Composes in plain memory the picture an editor should show for a given state, for comparison
 * with pixels read from a real window. Decoded bitmaps come from a cache shared by all calls,
 * blit() combines them with the frame, and the knob and marker helpers turn parameter values into
 * source and destination places. Places are worked out at 1x and multiplied by the scale
 * afterwards, so both sizes share one set of roundings.
 */
#include "tests/editor/expected_frame.h"

#include <cstdlib>
#include <map>

#include "editor/editor_layout.h"
#include "tests/resources/artwork_reader.h"

namespace quorvane::testing {
namespace {

using namespace layout;

// Decodes each bitmap once. The returned reference stays valid while others are added, because
// std::map does not move its elements; expectedFrame() relies on this for the skin. With no bitmap
// there is nothing to return, so the program stops.
const DecodedBitmap &artwork(int id) {
    static std::map<int, std::optional<DecodedBitmap>> cache;
    std::optional<DecodedBitmap> &slot = cache[id];
    if (!slot) {
        slot = decodeArtwork(id, PixelForm::Colour);
        if (!slot) {
            ADD_FAILURE() << "the module has no bitmap " << id;
            std::abort();
        }
    }
    return *slot;
}

enum class Operation { Copy, And, Or };

// Only the destination is clipped, so a marker may hang over an edge. The source is read from its
// row 0, and the caller must keep sourceX plus width inside it.
void blit(Frame &frame, int left, int top, int width, int height, const DecodedBitmap &source, int sourceX,
          Operation operation) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int frameX = left + x, frameY = top + y;
            if (frameX < 0 || frameY < 0 || frameX >= frame.width || frameY >= frame.height) continue;
            std::uint32_t &pixel = frame.pixels[static_cast<std::size_t>(frameY) * frame.width + frameX];
            const std::uint32_t colour = source.at(sourceX + x, y);
            pixel =
                operation == Operation::Copy ? colour : (operation == Operation::And ? pixel & colour : pixel | colour);
        }
    }
}

void drawKnob(Frame &frame, const FrameState &state, int knob, int stripId, int scale) {
    const Knob &place = kKnobs[static_cast<std::size_t>(knob)];
    // Values from 0 to 1 select strip frames 0 to 127, rounding down: 0.5 gives 63.5, so frame 63,
    // which starts 63 knob widths into the strip.
    const int frameIndex = static_cast<int>(static_cast<double>(state.parameters[place.parameter]) * 127.0);
    const int size = kKnobSize * scale;
    blit(frame, place.left * scale, kKnobTop * scale, size, size, artwork(resources::atScale(stripId, scale)),
         size * frameIndex, Operation::Copy);
}

// Within the skin only: beyond it lies the margin of a widened window, which markers never reach.
void drawMarker(Frame &frame, int left, int top, int size, int maskId, int imageId, int scale) {
    // The mask must come before the image: ANDing clears the marker's shape and ORing fills it,
    // while the reverse order would wipe out the image.
    Frame marker{frame.width, frame.height, frame.pixels};
    blit(marker, left * scale, top * scale, size * scale, size * scale, artwork(resources::atScale(maskId, scale)), 0,
         Operation::And);
    blit(marker, left * scale, top * scale, size * scale, size * scale, artwork(resources::atScale(imageId, scale)), 0,
         Operation::Or);
    for (int y = 0; y < std::min(frame.height, kEditorHeight * scale); ++y)
        for (int x = 0; x < std::min(frame.width, kEditorWidth * scale); ++x)
            frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)] = marker.at(x, y);
}

}  // namespace

// The subtracted 4 and 2 are half the 9 and 5 pixel markers, rounded down, which centres them on
// their point. With targets at 0.5 the corner is (145, 157) and the centre (149, 161); ampPos 0
// and freqPos 1 give the corner (10, 309).
MarkerPlaces markerPlaces(const FrameState &state) {
    return {static_cast<int>(static_cast<double>(state.parameters[kAmpTarg]) * 274 + 12 - 4),
            static_cast<int>(static_cast<double>(state.parameters[kFrqTarg]) * 300 + 11 - 4),
            static_cast<int>(static_cast<double>(state.ampPos) * 274 + 12 - 2),
            static_cast<int>(static_cast<double>(state.freqPos) * 300 + 11 - 2)};
}

Frame expectedFrame(const FrameState &state, int scale) {
    const DecodedBitmap &skin = artwork(resources::atScale(resources::kSkinBitmap, scale));
    Frame frame{kEditorWidth * scale, kEditorHeight * scale, skin.pixels};
    for (int knob = 0; knob < static_cast<int>(kKnobs.size()); ++knob)
        drawKnob(frame, state, knob, resources::kKnobStripBitmap, scale);
    // Copied over the resting knob already drawn in the same square, replacing it entirely; a
    // negative activeKnob means none is dragged.
    if (state.activeKnob >= 0) drawKnob(frame, state, state.activeKnob, resources::kKnobStripActiveBitmap, scale);
    const MarkerPlaces places = markerPlaces(state);
    drawMarker(frame, places.targetLeft, places.targetTop, 9, resources::kTargetMarkerMaskBitmap,
               resources::kTargetMarkerImageBitmap, scale);
    // Drawn last, so the position marker lies on top where the two overlap.
    drawMarker(frame, places.positionLeft, places.positionTop, 5, resources::kPositionMarkerMaskBitmap,
               resources::kPositionMarkerImageBitmap, scale);
    return frame;
}

Frame expectedWidenedFrame(const FrameState &state, int width, int height) {
    const Frame editor = expectedFrame(state);
    const DecodedBitmap &skin = artwork(resources::kSkinBitmap);
    Frame frame{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Margins are taken from the bare skin, so knobs and markers are not smeared into
            // them. In a large enough window, (300, 100) copies skin pixel (1, 100), (100, 400)
            // copies (100, 392) and the corner point (300, 400) copies (1, 392).
            const int skinY = y < kEditorHeight ? y : kEditorHeight - 2;
            const std::uint32_t pixel =
                x < kEditorWidth ? (y < kEditorHeight ? editor.at(x, y) : skin.at(x, skinY)) : skin.at(1, skinY);
            frame.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pixel;
        }
    }
    return frame;
}

}  // namespace quorvane::testing
