// Reading the editor's bitmaps back into pixels, for tests that work out what a frame must show.
//
// The decoder takes the DIBs exactly as the module carries them (BITMAPINFOHEADER, colour table,
// rows) or whole .bmp files, and rejects what a Windows program could not read rather than
// guessing at it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvane::testing {

enum class PixelForm {
    Colour,  // 0x00RRGGBB
    Index,   // the colour-table index: for a 1-bit bitmap, its raw bit, 0 or 1
};

struct DecodedBitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool bottomUp = true;
    std::vector<std::uint32_t> colourTable;  // 0x00RRGGBB
    std::vector<std::uint32_t> pixels;       // top row first, in the form asked for

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A headerless DIB: 1, 4 or 8 bits per pixel with a colour table, or 24 or 32 without; BI_RGB
// only; either row order. On anything else, or too few bytes, gives nothing and says why in `error`.
std::optional<DecodedBitmap> decodeDib(std::span<const unsigned char> dib, PixelForm form,
                                       std::string *error = nullptr);

// A .bmp file: BITMAPFILEHEADER, then a DIB as above where the header's offset says.
std::optional<DecodedBitmap> decodeBmpFile(std::span<const unsigned char> file, PixelForm form,
                                           std::string *error = nullptr);

// The module's own bitmap `id` (resources::findEmbeddedBitmap), or nothing if it has none.
std::optional<DecodedBitmap> decodeArtwork(int id, PixelForm form = PixelForm::Colour);

// The whole of a file, or nothing if it cannot be read.
std::optional<std::vector<unsigned char>> readFileBytes(const std::string &path);

// Rec. 709 luma of a 0x00RRGGBB colour, from 0 to 255.
double luma(std::uint32_t colour);

}  // namespace quorvane::testing
