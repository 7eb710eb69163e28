// The real X11 window behind a native window that lives inside a host's X11 window.
//
// Each one has an X connection of its own, opened when the window is made and closed when it is
// destroyed: it never touches the host's connection or event loop, and two windows on two threads
// of one host never share Xlib state (which they could not safely do unless the host had called
// XInitThreads before anything else). Events are read only when asked for, on the thread that
// made the window.
#pragma once

#include <signal.h>

#include <cstdint>
#include <memory>

#include "window/native/win32_native.h"

struct _XDisplay;  // Xlib's Display, without Xlib's macros in every includer

namespace quorvane::win32 {

// Held around every batch of Xlib calls on one of our connections, whichever thread makes them:
// the process's handlers and signals stay the host's (screen_window.cpp says how).
class CallsOnOurConnections {
public:
    CallsOnOurConnections();
    ~CallsOnOurConnections();
    CallsOnOurConnections(const CallsOnOurConnections &) = delete;
    CallsOnOurConnections &operator=(const CallsOnOurConnections &) = delete;

private:
    static bool pipePending();

    sigset_t pipe_;
    sigset_t mask_;
    bool hostsPending_ = false;
};

// A connection of the module's own beside its windows' (the LV2 editor's window of its own, in
// which the editor's window then lives), to the display that DISPLAY names: errors on it and a
// lost server are caught as on the windows' connections. Every call on it is made while a
// `CallsOnOurConnections` lives, and none but closing once the server is lost.
class OwnConnection {
public:
    static std::unique_ptr<OwnConnection> open();  // null: no display
    ~OwnConnection();
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    _XDisplay *display() const;
    bool lost() const;

private:
    struct State;
    explicit OwnConnection(std::unique_ptr<State> state);
    std::unique_ptr<State> x_;
};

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
