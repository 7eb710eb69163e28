// Block transfers between surfaces.
//
// The rectangle is clipped to the destination and, where the operation reads a source, to the
// source too: pixels whose source lies outside the source surface are left as they are. Source
// pixels reach the destination's format as GDI converts them: a monochrome source pixel takes the
// destination surface's text colour for 0 and its background colour for 1; a colour source pixel
// becomes 1 in a monochrome destination where it equals the source surface's background colour,
// and 0 elsewhere.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "window/native/objects.h"

using quorvane::win32::Bitmap;
using quorvane::win32::DeviceContext;
using quorvane::win32::handles;

namespace {

struct Span {
    long long begin;
    long long end;
};

Span intersect(Span a, Span b) {
    return {std::max(a.begin, b.begin), std::min(a.end, b.end)};
}

// Converts source pixels to the destination's format.
class SourceConverter {
public:
    SourceConverter(const DeviceContext &source, const DeviceContext &destination, const Bitmap &from, const Bitmap &to)
        : fromMonochrome_(from.monochrome),
          toMonochrome_(to.monochrome),
          zeroColour_(quorvane::win32::toPixel(destination.textColour)),
          oneColour_(quorvane::win32::toPixel(destination.backgroundColour)),
          sourceBackground_(quorvane::win32::toPixel(source.backgroundColour)) {}

    std::uint32_t operator()(std::uint32_t pixel) const {
        if (fromMonochrome_ == toMonochrome_) return pixel;
        if (fromMonochrome_) return pixel ? oneColour_ : zeroColour_;
        return pixel == sourceBackground_ ? 1u : 0u;
    }

private:
    bool fromMonochrome_;
    bool toMonochrome_;
    std::uint32_t zeroColour_;
    std::uint32_t oneColour_;
    std::uint32_t sourceBackground_;
};

bool readsSource(DWORD rasterOperation) {
    return rasterOperation != WHITENESS;
}

bool isSupported(DWORD rasterOperation) {
    return rasterOperation == SRCCOPY || rasterOperation == SRCAND || rasterOperation == SRCPAINT ||
           rasterOperation == WHITENESS;
}

std::uint32_t combine(DWORD rasterOperation, std::uint32_t destination, std::uint32_t source, std::uint32_t white) {
    switch (rasterOperation) {
    case SRCCOPY:
        return source;
    case SRCAND:
        return destination & source;
    case SRCPAINT:
        return destination | source;
    default:
        return white;
    }
}

}  // namespace

BOOL BitBlt(HDC destinationDc, int x, int y, int width, int height, HDC sourceDc, int sourceX, int sourceY,
            DWORD rasterOperation) {
    const DeviceContext *destination = handles().find<DeviceContext>(destinationDc);
    const DeviceContext *source = readsSource(rasterOperation) ? handles().find<DeviceContext>(sourceDc) : nullptr;
    if (!destination || !isSupported(rasterOperation) || (readsSource(rasterOperation) && !source)) return FALSE;
    Bitmap *to = destination->surface();
    const Bitmap *from = source ? source->surface() : nullptr;
    if (!to || (source && !from)) return TRUE;  // the screen has no pixels to draw on or read

    // A negative extent reaches the other way from the corner, which it then includes, in both
    // surfaces alike (as GDI orders such a rectangle: a width of -2 at x = 3 covers x = 2 and 3).
    long long left = x, top = y, fromLeft = sourceX, fromTop = sourceY, wide = width, high = height;
    if (wide < 0) {
        left += wide + 1;
        fromLeft += wide + 1;
        wide = -wide;
    }
    if (high < 0) {
        top += high + 1;
        fromTop += high + 1;
        high = -high;
    }

    // Clip in destination coordinates; the source is offset from them by (dx, dy).
    const long long dx = fromLeft - left, dy = fromTop - top;
    Span columns = intersect({left, left + wide}, {0, to->width});
    Span rows = intersect({top, top + high}, {0, to->height});
    if (from) {
        columns = intersect(columns, {-dx, from->width - dx});
        rows = intersect(rows, {-dy, from->height - dy});
    }
    if (columns.begin >= columns.end || rows.begin >= rows.end) return TRUE;

    const std::size_t spanWidth = std::size_t(columns.end - columns.begin);
    // The destination first: should it draw into pixels it shares, it takes its copy before the
    // source is read, which may be the same bitmap.
    std::uint32_t *const toPixels = to->drawable();
    const std::uint32_t *const fromPixels = from ? from->pixels() : nullptr;
    // The commonest transfer by far, a whole frame between two surfaces of one format, row by row.
    if (from && from != to && rasterOperation == SRCCOPY && from->monochrome == to->monochrome) {
        for (long long row = rows.begin; row < rows.end; ++row)
            std::memcpy(&toPixels[std::size_t(row * to->width + columns.begin)],
                        &fromPixels[std::size_t((row + dy) * from->width + columns.begin + dx)],
                        spanWidth * sizeof(std::uint32_t));
        if (destination->window) destination->window->damage(columns.begin, rows.begin, columns.end, rows.end);
        return TRUE;
    }
    std::vector<std::uint32_t> block;
    if (from) {
        // Read the whole source block first, so that a copy within one surface sees no pixel it
        // has already written.
        const SourceConverter convert(*source, *destination, *from, *to);
        block.reserve(spanWidth * std::size_t(rows.end - rows.begin));
        for (long long row = rows.begin; row < rows.end; ++row)
            for (long long column = columns.begin; column < columns.end; ++column)
                block.push_back(convert(fromPixels[std::size_t((row + dy) * from->width + column + dx)]));
    }
    std::size_t next = 0;
    for (long long row = rows.begin; row < rows.end; ++row) {
        for (long long column = columns.begin; column < columns.end; ++column) {
            std::uint32_t &pixel = toPixels[std::size_t(row * to->width + column)];
            pixel = combine(rasterOperation, pixel, from ? block[next++] : 0, to->white());
        }
    }
    if (destination->window) destination->window->damage(columns.begin, rows.begin, columns.end, rows.end);
    return TRUE;
}
