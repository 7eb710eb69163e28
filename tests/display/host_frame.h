// A host's frame for an editor on the virtual display: a top-level window at the screen's corner,
// larger than the editor, so screen and window coordinates agree, and the editor's pixels as the
// server holds them; and the pointer at the server that plays it.
#pragma once

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tests/display/virtual_display.h"
#include "tests/editor/editor_harness.h"

namespace quorvane::testing {

inline constexpr int kWidth = 297;
inline constexpr int kHeight = 394;

class HostFrame {
public:
    explicit HostFrame(int x = 0, int y = 0, Display *server = VirtualDisplay::instance()->connection(),
                       int width = 400, int height = 450)
        : x_(server) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = 0x203040;
        attributes.override_redirect = True;
        window_ = XCreateWindow(x_, DefaultRootWindow(x_), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        XMapWindow(x_, window_);
        XSync(x_, False);
    }
    ~HostFrame() {
        XDestroyWindow(x_, window_);
        XSync(x_, False);
    }
    HostFrame(const HostFrame &) = delete;
    HostFrame &operator=(const HostFrame &) = delete;

    ::Window id() const { return window_; }
    void *forPlugin() const { return reinterpret_cast<void *>(static_cast<std::uintptr_t>(window_)); }

    std::vector<::Window> children() const {
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned count = 0;
        XQueryTree(x_, window_, &root, &parent, &list, &count);
        std::vector<::Window> result(list, list + count);
        if (list) XFree(list);
        return result;
    }

    // The one window the editor made inside this frame.
    ::Window editorWindow() const {
        const std::vector<::Window> inside = children();
        return inside.size() == 1 ? inside[0] : 0;
    }

    // As a host that widens its window after the editor opened does.
    void resize(int width, int height) const {
        XResizeWindow(x_, window_, unsigned(width), unsigned(height));
        XSync(x_, False);
    }

    // The top-left `width` x `height` of the editor's window (all of it at 1x and its own size).
    Frame readEditor(int width = kWidth, int height = kHeight) const {
        Frame frame{width, height, {}};
        const ::Window editor = editorWindow();
        if (editor == 0) return frame;
        XImage *image = XGetImage(x_, editor, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return frame;
        frame.pixels.reserve(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) frame.pixels.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return frame;
    }

    // The editor window's size on the server; 0 x 0 without one.
    std::pair<int, int> editorSize() const {
        XWindowAttributes attributes{};
        const ::Window editor = editorWindow();
        if (editor == 0 || !XGetWindowAttributes(x_, editor, &attributes)) return {0, 0};
        return {attributes.width, attributes.height};
    }

private:
    Display *x_;
    ::Window window_ = 0;
};

// The pointer at the server: each action is complete there before the editor's next idle, which
// reads everything the server has sent it by then.
class ServerPointer {
public:
    explicit ServerPointer(std::function<void()> idle)
        : idle_(std::move(idle)), x_(VirtualDisplay::instance()->connection()) {}

    void moveTo(int x, int y) const {
        XTestFakeMotionEvent(x_, DefaultScreen(x_), x, y, CurrentTime);
        settle();
    }
    void press() const {
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        settle();
    }
    void release() const {
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        settle();
    }

private:
    void settle() const {
        XSync(x_, False);
        idle_();
    }

    std::function<void()> idle_;
    Display *x_;
};

}  // namespace quorvane::testing
