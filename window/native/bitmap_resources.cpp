// Bitmaps loaded from the module's embedded artwork.
//
// A bitmap resource is a DIB without its file header: a BITMAPINFOHEADER, a colour table and
// bottom-up rows padded to 4 bytes. Loading makes a device-dependent bitmap of it as GDI does: a
// one-bit DIB whose colour table is black then white becomes a monochrome bitmap with the same
// bits; any other DIB becomes a colour bitmap showing the colours of its table.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

#include "resources/embedded_bitmaps.h"
#include "window/native/objects.h"

using quorvane::win32::Bitmap;

namespace {

std::uint32_t readLittleEndian(const unsigned char *bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// The module whose resources these are: the one into which the embedded artwork is linked.
HMODULE artworkModule() {
    Dl_info info{};
    const auto address = reinterpret_cast<const void *>(&quorvane::resources::findEmbeddedBitmap);
    return dladdr(address, &info) ? static_cast<HMODULE>(info.dli_fbase) : nullptr;
}

HBITMAP bitmapFromDib(const unsigned char *dib, std::size_t size) {
    constexpr std::size_t kHeaderSize = 40;
    if (!dib || size < kHeaderSize) return nullptr;
    const std::uint32_t headerSize = readLittleEndian(dib, 4);
    const auto width = std::int32_t(readLittleEndian(dib + 4, 4));
    const auto storedHeight = std::int32_t(readLittleEndian(dib + 8, 4));
    const std::uint32_t planes = readLittleEndian(dib + 12, 2);
    const std::uint32_t bitsPerPixel = readLittleEndian(dib + 14, 2);
    const std::uint32_t compression = readLittleEndian(dib + 16, 4);
    std::uint32_t colours = readLittleEndian(dib + 32, 4);
    if (headerSize < kHeaderSize || headerSize > size || planes != 1 || compression != BI_RGB ||
        (bitsPerPixel != 1 && bitsPerPixel != 8) || width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN)
        return nullptr;
    if (colours == 0) colours = 1u << bitsPerPixel;
    if (colours > 1u << bitsPerPixel) return nullptr;

    const bool bottomUp = storedHeight > 0;
    const int height = bottomUp ? storedHeight : -storedHeight;
    const std::uint64_t stride = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    const std::uint64_t tableOffset = headerSize;
    const std::uint64_t rowsOffset = tableOffset + std::uint64_t(colours) * 4;
    if (rowsOffset + stride * std::uint64_t(height) > size) return nullptr;

    std::uint32_t table[256] = {};  // entries past the stored table are black
    for (std::uint32_t i = 0; i < colours; ++i) table[i] = readLittleEndian(dib + tableOffset + 4 * i, 4);
    const bool monochrome = bitsPerPixel == 1 && table[0] == 0x000000 && table[1] == 0xFFFFFF;

    Bitmap *bitmap = quorvane::win32::handles().create<Bitmap>(width, height, monochrome);
    if (!bitmap) return nullptr;
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = dib + rowsOffset + stride * std::uint64_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const unsigned index = bitsPerPixel == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1u;
            // A table entry is blue, green, red, reserved: read as a number, 0xXXRRGGBB.
            bitmap->at(x, y) = monochrome ? index : table[index] & 0xFFFFFF;
        }
    }
    return bitmap;
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR bitmapName) {
    if (!instance || !IS_INTRESOURCE(bitmapName) || instance != artworkModule()) return nullptr;
    const auto id = int(reinterpret_cast<ULONG_PTR>(bitmapName));
    const quorvane::resources::EmbeddedBitmap *embedded = quorvane::resources::findEmbeddedBitmap(id);
    return embedded ? bitmapFromDib(embedded->dib, embedded->size) : nullptr;
}
