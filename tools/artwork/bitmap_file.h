// Bitmaps with a colour table, and their form as .bmp files: BITMAPFILEHEADER, then the DIB that
// a BITMAP resource holds (BITMAPINFOHEADER, colour table, rows bottom-up padded to 4 bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/artwork/canvas.h"
#include "tools/artwork/colour.h"
#include "tools/artwork/palette.h"

namespace quorvane::artwork {

struct IndexedBitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;  // 8 or 1
    std::vector<Rgb8> colourTable;
    std::vector<std::uint8_t> pixels;  // one colour-table index per pixel, top row first

    std::uint8_t at(int x, int y) const { return pixels[y * width + x]; }
    std::uint8_t &at(int x, int y) { return pixels[y * width + x]; }
    Colour colourAt(int x, int y) const { return fromRgb8(colourTable[at(x, y)]); }
};

// An 8-bit bitmap of `canvas` in the 256 colours of `palette`.
IndexedBitmap quantize(const Canvas &canvas, const Palette &palette);

std::vector<unsigned char> encodeBmpFile(const IndexedBitmap &bitmap);

}  // namespace quorvane::artwork
