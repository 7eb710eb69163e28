// What the window tests share, natively and under Windows alike: the fixture bitmaps' contents, a
// parent window, memory surfaces to draw test pictures in, and reading pixels back.
#pragma once

#include <iosfwd>
#include <vector>

#include "tests/window/fixture_ids.h"
#include "window/win32.h"

namespace quorvane::window_test {

// The module of the running test program, which carries the fixture bitmaps.
HINSTANCE testInstance();

// FIXTURE_EIGHT_BIT, top row first.
inline constexpr COLORREF kEightBitColours[3][4] = {
    {RGB(0xFF, 0, 0), RGB(0, 0xFF, 0), RGB(0, 0, 0xFF), RGB(0xFF, 0xFF, 0xFF)},
    {RGB(0, 0, 0), RGB(0x80, 0x80, 0x80), RGB(0xFF, 0xFF, 0), RGB(0, 0xFF, 0xFF)},
    {RGB(0xFF, 0, 0xFF), RGB(0x12, 0x34, 0x56), RGB(0xAB, 0xCD, 0xEF), RGB(0x01, 0x02, 0x03)}};
// The bits of the one-bit fixtures, top row first.
inline constexpr int kOneBitPattern[2][10] = {{1, 0, 1, 1, 0, 0, 1, 1, 1, 0}, {0, 1, 0, 0, 1, 1, 0, 0, 0, 1}};

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

struct Picture {
    static Picture filled(int width, int height, COLORREF colour);

    COLORREF at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
    void set(int x, int y, COLORREF colour) { pixels[std::size_t(y * width + x)] = colour; }
    bool operator==(const Picture &) const = default;

    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
};
void PrintTo(const Picture &picture, std::ostream *out);

// The FIXTURE_EIGHT_BIT picture placed at the top left of a `width` x `height` picture of `rest`.
Picture eightBitFixtureOn(int width, int height, COLORREF rest);

Picture readPicture(HDC dc, int width, int height);
// The client area, read through a surface borrowed onto the window.
Picture readWindow(HWND window);

// A new visible top-level window to hold windows under test; the caller destroys it.
HWND createParentWindow();
// One such window for the whole test program: under Wine, making and destroying a top-level
// window costs seconds.
HWND sharedParentWindow();

// A memory surface holding a bitmap of its own: in the display's format, or monochrome.
class MemorySurface {
public:
    MemorySurface(int width, int height, bool monochrome = false);
    ~MemorySurface();
    MemorySurface(const MemorySurface &) = delete;
    MemorySurface &operator=(const MemorySurface &) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    void paint(const Picture &picture);
    Picture read() const { return readPicture(dc_, width_, height_); }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ held_;
};

}  // namespace quorvane::window_test
