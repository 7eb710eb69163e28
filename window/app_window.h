// A fixed-size child window painted from an off-screen buffer.
//
// `AppWindow` sits at the top-left corner of a parent window that the caller supplies. Everything
// it shows is drawn first into its buffer, a memory surface (`bufferDC`) holding a bitmap of the
// window's size; `WinPaint` and `RgnPaint` then copy the buffer to the window in one transfer.
// The buffer is restored from a background bitmap of the module's resources by `PrePaint` and
// `PreRgnPaint`. Subclasses override the paint operations and the three left-button hooks; the
// window procedure turns the window's messages into calls of them. The class is exported from the
// Windows module whole, so outside code may create, derive from and drive it; the Linux module
// exports nothing but its entry points.
//
// Each object owns every handle in its fields except `hInstance`, and releases each exactly once.
// A copy owns its own: it loads its own background from the same module and id, and starts
// closed.
//
// Threads: only the thread that creates the window (for the plug-in, the host's user-interface
// thread) may use the object.
#pragma once

#include "window/export.h"
#include "window/win32.h"

class QUORVANE_EXPORT AppWindow {
public:
    // Loads the background bitmap named by the low 16 bits of `bitmapId` from `instance`; the
    // object starts closed.
    AppWindow(HINSTANCE instance, int width, int height, int bitmapId);
    AppWindow(const AppWindow &other);
    AppWindow &operator=(const AppWindow &other);

    // Closes the window if it is open, then releases the background.
    virtual ~AppWindow();

    // Copies the whole buffer to the window; nothing while closed.
    virtual void WinPaint();
    // Copies the whole background into the buffer; nothing while closed or without a background.
    virtual void PrePaint();
    // Copies the w x h rectangle at (x, y) of the buffer to the same place in the window.
    virtual void RgnPaint(int x, int y, int w, int h);
    // Copies the w x h rectangle at (x, y) of the background to the same place in the buffer.
    virtual void PreRgnPaint(int x, int y, int w, int h);
    // Left-button hooks, in client coordinates; they do nothing here.
    virtual void MouseDown(HWND window, int x, int y);
    virtual void MouseUp(HWND window, int x, int y);
    virtual void MouseMove(HWND window, int x, int y);
    virtual void PostPaint();
    // Stores a new size for the whole-buffer copies and the next opening; the window and the
    // buffer that exist keep theirs.
    virtual void Resize(int width, int height);

    // Creates the child window of `parent` and its buffer, fills the buffer (through the virtual
    // `PrePaint`) and attaches the object to the window. An open object is closed first. If the
    // window cannot be created the object stays closed.
    void OpenWindow(HWND parent);
    // Releases the buffer and destroys the window; nothing while closed.
    void CloseWindow();
    // Gives the open window and its buffer a new size, keeping the window where it is; the new
    // buffer holds nothing yet, for the owner to paint. A closed object only stores the size.
    void ResizeWindow(int width, int height);

    HINSTANCE hInstance;       // borrowed: the module of the background and of the window class
    HWND hWnd;                 // null while closed
    HBITMAP backgroundBitmap;  // null if the module has no such bitmap
    HBITMAP bufferBitmap;      // while open
    HDC bufferDC;              // while open, holding bufferBitmap between operations
    HGDIOBJ savedBitmap;       // what bufferDC held before bufferBitmap
    int width;
    int height;

private:
    // The whole-buffer and rectangle operations share these, so that overriding one of them never
    // changes another.
    void showBuffer(int x, int y, int w, int h);
    void restoreBackground(int x, int y, int w, int h);
    void loadBackground();
    void releaseBackground();

    int bitmapId_;  // for a copy to load its own background
};
