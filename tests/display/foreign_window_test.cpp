// The native window layer inside a host's X11 window, seen from inside: its handle census over
// many openings, and a host that destroys its window before the editor has closed.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>

#include <cstdint>

#include "tests/display/virtual_display.h"
#include "window/app_window.h"
#include "window/host_window.h"
#include "window/native/diagnostics.h"

namespace quorvane::testing {
namespace {

::Window makeHostWindow() {
    Display *x = VirtualDisplay::instance()->connection();
    const ::Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 400, 450, 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
    return window;
}

void *asParent(::Window window) {
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(window));
}

int childCount(::Window window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(VirtualDisplay::instance()->connection(), window, &root, &parent, &children, &count);
    if (children) XFree(children);
    return int(count);
}

TEST(ForeignWindow, HundredsOfOpeningsLeaveNoHandleBehind) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    const ::Window host = makeHostWindow();
    AppWindow window(nullptr, 297, 394, 101);
    const auto cycle = [&] {
        HostWindow parent(asParent(host));
        window.OpenWindow(parent.handle());
        ASSERT_NE(window.hWnd, nullptr);
        window.WinPaint();
        dispatchWaitingMessages(window.hWnd);
        window.CloseWindow();
    };
    cycle();  // registers the window class, whose brush stays with it
    const std::size_t before = quorvane::win32::liveHandleCount();
    const std::size_t failedBefore = quorvane::win32::failedReleaseCount();
    for (int i = 0; i < 300; ++i) cycle();
    EXPECT_EQ(quorvane::win32::liveHandleCount(), before);
    EXPECT_EQ(quorvane::win32::failedReleaseCount(), failedBefore);
    EXPECT_EQ(childCount(host), 0);
    XDestroyWindow(VirtualDisplay::instance()->connection(), host);
}

// The host's window goes first, and ours with it, while the editor is still open: nothing of the
// X errors that follow may end the process, and closing still gives everything back.
TEST(ForeignWindow, AHostWindowDestroyedBeforeTheCloseIsSurvived) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    const ::Window host = makeHostWindow();
    AppWindow window(nullptr, 297, 394, 101);
    {
        HostWindow parent(asParent(host));
        window.OpenWindow(parent.handle());  // the class and its brush, which stay
        window.CloseWindow();
    }
    const std::size_t before = quorvane::win32::liveHandleCount();
    {
        HostWindow parent(asParent(host));
        window.OpenWindow(parent.handle());
        ASSERT_NE(window.hWnd, nullptr);
        XDestroyWindow(VirtualDisplay::instance()->connection(), host);
        XSync(VirtualDisplay::instance()->connection(), False);
        window.WinPaint();  // to a window the server no longer has
        dispatchWaitingMessages(window.hWnd);
        window.WinPaint();
        window.CloseWindow();
    }
    EXPECT_EQ(quorvane::win32::liveHandleCount(), before);
}

}  // namespace
}  // namespace quorvane::testing
