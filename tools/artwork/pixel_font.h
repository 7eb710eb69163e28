// Two small pixel typefaces for the panel's lettering, drawn pixel for pixel: at five pixels tall
// no outline font renders as cleanly.
#pragma once

#include <string_view>

#include "tools/artwork/canvas.h"

namespace quorvane::artwork {

enum class Typeface {
    Label,  // capitals 5 pixels tall, lower case with ascenders and a one-pixel descender
    Title,  // capitals 7 pixels tall
};

struct TextStyle {
    Typeface face = Typeface::Label;
    int tracking = 1;  // empty columns between letters
    Colour colour;
    double opacity = 1.0;
};

int textWidth(std::string_view text, const TextStyle &style);

// `top` is the top row of the capitals. Characters the typeface lacks stop the generator: a
// missing letter must not slip silently into the artwork.
void drawText(Canvas &canvas, int left, int top, std::string_view text, const TextStyle &style);

// Centred on column `centre` (the left half takes the odd pixel).
void drawTextCentred(Canvas &canvas, int centre, int top, std::string_view text, const TextStyle &style);

// Turned a quarter to the left, reading upward: the capitals' tops face column `left`, and the
// text begins at row `bottom` and runs toward the top.
void drawTextUpward(Canvas &canvas, int left, int bottom, std::string_view text, const TextStyle &style);

}  // namespace quorvane::artwork
