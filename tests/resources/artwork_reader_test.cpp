// The decoder the editor's tests compute expected frames with: pixel order, bit order, and no
// reading past the bytes it is given.
#include "tests/resources/artwork_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorvane::testing {
namespace {

// The cast keeps the lowest eight bits, so the low byte goes out first and the high byte second.
void put16(std::vector<unsigned char> &out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char> &out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// makeDib writes these fields as given, without checking that they fit together, which is how the
// tests build malformed bitmaps. The last two have defaults so that ordinary cases can leave them
// out.
struct DibSpec {
    std::int32_t width;
    std::int32_t height;  // negative: top-down
    std::uint32_t bits;
    std::vector<std::uint32_t> colourTable;  // 0x00RRGGBB
    std::vector<unsigned char> rows;         // as stored, padding included
    std::uint32_t planes = 1;
    std::uint32_t compression = 0;
};

std::vector<unsigned char> makeDib(const DibSpec &spec) {
    std::vector<unsigned char> out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(spec.width));
    // A height of -2 is written as 0xfffffffe, which the decoder's cast to a signed type turns
    // back into -2.
    put32(out, static_cast<std::uint32_t>(spec.height));
    put16(out, spec.planes);
    put16(out, spec.bits);
    put32(out, spec.compression);
    put32(out, static_cast<std::uint32_t>(spec.rows.size()));
    put32(out, 0);
    put32(out, 0);
    // The number of colours used. An empty table writes 0, which a reader takes as a full table at
    // depths up to 8 bits.
    put32(out, static_cast<std::uint32_t>(spec.colourTable.size()));
    put32(out, 0);
    for (const std::uint32_t colour : spec.colourTable) {
        out.push_back(static_cast<unsigned char>(colour));
        out.push_back(static_cast<unsigned char>(colour >> 8));
        out.push_back(static_cast<unsigned char>(colour >> 16));
        // The unused fourth byte that makes each entry 4 bytes long.
        out.push_back(0);
    }
    out.insert(out.end(), spec.rows.begin(), spec.rows.end());
    return out;
}

// 3 × 2, 8 bits: the stored first row is the bottom one.
const DibSpec kEightBit{3, 2, 8, {0x000000, 0xff0000, 0x00ff00, 0x0000ff}, {1, 2, 3, 0, 3, 2, 1, 0}};

TEST(ArtworkReader, RowsAreBottomUpUnlessTheHeightIsNegative) {
    // The second stored row, 3 2 1, is the top one, so the pixels begin blue, green, red. The zero
    // ending each stored row is padding and must not appear among them.
    const auto bottomUp = decodeDib(makeDib(kEightBit), PixelForm::Colour);
    ASSERT_TRUE(bottomUp);
    EXPECT_EQ(bottomUp->pixels,
              (std::vector<std::uint32_t>{0x0000ff, 0x00ff00, 0xff0000, 0xff0000, 0x00ff00, 0x0000ff}));

    DibSpec topDown = kEightBit;
    // The bytes of the rows stay the same; only the sign of the height changes, so 1 2 3 now comes
    // first.
    topDown.height = -2;
    const auto indices = decodeDib(makeDib(topDown), PixelForm::Index);
    ASSERT_TRUE(indices);
    EXPECT_FALSE(indices->bottomUp);
    EXPECT_EQ(indices->pixels, (std::vector<std::uint32_t>{1, 2, 3, 3, 2, 1}));
}

TEST(ArtworkReader, OneBitPixelsRunFromTheTopBitAcrossBytes) {
    // 9 wide: the ninth pixel is the top bit of the second byte.
    const DibSpec spec{9, 1, 1, {0xffffff, 0x000000}, {0b10100000, 0b10000000, 0, 0}};
    const auto bits = decodeDib(makeDib(spec), PixelForm::Index);
    ASSERT_TRUE(bits);
    // The nine pixels need two bytes, and padding extends the row to four. The ninth pixel comes
    // from the top bit of the second byte.
    EXPECT_EQ(bits->pixels, (std::vector<std::uint32_t>{1, 0, 1, 0, 0, 0, 0, 0, 1}));
    const auto colours = decodeDib(makeDib(spec), PixelForm::Colour);
    ASSERT_TRUE(colours);
    // The table starts with white, so a set bit is black and a clear one white.
    EXPECT_EQ(colours->at(0, 0), 0x000000u);
    EXPECT_EQ(colours->at(1, 0), 0xffffffu);
}

TEST(ArtworkReader, EveryShortenedDibIsRejected) {
    const std::vector<unsigned char> whole = makeDib(kEightBit);
    // The whole DIB is 40 + 16 + 8 = 64 bytes, so the lengths tried run from 0 to 63. At 63 only
    // the last padding byte is missing, and that is still refused.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        // Copied into a vector of exactly this length, so a read beyond the cut would leave the
        // vector instead of finding the remaining bytes.
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(decodeDib(cut, PixelForm::Colour)) << size << " bytes";
    }
}

TEST(ArtworkReader, HeadersItCannotReadAreRejectedWithAReason) {
    struct Case {
        const char *what;
        DibSpec spec;
    };
    // Each case breaks one rule and keeps the rest plausible. The 16-bit one, for example, has its
    // full 16 bytes of rows (two of 8), so the depth is what gets it refused. The trailing numbers
    // are planes and compression.
    const Case cases[] = {
        {"two planes", {3, 2, 8, kEightBit.colourTable, kEightBit.rows, 2}},
        {"run-length compressed", {3, 2, 8, kEightBit.colourTable, kEightBit.rows, 1, 1}},
        {"16 bits", {3, 2, 16, {}, std::vector<unsigned char>(16)}},
        {"no width", {0, 2, 8, kEightBit.colourTable, kEightBit.rows}},
        {"no height", {3, 0, 8, kEightBit.colourTable, kEightBit.rows}},
        {"negative width", {-3, 2, 8, kEightBit.colourTable, kEightBit.rows}},
        {"three colours for one bit", {8, 1, 1, {0, 1, 2}, {0, 0, 0, 0}}},
    };
    for (const Case &bad : cases) {
        std::string error;
        EXPECT_FALSE(decodeDib(makeDib(bad.spec), PixelForm::Colour, &error)) << bad.what;
        // A refusal must also say why, whichever check made it.
        EXPECT_FALSE(error.empty()) << bad.what;
    }

    // An index past a short colour table has no colour; its index is still there to read.
    const DibSpec shortTable{3, 2, 8, {0x000000, 0xff0000}, kEightBit.rows};
    // The table has two entries, yet the top row starts with index 3, so the colour form fails at
    // its first pixel.
    EXPECT_FALSE(decodeDib(makeDib(shortTable), PixelForm::Colour));
    EXPECT_TRUE(decodeDib(makeDib(shortTable), PixelForm::Index));
}

TEST(ArtworkReader, BmpFileHeaderMustAgreeWithTheDibBehindIt) {
    const std::vector<unsigned char> dib = makeDib(kEightBit);
    // Builds a file around the same valid DIB with the two header fields under the caller's
    // control, so only those decide whether it is accepted.
    const auto fileOf = [&](std::uint32_t sizeField, std::uint32_t offsetField) {
        std::vector<unsigned char> file{'B', 'M'};
        put32(file, sizeField);
        put32(file, 0);
        put32(file, offsetField);
        file.insert(file.end(), dib.begin(), dib.end());
        return file;
    };
    const auto size = static_cast<std::uint32_t>(14 + dib.size());
    // File header, info header and four table entries: 70. The whole file is 14 + 64 = 78 bytes.
    const std::uint32_t offset = 14 + 40 + 4 * 4;
    EXPECT_TRUE(decodeBmpFile(fileOf(size, offset), PixelForm::Colour));
    EXPECT_FALSE(decodeBmpFile(fileOf(size + 1, offset), PixelForm::Colour));
    // An offset of 74 would leave a gap of 4 bytes between the table and the rows.
    EXPECT_FALSE(decodeBmpFile(fileOf(size, offset + 4), PixelForm::Colour));
    std::vector<unsigned char> unsigned_ = fileOf(size, offset);
    unsigned_[0] = 'X';
    EXPECT_FALSE(decodeBmpFile(unsigned_, PixelForm::Colour));
}

}  // namespace
}  // namespace quorvane::testing
