/*
 * Builds a knob from layers on a canvas and repeats it at evenly spaced values as a strip of
 * frames. The layers go on from back to front: shadow, body, cap, then the pointer, whose
 * direction comes from the value. In the strip, a frame first receives the skin's pixels behind
 * the first cell and the knob is then blended over them. Mapping to the palette comes last, once
 * the blending is done in full precision.
 */
#include "tools/artwork/knobs.h"

#include <algorithm>

#include "resources/artwork_layout.h"
#include "tools/artwork/exact_math.h"
#include "tools/artwork/style.h"

namespace quorvane::artwork {
namespace {

constexpr double kBodyRadius = 7.6;
constexpr double kFaceRadius = 5.6;
constexpr double kPointerInner = 1.2;
constexpr double kPointerOuter = 7.0;
constexpr double kPointerHalfWidth = 0.8;

}  // namespace

double knobAngle(double value) {
    return kPi * (-0.75 + 1.5 * value);
}

void paintKnob(Canvas &canvas, int left, int top, double value, Colour face) {
    const double centreX = left + resources::kKnobSize / 2.0;
    const double centreY = top + resources::kKnobSize / 2.0;

    // A soft shadow, a little below the knob as the light comes from above.
    const Disc outerShadow{centreX, centreY + 0.45, kKnobReach - 0.45};
    // Lowering a disc pushes its bottom outward, so the radii allow for it: here 0.5 + 7.8 = 8.3,
    // and for the outer shadow 0.45 + 8.05 = 8.5, exactly kKnobReach. A larger offset needs a
    // smaller radius.
    const Disc innerShadow{centreX, centreY + 0.5, kBodyRadius + 0.2};
    canvas.fill(outerShadow.bounds(), outerShadow, rgb(0, 0, 0), 0.22);
    canvas.fill(innerShadow.bounds(), innerShadow, rgb(0, 0, 0), 0.30);

    // The body: a dark skirt, lit at the top and falling to shadow at the bottom.
    const Disc body{centreX, centreY, kBodyRadius};
    canvas.fill(body.bounds(), body, [&](double, double y) {
        const double height = std::clamp((y - (centreY - kBodyRadius)) / (2.0 * kBodyRadius), 0.0, 1.0);
        return mix(style::kKnobBodyLight, style::kKnobBodyDark, height);
    });

    // The coloured cap, brightest toward the upper left.
    const Disc cap{centreX, centreY, kFaceRadius};
    const Colour capLight = mix(face, rgb(255, 255, 255), 0.28);
    const Colour capDark = scaled(face, 0.70);
    canvas.fill(cap.bounds(), cap, [&](double x, double y) {
        const double dx = x - (centreX - 2.0), dy = y - (centreY - 2.4);
        // The farthest point of the cap lies about 5.6 + 3.1 = 8.7 from the light's centre, which
        // gives 8.7 / 11.2 = 0.78, so the rim comes near capDark without reaching it.
        const double distance = std::sqrt(dx * dx + dy * dy) / (2.0 * kFaceRadius);
        return mix(capLight, capDark, std::clamp(distance, 0.0, 1.0));
    });

    const double angle = knobAngle(value);
    // Rows grow downward, hence the minus sign: value 0 gives -135 degrees and the direction
    // (-0.71, 0.71), which is the lower left.
    const double towardX = exactSine(angle), towardY = -exactCosine(angle);
    const Stroke pointer{centreX + towardX * kPointerInner, centreY + towardY * kPointerInner,
                         centreX + towardX * kPointerOuter, centreY + towardY * kPointerOuter, kPointerHalfWidth};
    // A dark edge keeps the white line clear on the light cyan as on the orange.
    Stroke edge = pointer;
    edge.halfWidth += 0.55;
    canvas.fill(edge.bounds(), edge, style::kKnobBodyDark, 0.55);
    canvas.fill(pointer.bounds(), pointer, style::kPointer);
}

IndexedBitmap paintKnobStrip(const IndexedBitmap &skin, const Palette &palette, Colour face, int scale) {
    const resources::PixelRect cell = resources::kKnobCells[0];
    Canvas strip(resources::kKnobStripWidth, resources::kKnobSize, rgb(0, 0, 0), scale);
    const int size = resources::kKnobSize * scale;
    for (int frame = 0; frame < resources::kKnobFrameCount; ++frame) {
        const int left = frame * resources::kKnobSize;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Copied in device pixels, so `skin` must have been painted at the same `scale`.
                // This has to precede paintKnob, which takes unscaled coordinates and blends its
                // translucent layers with what is already there.
                strip.setDevicePixel(left * scale + x, y, skin.colourAt(cell.left * scale + x, cell.top * scale + y));
            }
        }
        paintKnob(strip, left, 0, frame / static_cast<double>(resources::kKnobFrameCount - 1), face);
    }
    return quantize(strip, palette);
}

}  // namespace quorvane::artwork
