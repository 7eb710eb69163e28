// Drawing surfaces: memory surfaces and the bitmaps put into them, surfaces borrowed onto a
// window, their two colours, and single pixels.
#include <utility>

#include "window/native/objects.h"

using quorvane::win32::Bitmap;
using quorvane::win32::DeviceContext;
using quorvane::win32::handles;
using quorvane::win32::Window;

namespace {

Bitmap *surfaceAt(HDC dc, int x, int y) {
    const DeviceContext *surface = handles().find<DeviceContext>(dc);
    Bitmap *pixels = surface ? surface->surface() : nullptr;
    return pixels && pixels->contains(x, y) ? pixels : nullptr;
}

COLORREF colourOf(const Bitmap &pixels, std::uint32_t pixel) {
    return pixels.monochrome ? (pixel ? RGB(255, 255, 255) : RGB(0, 0, 0)) : quorvane::win32::toColorRef(pixel);
}

COLORREF exchangeColour(HDC dc, COLORREF DeviceContext::*colour, COLORREF value) {
    DeviceContext *surface = handles().find<DeviceContext>(dc);
    return surface ? std::exchange(surface->*colour, value & 0xFFFFFF) : CLR_INVALID;
}

}  // namespace

HDC CreateCompatibleDC(HDC dc) {
    if (dc && !handles().find<DeviceContext>(dc)) return nullptr;
    Bitmap *stock = quorvane::win32::stockBitmap();
    return stock ? handles().create<DeviceContext>(stock, nullptr) : nullptr;
}

BOOL DeleteDC(HDC dc) {
    DeviceContext *surface = handles().find<DeviceContext>(dc);
    if (!surface) {
        quorvane::win32::noteFailedRelease(dc);
        return FALSE;
    }
    if (!surface->isMemory()) return FALSE;  // a borrowed surface goes back through ReleaseDC
    if (surface->selected->selectedInto == surface) surface->selected->selectedInto = nullptr;
    handles().destroy(dc);
    return TRUE;
}

// Only bitmaps go into surfaces here, and only into memory surfaces. A bitmap is in at most one
// surface at a time; the stock bitmap is the exception, being what every new surface holds.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext *surface = handles().find<DeviceContext>(dc);
    Bitmap *bitmap = handles().find<Bitmap>(object);
    if (!surface || !bitmap || !surface->isMemory()) return nullptr;
    const bool stock = bitmap == quorvane::win32::stockBitmap();
    if (!stock && bitmap->selectedInto && bitmap->selectedInto != surface) return nullptr;
    if (!bitmap->ready()) return nullptr;
    Bitmap *previous = surface->selected;
    if (previous->selectedInto == surface) previous->selectedInto = nullptr;
    surface->selected = bitmap;
    if (!stock) bitmap->selectedInto = surface;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    return exchangeColour(dc, &DeviceContext::textColour, colour);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    return exchangeColour(dc, &DeviceContext::backgroundColour, colour);
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Bitmap *pixels = surfaceAt(dc, x, y);
    return pixels ? colourOf(*pixels, pixels->at(x, y)) : CLR_INVALID;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    Bitmap *pixels = surfaceAt(dc, x, y);
    if (!pixels) return CLR_INVALID;
    if (Window *window = handles().find<DeviceContext>(dc)->window) window->damage(x, y, x + 1, y + 1);
    const std::uint32_t pixel = quorvane::win32::toPixel(colour & 0xFFFFFF);
    pixels->drawableAt(x, y) = pixels->monochrome ? (quorvane::win32::nearerToWhite(pixel) ? 1u : 0u) : pixel;
    return colourOf(*pixels, pixels->at(x, y));
}

// A null window borrows the screen's surface, which has the display's format but, with no screen
// here, no pixels.
HDC GetDC(HWND window) {
    Window *target = handles().find<Window>(window);
    if (window && !target) return nullptr;
    return handles().create<DeviceContext>(nullptr, target);
}

// What was drawn through the surface reaches the screen when it is given back, in one transfer.
int ReleaseDC(HWND, HDC dc) {
    const DeviceContext *surface = handles().find<DeviceContext>(dc);
    if (!surface) {
        quorvane::win32::noteFailedRelease(dc);
        return 0;
    }
    if (surface->isMemory()) return 0;
    if (surface->window) surface->window->showDamage();
    handles().destroy(dc);
    return 1;
}
