// The real X11 window behind a native window that lives inside a host's X11 window.
//
// Each one has an X connection of its own, opened when the window is made and closed when it is
// destroyed: it never touches the host's connection or event loop, and two windows on two threads
// of one host never share Xlib state (which they could not safely do unless the host had called
// XInitThreads before anything else). Events are read only when asked for, on the thread that
// made the window.
#pragma once

#include <cstdint>
#include <memory>

#include "window/native/win32_native.h"

namespace quorvane::win32 {

class ScreenWindow {
public:
    // A mapped `width` x `height` child at (0, 0) of the X window `parent` on the display that
    // DISPLAY names, or null: no DISPLAY, a server that refuses us, no such parent, or no visual
    // that shows 0x00RRGGBB pixels as they are.
    static std::unique_ptr<ScreenWindow> create(std::uintptr_t parent, int width, int height);
    ~ScreenWindow();
    ScreenWindow(const ScreenWindow &) = delete;
    ScreenWindow &operator=(const ScreenWindow &) = delete;

    // Puts the rectangle of `pixels` (0x00RRGGBB, `stride` pixels a row, the window's size) on
    // the screen; it is there when this returns.
    void show(const std::uint32_t *pixels, int stride, const RECT &area);

    // The next message for `window` from the events the server has sent so far, or false.
    bool nextMessage(HWND window, MSG &message);

    // The new size on the screen, with the pixels of `show` to match; false if the server refused
    // (the window keeps its old size then).
    bool resize(int width, int height);

    // The host's window that ours lives in, as the server last reported its size: a host may make
    // it larger than our window, and the events read by nextMessage keep this up to date.
    struct Size {
        LONG width;
        LONG height;
    };
    Size parentSize() const;

    std::uintptr_t id() const;
    // The X connection's descriptor, readable when the server has sent events.
    int descriptor() const;

private:
    struct Connection;
    explicit ScreenWindow(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> x_;
};

}  // namespace quorvane::win32
