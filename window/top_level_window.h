// A top-level X11 window of the module's own, for an editor that a host shows rather than embeds
// (an LV2 host without a parent window for it). Linux only.
//
// It lives on a connection of its own (win32::OwnConnection), so its calls, like those of the
// editor's window inside it, keep the host's X error handlers and SIGPIPE as they were, and a
// lost server costs nothing but the window. The window has a fixed size and asks the window
// manager to tell it, rather than close it, when the user closes it.
//
// Threads: the host's user-interface thread, for every call.
#pragma once

#include <memory>

namespace quorvane::win32 {
class OwnConnection;
}

class TopLevelWindow {
public:
    // Null without a display: the display must be there when the window is asked for, or never.
    static std::unique_ptr<TopLevelWindow> connect();
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow &) = delete;
    TopLevelWindow &operator=(const TopLevelWindow &) = delete;

    // Maps the window, `width` x `height` and titled `title`, and answers it as the parent that
    // an editor opens in. Null once the server is lost.
    void *show(const char *title, int width, int height);
    // Destroys the window; the connection stays for the next show.
    void hide();
    bool shown() const { return window_ != 0; }

    // Reads the window's waiting events: true once the user has asked to close it.
    bool closeRequested();

private:
    explicit TopLevelWindow(std::unique_ptr<quorvane::win32::OwnConnection> connection);

    std::unique_ptr<quorvane::win32::OwnConnection> connection_;
    unsigned long window_ = 0;
    unsigned long deleteWindow_ = 0;
    bool closeRequested_ = false;
};
