/*
 * Turns a painted canvas into palette indices and serialises indexed bitmaps as .bmp bytes.
 * Quantizing yields an 8-bit bitmap with a full colour table, which the encoder accepts as it
 * stands; the encoder also takes one-bit bitmaps. Headers, table and rows are appended to one
 * buffer in file order, so the sizes and offsets are worked out beforehand.
 */
#include "tools/artwork/bitmap_file.h"

#include <cassert>
#include <cstddef>

namespace quorvane::artwork {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Low byte first whatever the host's byte order: 0x1234 is written as 0x34, 0x12.
void put16(std::vector<unsigned char> &out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xff));
}

void put32(std::vector<unsigned char> &out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Rounds the row up to whole 32-bit words: 10 one-bit pixels give (10 + 31) / 32 = 1 word, or 4
// bytes; 5 eight-bit pixels give 71 / 32 = 2 words, or 8 bytes.
std::uint32_t rowBytes(const IndexedBitmap &bitmap) {
    const auto bits = static_cast<std::uint32_t>(bitmap.width * bitmap.bitsPerPixel);
    return (bits + 31) / 32 * 4;
}

}  // namespace

IndexedBitmap quantize(const Canvas &canvas, const Palette &palette) {
    IndexedBitmap bitmap{canvas.deviceWidth(), canvas.deviceHeight(), 8, palette.entries(), {}};
    // Pads with black to exactly 256 entries, the table size encodeBmpFile asserts for 8 bits.
    bitmap.colourTable.resize(256, Rgb8{0, 0, 0});
    bitmap.pixels.reserve(static_cast<std::size_t>(canvas.deviceWidth()) * canvas.deviceHeight());
    for (int y = 0; y < canvas.deviceHeight(); ++y) {
        for (int x = 0; x < canvas.deviceWidth(); ++x)
            bitmap.pixels.push_back(palette.nearest(canvas.devicePixel(x, y)));
    }
    return bitmap;
}

std::vector<unsigned char> encodeBmpFile(const IndexedBitmap &bitmap) {
    assert(bitmap.bitsPerPixel == 8 || bitmap.bitsPerPixel == 1);
    const auto colours = static_cast<std::uint32_t>(1u << bitmap.bitsPerPixel);
    assert(bitmap.colourTable.size() == colours);
    const std::uint32_t stride = rowBytes(bitmap);
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(bitmap.height);
    // Each table entry takes four bytes, so pixels start at 14 + 40 + 1024 = 1078 for 8 bits and
    // at 62 for one bit.
    const std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * colours;

    std::vector<unsigned char> out;
    out.reserve(pixelOffset + imageSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, pixelOffset + imageSize);
    put32(out, 0);  // two reserved words
    put32(out, pixelOffset);

    put32(out, kInfoHeaderSize);
    put32(out, static_cast<std::uint32_t>(bitmap.width));
    put32(out, static_cast<std::uint32_t>(bitmap.height));  // positive: rows bottom-up
    put16(out, 1);                                          // planes
    put16(out, static_cast<std::uint32_t>(bitmap.bitsPerPixel));
    put32(out, 0);  // BI_RGB
    put32(out, imageSize);
    put32(out, 2835);  // 72 pixels per inch, both ways
    put32(out, 2835);
    put32(out, colours);
    put32(out, 0);  // all colours important

    for (const Rgb8 &entry : bitmap.colourTable) {
        // The file stores blue, green, red and a zero byte, the reverse of the order in Rgb8.
        out.push_back(entry[2]);
        out.push_back(entry[1]);
        out.push_back(entry[0]);
        out.push_back(0);
    }

    for (int y = bitmap.height - 1; y >= 0; --y) {
        // Starting from zeros supplies the padding bytes and the clear bits, so the one-bit branch
        // only has to set bits.
        std::vector<unsigned char> row(stride, 0);
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t index = bitmap.at(x, y);
            if (bitmap.bitsPerPixel == 8) {
                row[x] = index;
            } else if (index != 0) {
                // For x = 9 this sets 0x40 in byte 1.
                row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));  // leftmost pixel in the top bit
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace quorvane::artwork
