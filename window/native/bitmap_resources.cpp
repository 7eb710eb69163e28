// Bitmaps loaded from the module's embedded artwork.
//
// A bitmap resource is a DIB without its file header: a BITMAPINFOHEADER, a colour table and
// bottom-up rows padded to 4 bytes. Loading makes a device-dependent bitmap of it as GDI does: a
// one-bit DIB whose colour table is black then white becomes a monochrome bitmap with the same
// bits; any other DIB becomes a colour bitmap showing the colours of its table.
//
// The artwork never changes while the module is loaded, and every instance loads the same
// bitmaps, so each is decoded once for the process: every handle that loads it gets an object of
// its own that reads the one decoded copy until something draws into it. Loading reads only the
// header; the pixels are decoded when a bitmap is first selected or read, which is when an
// editor first draws, so an instance whose editor never opens holds none of them.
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

// A DIB's layout, read from its header and checked against its size.
struct Layout {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    bool monochrome = false;
    std::uint32_t bitsPerPixel = 0;
    std::uint64_t stride = 0;
    std::uint64_t rowsOffset = 0;
    std::uint32_t table[256] = {};  // entries past the stored table are black
};

// False when the DIB is malformed.
bool readLayout(const unsigned char *dib, std::size_t size, Layout &layout) {
    constexpr std::size_t kHeaderSize = 40;
    if (!dib || size < kHeaderSize) return false;
    const std::uint32_t headerSize = readLittleEndian(dib, 4);
    const auto width = std::int32_t(readLittleEndian(dib + 4, 4));
    const auto storedHeight = std::int32_t(readLittleEndian(dib + 8, 4));
    const std::uint32_t planes = readLittleEndian(dib + 12, 2);
    const std::uint32_t bitsPerPixel = readLittleEndian(dib + 14, 2);
    const std::uint32_t compression = readLittleEndian(dib + 16, 4);
    std::uint32_t colours = readLittleEndian(dib + 32, 4);
    if (headerSize < kHeaderSize || headerSize > size || planes != 1 || compression != BI_RGB ||
        (bitsPerPixel != 1 && bitsPerPixel != 8) || width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN)
        return false;
    if (colours == 0) colours = 1u << bitsPerPixel;
    if (colours > 1u << bitsPerPixel) return false;

    layout.bottomUp = storedHeight > 0;
    layout.width = width;
    layout.height = layout.bottomUp ? storedHeight : -storedHeight;
    layout.bitsPerPixel = bitsPerPixel;
    layout.stride = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    const std::uint64_t tableOffset = headerSize;
    layout.rowsOffset = tableOffset + std::uint64_t(colours) * 4;
    if (layout.rowsOffset + layout.stride * std::uint64_t(layout.height) > size) return false;
    for (std::uint32_t i = 0; i < colours; ++i) layout.table[i] = readLittleEndian(dib + tableOffset + 4 * i, 4);
    layout.monochrome = bitsPerPixel == 1 && layout.table[0] == 0x000000 && layout.table[1] == 0xFFFFFF;
    return true;
}

// The pixels of a device-dependent bitmap made from a DIB whose layout was read.
std::shared_ptr<const Bitmap::Pixels> decodeRows(const unsigned char *dib, const Layout &layout) {
    auto pixels = std::make_shared<Bitmap::Pixels>();
    pixels->reserve(std::size_t(layout.width) * std::size_t(layout.height));
    for (int y = 0; y < layout.height; ++y) {
        const unsigned char *row =
            dib + layout.rowsOffset + layout.stride * std::uint64_t(layout.bottomUp ? layout.height - 1 - y : y);
        for (int x = 0; x < layout.width; ++x) {
            const unsigned index = layout.bitsPerPixel == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1u;
            // A table entry is blue, green, red, reserved: read as a number, 0xXXRRGGBB.
            pixels->push_back(layout.monochrome ? index : layout.table[index] & 0xFFFFFF);
        }
    }
    return pixels;
}

// Each embedded bitmap decoded, by the address of its bytes, which stay put and unchanged for as
// long as the module is loaded. Only bitmaps whose layout was read are decoded.
class DecodedArtwork {
public:
    std::shared_ptr<const Bitmap::Pixels> find(const quorvane::resources::EmbeddedBitmap &embedded) {
        const std::lock_guard lock(mutex_);
        const Key key{embedded.dib, embedded.size};
        if (const auto found = decoded_.find(key); found != decoded_.end()) return found->second;
        Layout layout;
        if (!readLayout(embedded.dib, embedded.size, layout)) return nullptr;
        auto pixels = decodeRows(embedded.dib, layout);
        decoded_.emplace(key, pixels);
        return pixels;
    }

private:
    using Key = std::pair<const unsigned char *, std::size_t>;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const Bitmap::Pixels>> decoded_;
};

DecodedArtwork &decodedArtwork() {
    static DecodedArtwork artwork;
    return artwork;
}

std::shared_ptr<const Bitmap::Pixels> decodeEmbedded(const void *source) {
    try {
        return decodedArtwork().find(*static_cast<const quorvane::resources::EmbeddedBitmap *>(source));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// A malformed bitmap loads as nothing.
HBITMAP loadEmbedded(const quorvane::resources::EmbeddedBitmap &embedded) {
    Layout layout;
    if (!readLayout(embedded.dib, embedded.size, layout)) return nullptr;
    try {
        return quorvane::win32::handles().create<Bitmap>(&decodeEmbedded, &embedded, layout.width, layout.height,
                                                         layout.monochrome);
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
