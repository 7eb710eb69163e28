// Brushes and bitmaps: making them, describing them, reading their pixels, releasing them.
#include <algorithm>
#include <cstring>

#include "window/native/objects.h"

using quorvane::win32::Bitmap;
using quorvane::win32::Brush;
using quorvane::win32::DeviceContext;
using quorvane::win32::handles;

// The mask drops the top byte, so 0x01FFFFFF is stored as 0xFFFFFF.
HBRUSH CreateSolidBrush(COLORREF colour) {
    return handles().create<Brush>(colour & 0xFFFFFF);
}

// The bitmap takes the format of what the surface draws onto: a new memory surface still holds
// its monochrome stock bitmap, so a bitmap compatible with it is monochrome too, as with GDI.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    const DeviceContext *surface = handles().find<DeviceContext>(dc);
    if (!surface || width < 0 || height < 0) return nullptr;
    // An empty size yields the shared stock bitmap, which the caller may still pass to
    // `DeleteObject`: that reports success and leaves it alive.
    if (width == 0 || height == 0) return quorvane::win32::stockBitmap();
    return handles().create<Bitmap>(width, height, surface->monochrome());
}

BOOL DeleteObject(HGDIOBJ object) {
    if (auto *bitmap = handles().find<Bitmap>(object)) {
        if (bitmap == quorvane::win32::stockBitmap()) return TRUE;
        // The surface keeps a plain pointer to its bitmap. `SelectObject` with another bitmap, or
        // `DeleteDC`, clears `selectedInto` and makes deletion possible.
        if (bitmap->selectedInto) return FALSE;  // still held by a surface
        handles().destroy(object);
        return TRUE;
    }
    if (handles().find<Brush>(object)) {
        handles().destroy(object);
        return TRUE;
    }
    // A live handle of another kind, such as a surface, just fails; only one that is not alive is
    // noted.
    if (!handles().find<quorvane::win32::Object>(object)) quorvane::win32::noteFailedRelease(object);
    return FALSE;
}

// A null buffer asks for the size needed, and one that is too small gets nothing. For a width of
// 17, the row size reported is 4 bytes in monochrome and 68 in colour.
int GetObjectA(HANDLE object, int size, LPVOID buffer) {
    const Bitmap *bitmap = handles().find<Bitmap>(object);
    if (!bitmap) return 0;
    if (!buffer) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    BITMAP description{};
    description.bmWidth = bitmap->width;
    description.bmHeight = bitmap->height;
    // Rows of a device-dependent bitmap are padded to 16 bits.
    description.bmWidthBytes = bitmap->monochrome ? (bitmap->width + 15) / 16 * 2 : bitmap->width * 4;
    description.bmPlanes = 1;
    description.bmBitsPixel = bitmap->monochrome ? 1 : 32;
    std::memcpy(buffer, &description, sizeof description);
    return int(sizeof(BITMAP));
}

int GetDIBits(HDC dc, HBITMAP bitmapHandle, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO *info, UINT usage) {
    Bitmap *bitmap = handles().find<Bitmap>(bitmapHandle);
    if (!handles().find<DeviceContext>(dc) || !bitmap || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    // Pixels of an embedded bitmap may not be decoded yet; the `at` calls below need them.
    if (!bitmap->ready()) return 0;
    const BITMAPINFOHEADER &header = info->bmiHeader;
    const bool bottomUp = header.biHeight > 0;
    // Widened before negating, since the lowest `int` has no positive counterpart.
    const long long rows = bottomUp ? header.biHeight : -static_cast<long long>(header.biHeight);
    // Nothing is scaled, so the header must give the bitmap's exact size, at 32 bits per pixel.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 || header.biCompression != BI_RGB ||
        header.biWidth != bitmap->width || rows != bitmap->height)
        return 0;
    const long long first = startScan;
    // With a height of 10, asking for 5 rows from 8 gives `last` = 10 and copies two. Starting at
    // 12 copies none, and the final `max` turns -2 into 0.
    const long long last = std::min<long long>(first + scanLines, bitmap->height);
    auto *out = static_cast<std::uint32_t *>(bits);
    for (long long scan = first; scan < last; ++scan) {
        // Scan 0 is the bottom row in bottom-up order: of 10 rows, scan 8 reads row 1. Output
        // starts at `bits` whatever `startScan` is.
        const int row = int(bottomUp ? bitmap->height - 1 - scan : scan);
        for (int x = 0; x < bitmap->width; ++x) {
            const std::uint32_t pixel = bitmap->at(x, row);
            *out++ = bitmap->monochrome ? (pixel ? 0xFFFFFFu : 0u) : pixel;
        }
    }
    return int(std::max<long long>(last - first, 0));
}
