/*
 * Draws text from letter shapes written out as rows of characters. A string is walked letter by
 * letter: the glyph is looked up in the table of its typeface, its inked pixels are reported
 * relative to the start of the text, and the drawing functions place them on the canvas, upright
 * or turned. At 2x the shapes are first doubled and smoothed. Layout is counted in unscaled
 * columns throughout and multiplied only when a pixel is placed, so measured widths hold at both
 * scales.
 */
#include "tools/artwork/pixel_font.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <vector>

namespace quorvane::artwork {
namespace {

// An initializer_list only refers to its strings. They last here because the tables are
// initialized directly at namespace scope; a Glyph put together from a temporary list would be
// left pointing at nothing.
struct Glyph {
    char character;
    std::initializer_list<std::string_view> rows;  // all of one width; '#' is ink
};

// The letters the panel uses. Row 0 is the top of the capitals and ascenders; lower case starts
// at row 1; row 5 is the descender. Space is a blank of its own width.
const Glyph kLabelGlyphs[] = {
    {' ', {"..", "..", "..", "..", "..", ".."}},
    {'C', {".##", "#..", "#..", "#..", ".##", "..."}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##.", "..."}},
    {'E', {"###", "#..", "##.", "#..", "###", "..."}},
    {'F', {"###", "#..", "##.", "#..", "#..", "..."}},
    {'G', {".##.", "#...", "#.##", "#..#", ".##.", "...."}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#", "..."}},
    {'I', {"###", ".#.", ".#.", ".#.", "###", "..."}},
    {'L', {"#..", "#..", "#..", "#..", "###", "..."}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#", "...."}},
    {'O', {".##.", "#..#", "#..#", "#..#", ".##.", "...."}},
    {'P', {"##.", "#.#", "##.", "#..", "#..", "..."}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#", "..."}},
    {'S', {".##", "#..", ".#.", "..#", "##.", "..."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#.", "..."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###", "..."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#", "....."}},
    {'a', {"...", ".##", "#.#", "#.#", ".##", "..."}},
    {'c', {"...", ".##", "#..", "#..", ".##", "..."}},
    {'e', {"...", ".#.", "###", "#..", ".##", "..."}},
    {'h', {"#..", "#..", "##.", "#.#", "#.#", "..."}},
    {'t', {".#.", "###", ".#.", ".#.", "..#", "..."}},
    {'y', {"...", "#.#", "#.#", ".##", "..#", "##."}},
};

// Seven rows and no descender row, against six in the label face. Only the letters of QUORVANE are
// here, so any other title needs its glyphs added first.
const Glyph kTitleGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

std::span<const Glyph> glyphsOf(Typeface face) {
    if (face == Typeface::Title) return kTitleGlyphs;
    return kLabelGlyphs;
}

// The search compares single chars, so a letter that UTF-8 encodes in several bytes is looked up
// byte by byte and stops the program at the first one.
const Glyph &glyphFor(char character, Typeface face) {
    for (const Glyph &glyph : glyphsOf(face)) {
        if (glyph.character == character) return glyph;
    }
    std::fprintf(stderr, "artwork: the typeface has no '%c'\n", character);
    std::abort();
}

// Measures the first row only and relies on the others being equally wide.
int glyphWidth(const Glyph &glyph) {
    return static_cast<int>(glyph.rows.begin()->size());
}

// Calls `ink(along, across)` for every inked pixel of `text`: `along` counts columns from the
// start of the text, `across` rows from the top of the capitals.
template <class Ink>
void forEachInkedPixel(std::string_view text, const TextStyle &style, const Ink &ink) {
    int start = 0;
    for (char character : text) {
        const Glyph &glyph = glyphFor(character, style.face);
        int across = 0;
        for (std::string_view row : glyph.rows) {
            for (int column = 0; column < static_cast<int>(row.size()); ++column) {
                if (row[column] == '#') ink(start + column, across);
            }
            ++across;
        }
        // The tracking follows the last letter too; that does no harm here, as nothing is drawn
        // after it, but textWidth has to take it off again.
        start += glyphWidth(glyph) + style.tracking;
    }
}

// A glyph's ink at 2x: each pixel becomes four, and where two inked neighbours meet at a corner
// that the pixel's other two neighbours leave empty, that quarter takes their ink (the
// rule known as EPX), so diagonals run smoothly instead of in double steps while every straight
// stroke stays exactly as crisp.
std::vector<std::vector<bool>> doubledInk(const Glyph &glyph) {
    const int width = glyphWidth(glyph), height = static_cast<int>(glyph.rows.size());
    // Positions outside the glyph count as empty, so pixels on its border need no special case.
    const auto inked = [&](int column, int row) {
        if (column < 0 || row < 0 || column >= width || row >= height) return false;
        return glyph.rows.begin()[row][static_cast<std::size_t>(column)] == '#';
    };
    std::vector<std::vector<bool>> doubled(static_cast<std::size_t>(height * 2),
                                           std::vector<bool>(static_cast<std::size_t>(width * 2)));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const bool centre = inked(column, row), up = inked(column, row - 1), down = inked(column, row + 1);
            const bool left = inked(column - 1, row), right = inked(column + 1, row);
            // Indexed as [lower][right]. The empty top-left pixel of the label 'C' has ink to its
            // right and below but none above or to its left, so its lower right quarter is inked
            // and the curve closes. The rule works with empty neighbours as well: the top-left
            // pixel of 'D' has ink only to its right and below, so its upper left quarter is
            // cleared and the corner rounded.
            const bool quarters[2][2] = {
                {left == up && left != down && up != right ? up : centre,
                 up == right && up != left && right != down ? right : centre},
                {down == left && down != right && left != up ? left : centre,
                 right == down && right != up && down != left ? down : centre},
            };
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    doubled[static_cast<std::size_t>(row * 2 + j)][static_cast<std::size_t>(column * 2 + i)] =
                        quarters[j][i];
        }
    }
    return doubled;
}

// As forEachInkedPixel, in device pixels of a canvas at `scale` (1 or 2).
template <class Ink>
void forEachInkedDevicePixel(std::string_view text, const TextStyle &style, int scale, const Ink &ink) {
    // At 1x the glyphs are used exactly as drawn, without smoothing.
    if (scale == 1) {
        forEachInkedPixel(text, style, ink);
        return;
    }
    int start = 0;
    for (char character : text) {
        const Glyph &glyph = glyphFor(character, style.face);
        // Each glyph is doubled by itself, so the letter beside it has no influence on its edges.
        const std::vector<std::vector<bool>> doubled = doubledInk(glyph);
        for (std::size_t row = 0; row < doubled.size(); ++row) {
            for (std::size_t column = 0; column < doubled[row].size(); ++column) {
                // `start` counts unscaled columns and is doubled here, while `column` and `row`
                // already count device pixels within the doubled glyph.
                if (doubled[row][column]) ink(start * 2 + static_cast<int>(column), static_cast<int>(row));
            }
        }
        start += glyphWidth(glyph) + style.tracking;
    }
}

}  // namespace

// Every letter adds its width and the tracking, and the last tracking is removed: "LOW" in the
// label face at tracking 1 gives 4 + 5 + 6 - 1 = 14. Empty text has no last tracking to remove, so
// it is 0 instead of a negative width.
int textWidth(std::string_view text, const TextStyle &style) {
    int width = 0;
    for (char character : text) width += glyphWidth(glyphFor(character, style.face)) + style.tracking;
    return text.empty() ? 0 : width - style.tracking;
}

void drawText(Canvas &canvas, int left, int top, std::string_view text, const TextStyle &style) {
    const int scale = canvas.scale();
    forEachInkedDevicePixel(text, style, scale, [&](int along, int across) {
        // An inked pixel is reported once, so a translucent style darkens evenly as long as the
        // tracking is not negative and letters do not overlap.
        canvas.blendDevicePixel(left * scale + along, top * scale + across, style.colour, style.opacity);
    });
}

void drawTextUpward(Canvas &canvas, int left, int bottom, std::string_view text, const TextStyle &style) {
    const int scale = canvas.scale();
    forEachInkedDevicePixel(text, style, scale, [&](int along, int across) {
        // The axes swap: rows of the glyph become columns, and progress along the text moves up
        // the canvas. `bottom * scale + scale - 1` is the lowest device row of row `bottom`; at
        // 2x, row 10 covers device rows 20 and 21, and the text starts at 21.
        canvas.blendDevicePixel(left * scale + across, bottom * scale + scale - 1 - along, style.colour, style.opacity);
    });
}

// The width is in unscaled columns, like `centre`, and drawText does the scaling. A text 14 wide
// centred on 100 starts at 93 and ends at 106.
void drawTextCentred(Canvas &canvas, int centre, int top, std::string_view text, const TextStyle &style) {
    drawText(canvas, centre - textWidth(text, style) / 2, top, text, style);
}

}  // namespace quorvane::artwork
