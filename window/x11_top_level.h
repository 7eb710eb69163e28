// A top-level X11 window: the one way our code, plug-in and host alike, asks a window manager
// for a window of its own. It is the LV2 editor's window when its host has none to embed it in,
// the host's window round a plug-in's editor, and the validator's parent window.
//
// Only the window is made here; the connection is the caller's (and so is the protection the
// caller's connection needs), and the caller maps the window when what goes inside it is ready.
// Linux only; it needs nothing but libX11.
#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace quorvane::x11 {

struct TopLevelLook {
    int width = 1;
    int height = 1;
    // Named both as old window managers read it and as EWMH ones do (UTF-8).
    const char *title = "";
    // Shown where nothing inside has drawn; the screen's black when unset.
    std::optional<unsigned long> background;
    // The events the window itself reports to the caller's connection (none by default).
    long eventMask = 0;
    // The window manager keeps the size: what is drawn inside does not follow a resized frame.
    // A caller that learns its size only later leaves this off and calls `fixSize` then.
    bool fixedSize = false;
    // The window manager asks, rather than closes, when the user closes the window.
    bool askToClose = false;
    // WM_CLASS, set only when both are given.
    const char *resourceName = nullptr;
    const char *resourceClass = nullptr;
};

struct TopLevel {
    Window window = 0;
    // WM_DELETE_WINDOW, when the window asks to be closed.
    Atom deleteWindow = 0;
};

// Creates the window on the default screen's root, unmapped.
TopLevel createTopLevel(Display *display, const TopLevelLook &look);

void nameTopLevel(Display *display, Window window, const char *title);

// Asks the window manager to keep the window at `width` x `height`.
void fixSize(Display *display, Window window, int width, int height);

// Whether `event` is the window manager asking, for the user, to close `topLevel`.
bool asksToClose(const XEvent &event, const TopLevel &topLevel);

}  // namespace quorvane::x11
