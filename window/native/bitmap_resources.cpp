// Bitmaps loaded from the module's embedded artwork.
//
// A bitmap resource is a DIB without its file header: a BITMAPINFOHEADER, a colour table and
// bottom-up rows padded to 4 bytes. Loading makes a device-dependent bitmap of it as GDI does: a
// one-bit DIB whose colour table is black then white becomes a monochrome bitmap with the same
// bits; any other DIB becomes a colour bitmap showing the colours of its table.
//
// The artwork never changes while the module is loaded, and every instance loads the same
// bitmaps, so each is decoded once for the process: every handle that loads it gets an object of
// its own that reads the one decoded copy until something draws into it.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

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

// A DIB decoded into the pixels of a device-dependent bitmap.
struct Decoded {
    int width;
    int height;
    bool monochrome;
    std::shared_ptr<const Bitmap::Pixels> pixels;
};

// Null pixels when the DIB is malformed or memory runs out.
Decoded decodeDib(const unsigned char *dib, std::size_t size) {
    constexpr std::size_t kHeaderSize = 40;
    if (!dib || size < kHeaderSize) return {};
    const std::uint32_t headerSize = readLittleEndian(dib, 4);
    const auto width = std::int32_t(readLittleEndian(dib + 4, 4));
    const auto storedHeight = std::int32_t(readLittleEndian(dib + 8, 4));
    const std::uint32_t planes = readLittleEndian(dib + 12, 2);
    const std::uint32_t bitsPerPixel = readLittleEndian(dib + 14, 2);
    const std::uint32_t compression = readLittleEndian(dib + 16, 4);
    std::uint32_t colours = readLittleEndian(dib + 32, 4);
    if (headerSize < kHeaderSize || headerSize > size || planes != 1 || compression != BI_RGB ||
        (bitsPerPixel != 1 && bitsPerPixel != 8) || width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN)
        return {};
    if (colours == 0) colours = 1u << bitsPerPixel;
    if (colours > 1u << bitsPerPixel) return {};

    const bool bottomUp = storedHeight > 0;
    const int height = bottomUp ? storedHeight : -storedHeight;
    const std::uint64_t stride = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    const std::uint64_t tableOffset = headerSize;
    const std::uint64_t rowsOffset = tableOffset + std::uint64_t(colours) * 4;
    if (rowsOffset + stride * std::uint64_t(height) > size) return {};

    std::uint32_t table[256] = {};  // entries past the stored table are black
    for (std::uint32_t i = 0; i < colours; ++i) table[i] = readLittleEndian(dib + tableOffset + 4 * i, 4);
    const bool monochrome = bitsPerPixel == 1 && table[0] == 0x000000 && table[1] == 0xFFFFFF;

    auto pixels = std::make_shared<Bitmap::Pixels>();
    pixels->reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = dib + rowsOffset + stride * std::uint64_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const unsigned index = bitsPerPixel == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1u;
            // A table entry is blue, green, red, reserved: read as a number, 0xXXRRGGBB.
            pixels->push_back(monochrome ? index : table[index] & 0xFFFFFF);
        }
    }
    return {width, height, monochrome, std::move(pixels)};
}

// Each embedded bitmap decoded, by the address of its bytes, which stay put and unchanged for as
// long as the module is loaded. Malformed ones are not kept: they load as nothing each time.
class DecodedArtwork {
public:
    Decoded find(const quorvane::resources::EmbeddedBitmap &embedded) {
        const std::lock_guard lock(mutex_);
        const Key key{embedded.dib, embedded.size};
        if (const auto found = decoded_.find(key); found != decoded_.end()) return found->second;
        Decoded decoded = decodeDib(embedded.dib, embedded.size);
        if (decoded.pixels) decoded_.emplace(key, decoded);
        return decoded;
    }

private:
    using Key = std::pair<const unsigned char *, std::size_t>;
    std::mutex mutex_;
    std::map<Key, Decoded> decoded_;
};

DecodedArtwork &decodedArtwork() {
    static DecodedArtwork artwork;
    return artwork;
}

HBITMAP loadEmbedded(const quorvane::resources::EmbeddedBitmap &embedded) {
    try {
        Decoded decoded = decodedArtwork().find(embedded);
        if (!decoded.pixels) return nullptr;
        return quorvane::win32::handles().create<Bitmap>(std::move(decoded.pixels), decoded.width, decoded.height,
                                                         decoded.monochrome);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR bitmapName) {
    if (!instance || !IS_INTRESOURCE(bitmapName) || instance != artworkModule()) return nullptr;
    const auto id = int(reinterpret_cast<ULONG_PTR>(bitmapName));
    const quorvane::resources::EmbeddedBitmap *embedded = quorvane::resources::findEmbeddedBitmap(id);
    return embedded ? loadEmbedded(*embedded) : nullptr;
}
