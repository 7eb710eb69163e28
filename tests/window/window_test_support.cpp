/*
 * Provides the windows and drawing surfaces that tests work on, and carries pictures into and out
 * of device contexts pixel by pixel. A test typically paints a Picture into a MemorySurface, lets
 * the code under test copy it, and compares what readPicture or readWindow brings back. Colours
 * stay COLORREF values throughout, so pictures compare exactly. Each device context borrowed here
 * is released in the function that took it.
 */
#include "tests/window/window_test_support.h"

#include <iomanip>
#include <ostream>

namespace quorvane::window_test {
namespace {

constexpr char kParentClass[] = "QuorvaneTestParent";

LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HINSTANCE testInstance() {
    return GetModuleHandleA(nullptr);
}

Picture Picture::filled(int width, int height, COLORREF colour) {
    return {width, height, std::vector<COLORREF>(std::size_t(width * height), colour)};
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails. RGB(0x20, 0x40,
// 0x60) prints as 604020, since red is the low byte.
void PrintTo(const Picture &picture, std::ostream *out) {
    *out << picture.width << " x " << picture.height << ", 0x00BBGGRR by rows:" << std::hex << std::setfill('0');
    for (int y = 0; y < picture.height; ++y) {
        *out << "\n ";
        for (int x = 0; x < picture.width; ++x) *out << ' ' << std::setw(6) << picture.at(x, y);
    }
    *out << std::dec;
}

Picture eightBitFixtureOn(int width, int height, COLORREF rest) {
    Picture picture = Picture::filled(width, height, rest);
    // Bounded by the 4 x 3 fixture and by the picture, so a 2 x 2 picture gets the first two
    // colours of the first two rows.
    for (int y = 0; y < 3 && y < height; ++y)
        for (int x = 0; x < 4 && x < width; ++x) picture.set(x, y, kEightBitColours[y][x]);
    return picture;
}

Picture readPicture(HDC dc, int width, int height) {
    Picture picture = Picture::filled(width, height, 0);
    // GetPixel returns CLR_INVALID for a point outside the clipping region, so hidden pixels show
    // up as ffffffff in a mismatch.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.set(x, y, GetPixel(dc, x, y));
    return picture;
}

Picture readWindow(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    Picture picture = readPicture(dc, int(client.right), int(client.bottom));
    ReleaseDC(window, dc);
    return picture;
}

HWND createParentWindow() {
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = parentProcedure;
    description.hInstance = testInstance();
    description.lpszClassName = kParentClass;
    RegisterClassExA(&description);  // fails harmlessly from the second parent on
    // Large enough to hold the plug-in's whole editor unclipped.
    return CreateWindowExA(0, kParentClass, "Window tests", WS_POPUP | WS_VISIBLE, 0, 0, 400, 450, nullptr, nullptr,
                           testInstance(), nullptr);
}

HWND sharedParentWindow() {
    static const HWND parent = createParentWindow();
    return parent;
}

// A bitmap compatible with a new memory surface is monochrome; one compatible with the screen is
// in the display's format.
MemorySurface::MemorySurface(int width, int height, bool monochrome)
    : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)), bitmap_(nullptr), held_(nullptr) {
    if (monochrome) {
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    } else {
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
    }
    // The bitmap the surface came with is kept, for the destructor to put back.
    held_ = SelectObject(dc_, bitmap_);
}

MemorySurface::~MemorySurface() {
    // A bitmap cannot be deleted while a surface has it selected, so the order of these three
    // calls matters.
    SelectObject(dc_, held_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

void MemorySurface::paint(const Picture &picture) {
    // SetPixel stores the nearest colour the bitmap can hold, so a monochrome surface may read
    // back differently from `picture`.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) SetPixel(dc_, x, y, picture.at(x, y));
}

}  // namespace quorvane::window_test
