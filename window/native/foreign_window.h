// Beyond Win32: how a host's X11 window becomes a parent for our windows.
//
// A host hands its editor the id of an X11 window. Our CreateWindowExA takes no such id, only a
// handle of ours: this stand-in, made for the id and released when the editor is done with it. A
// child created inside the stand-in is a real X11 window inside the host's window.
#pragma once

#include <cstdint>

#include "window/native/win32_native.h"

namespace quorvane::win32 {

// A parent handle standing for the X11 window `systemWindow`; null for id 0 or without memory.
// Nothing talks to the X server until a child is created.
HWND adoptForeignWindow(std::uintptr_t systemWindow);

// Destroys the windows still inside the stand-in, then the stand-in; the host's window is left
// as it is.
void releaseForeignWindow(HWND standIn);

// The X11 window id behind one of our windows inside a host's window (what an LV2 host is told
// the editor's widget is); 0 for any other handle.
std::uintptr_t systemWindowOf(HWND window);

// The descriptor of the X connection behind `window` (a window inside a host's window), which
// becomes readable when the server sends it events; -1 for any other window.
int eventDescriptor(HWND window);

}  // namespace quorvane::win32
