// The window a host gives an editor to open in, as a parent for the window layer's windows.
//
// On Windows the host's pointer is an HWND, used as it is. On Linux it holds the id of an X11
// window; the native layer then makes a parent handle that stands for it for as long as this
// object lives, and a child window created inside it is a real X11 window in the host's window.
// A host that is itself built on the native layer (a program that links the plug-in in, as the
// editor's own tests do) passes one of the layer's windows instead, which is used as it is: X11
// ids are small numbers that no handle of ours, an object's address, can equal.
//
// Threads: the host's user-interface thread, like the window made inside it.
#pragma once

#include <cstdint>

#include "window/win32.h"

class HostWindow {
public:
    HostWindow() = default;
    // `systemWindow`: the parent that effEditOpen passes, an HWND or an X11 window id.
    explicit HostWindow(void *systemWindow);
    // Destroys whatever of ours is still inside the stand-in; the host's window stays.
    ~HostWindow();
    HostWindow(HostWindow &&other) noexcept;
    HostWindow &operator=(HostWindow &&other) noexcept;
    HostWindow(const HostWindow &) = delete;
    HostWindow &operator=(const HostWindow &) = delete;

    // Null when there is no such window to open in.
    HWND handle() const { return handle_; }

private:
    void release();

    HWND handle_ = nullptr;
    bool standIn_ = false;
};

// Delivers to `window`'s procedure the messages waiting for it, where the window layer reads its
// own events (Linux, through the native PeekMessageA and DispatchMessageA): this is the only way
// they arrive there. On Windows the host's message loop delivers them, with its own translation
// and accelerators, and this does nothing.
void dispatchWaitingMessages(HWND window);

// The descriptor that becomes readable when messages for `window` arrive, for a host's event loop
// to watch: on Linux the X connection of a window inside a host's window; -1 on Windows (the
// host's message loop delivers them) and for any other window.
int waitingMessagesDescriptor(HWND window);

// The platform's own window behind `window`, for a host that asks an editor for it: the HWND
// itself on Windows; on Linux the X11 window id of one of our windows inside a host's window, and
// 0 for any other.
std::uintptr_t platformWindowOf(HWND window);
