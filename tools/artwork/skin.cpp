#include "tools/artwork/skin.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "resources/artwork_layout.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/exact_math.h"
#include "tools/artwork/knobs.h"
#include "tools/artwork/pixel_font.h"
#include "tools/artwork/style.h"

namespace quorvane::artwork {
namespace {

using resources::kKnobCells;
using resources::kPadFace;
using resources::kSkinHeight;
using resources::kSkinWidth;
using resources::PixelRect;

// Rows of the panel below the pad.
constexpr int kCaptionTop = 316;
constexpr int kSeparatorRow = 331;
constexpr int kGroupTitleTop = 343;
constexpr int kKnobLabelTop = 381;

// A fixed scramble of the row number: the brushed grain of the metal, the same on every run.
double grain(int row) {
    std::uint32_t bits = static_cast<std::uint32_t>(row) * 2654435761u;
    bits ^= bits >> 15;
    bits *= 2246822519u;
    bits ^= bits >> 13;
    return static_cast<double>(bits % 1024) / 1023.0 * 2.0 - 1.0;
}

// The panel's colour depends on the row alone, so that every knob cell sits on identical pixels.
Colour panelColour(int row) {
    const Colour base = mix(style::kPanelTop, style::kPanelBottom, row / static_cast<double>(kSkinHeight - 1));
    const double streak = 1.3 * grain(row);
    return {base.red + streak, base.green + streak, base.blue + streak};
}

void paintPanel(Canvas &canvas) {
    for (int y = 0; y < kSkinHeight; ++y) {
        for (int x = 0; x < kSkinWidth; ++x) canvas.setPixel(x, y, panelColour(y));
    }
    // A raised edge round the whole panel.
    for (int x = 0; x < kSkinWidth; ++x) {
        canvas.blendPixel(x, 0, style::kPanelHighlight, 0.8);
        canvas.blendPixel(x, kSkinHeight - 1, style::kPanelShadow, 0.8);
    }
    for (int y = 0; y < kSkinHeight; ++y) {
        canvas.blendPixel(0, y, style::kPanelHighlight, 0.6);
        canvas.blendPixel(kSkinWidth - 1, y, style::kPanelShadow, 0.8);
    }
}

void paintScrew(Canvas &canvas, double centreX, double centreY) {
    const Disc rim{centreX, centreY, 3.2};
    const Disc head{centreX, centreY, 2.5};
    canvas.fill(rim.bounds(), rim, style::kPanelShadow, 0.7);
    canvas.fill(head.bounds(), head, [&](double, double y) {
        return mix(rgb(150, 154, 160), rgb(62, 65, 70), std::clamp((y - centreY + 2.5) / 5.0, 0.0, 1.0));
    });
    const Stroke slot{centreX - 1.7, centreY + 1.0, centreX + 1.7, centreY - 1.0, 0.45};
    canvas.fill(slot.bounds(), slot, style::kPanelShadow, 0.85);
}

// The pad lies in a recess one pixel deep: shadow along its top and left, light along its
// bottom and right.
void paintPadRecess(Canvas &canvas) {
    const PixelRect face = kPadFace;
    for (int x = face.left - 1; x <= face.right() + 1; ++x) {
        canvas.blendPixel(x, face.top - 1, style::kPanelShadow, 0.9);
        canvas.blendPixel(x, face.bottom() + 1, style::kPanelHighlight, 0.7);
    }
    for (int y = face.top - 1; y <= face.bottom() + 1; ++y) {
        canvas.blendPixel(face.left - 1, y, style::kPanelShadow, 0.9);
        canvas.blendPixel(face.right() + 1, y, style::kPanelHighlight, 0.5);
    }
}

// Where the pad mapping puts a tenth of each range, to the nearest pixel.
int padColumn(int tenth) {
    return kPadFace.left + (274 * tenth + 5) / 10;
}
int padRow(int tenth) {
    return kPadFace.top + 30 * tenth;
}

void paintPadFace(Canvas &canvas) {
    const PixelRect face = kPadFace;
    const double centreX = face.left + face.width / 2.0, centreY = face.top + face.height / 2.0;
    for (int y = face.top; y <= face.bottom(); ++y) {
        for (int x = face.left; x <= face.right(); ++x) {
            // Darkest toward the rim, as under glass.
            const double dx = (x + 0.5 - centreX) / (face.width / 2.0), dy = (y + 0.5 - centreY) / (face.height / 2.0);
            const double rim = std::clamp((dx * dx + dy * dy) / 2.0, 0.0, 1.0);
            canvas.setPixel(x, y, mix(style::kPadFace, style::kPadFaceEdge, rim));
        }
    }

    // Tenths of both ranges; the middle lines and the border a little stronger.
    for (int tenth = 0; tenth <= 10; ++tenth) {
        const bool major = tenth == 0 || tenth == 5 || tenth == 10;
        const Colour colour = major ? style::kPadGridMajor : style::kPadGridMinor;
        for (int y = face.top; y <= face.bottom(); ++y) canvas.setPixel(padColumn(tenth), y, colour);
        for (int x = face.left; x <= face.right(); ++x) canvas.setPixel(x, padRow(tenth), colour);
    }
    // Faint points halfway between the lines.
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const int x = (padColumn(column) + padColumn(column + 1)) / 2;
            const int y = (padRow(row) + padRow(row + 1)) / 2;
            canvas.setPixel(x, y, style::kPadGridMinor);
        }
    }
}

// Lettering pressed into the panel: a dark line under each letter, on the screen's down side
// whichever way the text runs.
TextStyle engravingOf(TextStyle style) {
    style.colour = style::kEngraving;
    style.opacity = 0.7;
    return style;
}

void engrave(Canvas &canvas, int left, int top, std::string_view text, TextStyle style) {
    drawText(canvas, left, top + 1, text, engravingOf(style));
    drawText(canvas, left, top, text, style);
}

void engraveUpward(Canvas &canvas, int left, int bottom, std::string_view text, TextStyle style) {
    drawTextUpward(canvas, left, bottom + 1, text, engravingOf(style));
    drawTextUpward(canvas, left, bottom, text, style);
}

void engraveCentred(Canvas &canvas, int centre, int top, std::string_view text, TextStyle style) {
    engrave(canvas, centre - textWidth(text, style) / 2, top, text, style);
}

void paintGroove(Canvas &canvas, int left, int right, int row) {
    for (int x = left; x <= right; ++x) {
        canvas.blendPixel(x, row, style::kPanelShadow, 0.8);
        canvas.blendPixel(x, row + 1, style::kPanelHighlight, 0.45);
    }
}

// The pad's two ranges at their ends: loudness grows to the right, pitch rises downward (the
// unusual way, so it is spelt out in the left margin).
void paintPadCaptions(Canvas &canvas) {
    const TextStyle caption{Typeface::Label, 1, style::kDimLettering};
    engrave(canvas, kPadFace.left, kCaptionTop, "SOFT", caption);
    engrave(canvas, kPadFace.right() + 1 - textWidth("LOUD", caption), kCaptionTop, "LOUD", caption);

    constexpr int kMarginColumn = 3;
    engraveUpward(canvas, kMarginColumn, kPadFace.top + 3 + textWidth("LOW", caption), "LOW", caption);
    engraveUpward(canvas, kMarginColumn, kPadFace.bottom() - 3, "HIGH", caption);
    const int middle = kPadFace.top + kPadFace.height / 2;
    engraveUpward(canvas, kMarginColumn, middle + textWidth("PITCH", caption) / 2, "PITCH", caption);
}

// A title over a group of knobs, with a rule on either side reaching to the group's ends.
void paintGroupTitle(Canvas &canvas, int left, int right, std::string_view title) {
    const TextStyle heading{Typeface::Label, 2, style::kLettering};
    const int centre = (left + right + 1) / 2;
    const int width = textWidth(title, heading);
    const int textLeft = centre - width / 2;
    engrave(canvas, textLeft, kGroupTitleTop, title, heading);
    const int ruleRow = kGroupTitleTop + 2;
    paintGroove(canvas, left, textLeft - 5, ruleRow);
    paintGroove(canvas, textLeft + width + 4, right, ruleRow);
}

// Eleven points round each knob at the tenths of its travel, painted once and set behind every
// cell alike.
void paintKnobScales(Canvas &canvas) {
    constexpr int kMargin = 7;
    const PixelRect first = kKnobCells[0];
    const int size = first.width + 2 * kMargin;
    const int scale = canvas.scale();
    Canvas patch(size, size, rgb(0, 0, 0), scale);
    const int deviceSize = size * scale;
    const int patchLeft = (first.left - kMargin) * scale, patchTop = (first.top - kMargin) * scale;
    for (int y = 0; y < deviceSize; ++y) {
        for (int x = 0; x < deviceSize; ++x)
            patch.setDevicePixel(x, y, canvas.devicePixel(patchLeft + x, patchTop + y));
    }
    const double centre = size / 2.0;
    for (int tenth = 0; tenth <= 10; ++tenth) {
        const double angle = knobAngle(tenth / 10.0);
        const bool emphasised = tenth == 0 || tenth == 5 || tenth == 10;  // both ends and the middle
        const double distance = kKnobReach + 2.2;
        const Disc mark{centre + distance * exactSine(angle), centre - distance * exactCosine(angle),
                        emphasised ? 0.95 : 0.7};
        patch.fill(mark.bounds(), mark, style::kScaleMark, emphasised ? 1.0 : 0.8);
    }
    for (const PixelRect &cell : kKnobCells) {
        const int left = (cell.left - kMargin) * scale, top = (cell.top - kMargin) * scale;
        for (int y = 0; y < deviceSize; ++y) {
            for (int x = 0; x < deviceSize; ++x) canvas.setDevicePixel(left + x, top + y, patch.devicePixel(x, y));
        }
    }
}

void paintKnobLabels(Canvas &canvas) {
    // The role half of each parameter's name; the group title above stands for the other half.
    // Whole names (AmpRate, ...) would run into each other 31 columns apart.
    static constexpr std::string_view kRoles[] = {"Rate", "OSht", "Dcy", "Rate", "OSht"};
    const TextStyle label{Typeface::Label, 1, style::kLettering};
    for (std::size_t knob = 0; knob < kKnobCells.size(); ++knob) {
        const PixelRect cell = kKnobCells[knob];
        engraveCentred(canvas, cell.left + cell.width / 2, kKnobLabelTop, kRoles[knob], label);
    }
}

// In the free panel left of the knobs.
void paintBrand(Canvas &canvas) {
    const int centre = (kPadFace.left + kKnobCells[0].left - 8) / 2;
    const TextStyle title{Typeface::Title, 1, style::kOrange};
    engraveCentred(canvas, centre, 357, "QUORVANE", title);
    const TextStyle subtitle{Typeface::Label, 1, style::kDimLettering};
    engraveCentred(canvas, centre, 370, "SPRING SINE", subtitle);
}

}  // namespace

IndexedBitmap paintSkin(const Palette &palette, int scale) {
    Canvas canvas(kSkinWidth, kSkinHeight, rgb(0, 0, 0), scale);
    paintPanel(canvas);
    paintPadRecess(canvas);
    paintPadFace(canvas);
    paintPadCaptions(canvas);
    paintGroove(canvas, kPadFace.left, kPadFace.right(), kSeparatorRow);
    paintKnobScales(canvas);
    paintGroupTitle(canvas, kKnobCells[0].left - 6, kKnobCells[2].right() + 6, "LOUDNESS");
    paintGroupTitle(canvas, kKnobCells[3].left - 6, kKnobCells[4].right() + 6, "PITCH");
    paintKnobLabels(canvas);
    paintBrand(canvas);
    for (const double x : {6.0, kSkinWidth - 6.0}) {
        for (const double y : {5.5, kSkinHeight - 5.5}) paintScrew(canvas, x, y);
    }
    return quantize(canvas, palette);
}

}  // namespace quorvane::artwork
