/*
 * Draws lettering from glyphs spelt out as rows of text. Measuring and drawing both look letters
 * up with glyphFor, so a missing letter stops the program in either. The drawing functions share
 * one walk over the inked pixels, in coordinates of the text itself, and differ in how they map
 * those onto the canvas. The walk's advance from letter to letter must match the sum in textWidth,
 * or centred text would shift.
 */
#include "tools/artwork/pixel_font.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>

namespace quorvane::artwork {
namespace {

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

// Eight capitals, with no space and no lower case: a title with another character ends the program
// in glyphFor. Unlike the labels, these have no descender row.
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

// The tables differ in length; a span lets one loop search either.
std::span<const Glyph> glyphsOf(Typeface face) {
    if (face == Typeface::Title) return kTitleGlyphs;
    return kLabelGlyphs;
}

const Glyph &glyphFor(char character, Typeface face) {
    for (const Glyph &glyph : glyphsOf(face)) {
        if (glyph.character == character) return glyph;
    }
    std::fprintf(stderr, "artwork: the typeface has no '%c'\n", character);
    std::abort();
}

// The first row speaks for the whole glyph, so a longer row below it would run into the next
// letter's columns.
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
        // `LOW` with tracking 1 has glyphs 3, 4 and 5 wide, so its letters start at columns 0, 4
        // and 9.
        start += glyphWidth(glyph) + style.tracking;
    }
}

}  // namespace

int textWidth(std::string_view text, const TextStyle &style) {
    int width = 0;
    for (char character : text) width += glyphWidth(glyphFor(character, style.face)) + style.tracking;
    // The loop counts a gap after every letter, and the last one comes off again: `LOW` with
    // tracking 1 gives 4 + 5 + 6 - 1 = 14. Empty text has no gap to take off and would come out as
    // -tracking.
    return text.empty() ? 0 : width - style.tracking;
}

void drawText(Canvas &canvas, int left, int top, std::string_view text, const TextStyle &style) {
    forEachInkedPixel(text, style, [&](int along, int across) {
        canvas.blendPixel(left + along, top + across, style.colour, style.opacity);
    });
}

void drawTextUpward(Canvas &canvas, int left, int bottom, std::string_view text, const TextStyle &style) {
    forEachInkedPixel(text, style, [&](int along, int across) {
        // The text's columns run up the screen and its rows to the right: `LOW`, 14 columns long,
        // fills rows bottom - 13 to bottom.
        canvas.blendPixel(left + across, bottom - along, style.colour, style.opacity);
    });
}

void drawTextCentred(Canvas &canvas, int centre, int top, std::string_view text, const TextStyle &style) {
    // A width of 14 round column 100 runs from 93 to 106; a width of 19 runs from 91 to 109, nine
    // columns on either side.
    drawText(canvas, centre - textWidth(text, style) / 2, top, text, style);
}

}  // namespace quorvane::artwork
