/*
 * Turns DIB bytes, bare or inside a .bmp file, into pixels stored top row first, as colours or as
 * raw table indices. decodeDib does the work in a fixed order: header checks, colour table, a
 * check that all rows are present, then unpacking. decodeBmpFile checks the file header around
 * that work, and decodeArtwork hands over the bytes of an embedded bitmap. The lengths are tested
 * before the bytes they cover are read, because the small read helpers check nothing themselves.
 * No state is kept between calls.
 */
#include "tests/resources/artwork_reader.h"

#include <fstream>
#include <iterator>
#include <limits>

#include "resources/embedded_bitmaps.h"

namespace quorvane::testing {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Far beyond anything the editor uses, small enough that sizes cannot overflow.
constexpr std::int64_t kLargestSide = 1 << 16;

// Little-endian, one byte at a time, so any offset works whatever its alignment. The caller must
// have made sure that the bytes exist.
std::uint32_t read16(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t read32(std::span<const unsigned char> bytes, std::size_t at) {
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

// Returning the empty result lets a caller reject its input and give the reason in one statement.
// The reason is dropped if no string was passed.
std::optional<DecodedBitmap> fail(std::string *error, const char *why) {
    if (error != nullptr) *error = why;
    return std::nullopt;
}

// Reads three bytes, so the fourth byte of a table entry or a 32-bit pixel is ignored. The bytes
// 01 02 03 become 0x030201.
std::uint32_t colourOf(std::span<const unsigned char> bytes, std::size_t at) {
    // Stored blue, green, red.
    return static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 1]) << 8 | bytes[at];
}

}  // namespace

std::optional<DecodedBitmap> decodeDib(std::span<const unsigned char> dib, PixelForm form, std::string *error) {
    if (dib.size() < kInfoHeaderSize) return fail(error, "shorter than a BITMAPINFOHEADER");
    const std::uint32_t headerSize = read32(dib, 0);
    // Headers longer than 40 bytes are accepted and their extra fields skipped. The upper limit
    // keeps offset within the data, so the later dib.size() - offset cannot wrap around.
    if (headerSize < kInfoHeaderSize || headerSize > dib.size()) return fail(error, "bad header size");
    const auto width = static_cast<std::int32_t>(read32(dib, 4));
    const auto height = static_cast<std::int32_t>(read32(dib, 8));
    const std::uint32_t planes = read16(dib, 12);
    const std::uint32_t bits = read16(dib, 14);
    const std::uint32_t compression = read32(dib, 16);
    const std::uint32_t coloursUsed = read32(dib, 32);
    if (planes != 1) return fail(error, "not one plane");
    if (compression != 0) return fail(error, "compressed");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return fail(error, "unsupported pixel depth");
    // Widened before it is negated, because the most negative 32-bit height has no positive
    // counterpart in 32 bits. Here it becomes 2147483648 and is refused as too large.
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (width <= 0 || rows == 0 || width > kLargestSide || rows > kLargestSide) return fail(error, "bad size");

    DecodedBitmap bitmap;
    bitmap.width = width;
    bitmap.height = static_cast<int>(rows);
    bitmap.bitsPerPixel = static_cast<int>(bits);
    bitmap.bottomUp = height > 0;

    std::size_t offset = headerSize;
    // Deeper pixels hold their colour themselves, so for them the rows are taken to start right
    // after the header.
    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        // Zero stands for a full table: 2 entries at 1 bit, 16 at 4 bits, 256 at 8 bits.
        const std::uint32_t colours = coloursUsed == 0 ? most : coloursUsed;
        if (colours > most) return fail(error, "colour table larger than the pixel depth allows");
        if (dib.size() - offset < 4 * static_cast<std::size_t>(colours)) return fail(error, "colour table cut short");
        for (std::uint32_t entry = 0; entry < colours; ++entry)
            bitmap.colourTable.push_back(colourOf(dib, offset + 4 * entry));
        offset += 4 * static_cast<std::size_t>(colours);
    }

    // Each row is padded to a multiple of 4 bytes: 3 pixels of 8 bits are 24 bits, which take 4
    // bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // Counts the complete rows that are left instead of multiplying the row count by the stride.
    // The width is at least 1 here, so the stride is at least 4 and never zero. The last row needs
    // its padding too.
    if ((dib.size() - offset) / stride < static_cast<std::size_t>(rows)) return fail(error, "pixel rows cut short");

    bitmap.pixels.reserve(static_cast<std::size_t>(width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        // With a positive height the last stored row is the top one: for two rows, y = 0 reads
        // stored row 1.
        const int stored = bitmap.bottomUp ? bitmap.height - 1 - y : y;
        const std::size_t rowStart = offset + static_cast<std::size_t>(stored) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            if (bits > 8) {
                bitmap.pixels.push_back(colourOf(dib, rowStart + static_cast<std::size_t>(x) * (bits / 8)));
                continue;
            }
            // At 4 bits, x = 1 starts at bit 4, so the shift is 8 - 4 - 4 = 0 and the low half of
            // byte 0 is taken. At 1 bit, x = 8 starts at bit 8, which is byte 1 with a shift of 7.
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            const unsigned byte = dib[rowStart + bit / 8];
            // The leftmost pixel sits in the byte's top bits.
            const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            if (form == PixelForm::Index) {
                bitmap.pixels.push_back(index);
            } else {
                // A table may be shorter than the depth allows, so an index can point past it.
                // Only the colour form has to refuse that; the index form returns the number as it
                // is.
                if (index >= bitmap.colourTable.size()) return fail(error, "pixel beyond the colour table");
                bitmap.pixels.push_back(bitmap.colourTable[index]);
            }
        }
    }
    return bitmap;
}

std::optional<DecodedBitmap> decodeBmpFile(std::span<const unsigned char> file, PixelForm form, std::string *error) {
    if (file.size() < kFileHeaderSize + kInfoHeaderSize) return fail(error, "shorter than the .bmp headers");
    if (file[0] != 'B' || file[1] != 'M') return fail(error, "no BM signature");
    if (read32(file, 2) != file.size()) return fail(error, "file size field disagrees with the file");
    // The DIB's own checks run first, and their reason is passed on. The offset check below needs
    // the table size they establish.
    auto bitmap = decodeDib(file.subspan(kFileHeaderSize), form, error);
    if (!bitmap) return bitmap;
    const std::size_t tableBytes = 4 * bitmap->colourTable.size();
    // decodeDib reads the rows directly behind the table and never sees this field, so a file with
    // a gap there would be misread. With four colours the offset must be 14 + 40 + 16 = 70.
    if (read32(file, 10) != kFileHeaderSize + read32(file, kFileHeaderSize) + tableBytes) {
        return fail(error, "pixel offset does not follow the colour table");
    }
    return bitmap;
}

std::optional<DecodedBitmap> decodeArtwork(int id, PixelForm form) {
    const resources::EmbeddedBitmap *embedded = resources::findEmbeddedBitmap(id);
    if (embedded == nullptr) return std::nullopt;
    return decodeDib({embedded->dib, embedded->size}, form);
}

std::optional<std::vector<unsigned char>> readFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators copy the raw bytes, white space included. An empty file gives an
    // empty vector, which is different from no result.
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reaching the end of the file is normal; bad() reports a read that broke off, whose partial
    // bytes must not be passed on as the whole file.
    if (in.bad()) return std::nullopt;
    return bytes;
}

double luma(std::uint32_t colour) {
    // The weights add up to 1, so white gives 255. Bits above the lowest 24 are ignored.
    return 0.2126 * (colour >> 16 & 0xff) + 0.7152 * (colour >> 8 & 0xff) + 0.0722 * (colour & 0xff);
}

}  // namespace quorvane::testing
