// One editor frame put on the screen by our window layer (the window's surface to an X11 window
// inside a host's window: MIT-SHM or XPutImage, then the round trip that makes it shown), against
// a plain XPutImage of a frame of the same size, with the same round trip. Needs a display
// (DISPLAY, e.g. under xvfb-run); without one both are skipped.
#include <benchmark/benchmark.h>
// After Google Benchmark, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

#include "editor/editor_layout.h"
#include "window/app_window.h"
#include "window/host_window.h"

namespace quorvane::bench {
namespace {

constexpr int kWidth = layout::kEditorWidth;
constexpr int kHeight = layout::kEditorHeight;

// A host: its own connection and a mapped top-level window.
class HostDisplay {
public:
    HostDisplay() : x_(XOpenDisplay(nullptr)) {
        if (!x_) return;
        window_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 400, 450, 0, 0, 0);
        XMapWindow(x_, window_);
        XSync(x_, False);
    }
    ~HostDisplay() {
        if (!x_) return;
        XDestroyWindow(x_, window_);
        XCloseDisplay(x_);
    }
    HostDisplay(const HostDisplay &) = delete;
    HostDisplay &operator=(const HostDisplay &) = delete;

    Display *connection() const { return x_; }
    ::Window window() const { return window_; }

private:
    Display *x_;
    ::Window window_ = 0;
};

void ourLayer(benchmark::State &state) {
    HostDisplay host;
    if (!host.connection()) {
        state.SkipWithError("no display");
        return;
    }
    HostWindow parent(reinterpret_cast<void *>(static_cast<std::uintptr_t>(host.window())));
    AppWindow window(nullptr, kWidth, kHeight, 0);
    window.OpenWindow(parent.handle());
    if (!window.hWnd) {
        state.SkipWithError("the window layer made no window on the display");
        return;
    }
    for (auto _ : state) window.WinPaint();
    window.CloseWindow();
}

void plainPutImage(benchmark::State &state) {
    HostDisplay host;
    if (!host.connection()) {
        state.SkipWithError("no display");
        return;
    }
    Display *x = host.connection();
    const ::Window target = XCreateSimpleWindow(x, host.window(), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(x, target);
    GC gc = XCreateGC(x, target, 0, nullptr);
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight, 0x336699);
    XImage *image = XCreateImage(x, DefaultVisual(x, DefaultScreen(x)), 24, ZPixmap, 0,
                                 reinterpret_cast<char *>(pixels.data()), kWidth, kHeight, 32, 0);
    for (auto _ : state) {
        XPutImage(x, target, gc, image, 0, 0, 0, 0, kWidth, kHeight);
        XSync(x, False);
    }
    image->data = nullptr;
    XDestroyImage(image);
    XFreeGC(x, gc);
    XDestroyWindow(x, target);
}

BENCHMARK(ourLayer)->Name("screen/our_layer")->Unit(benchmark::kMicrosecond);
BENCHMARK(plainPutImage)->Name("screen/plain_put_image")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane::bench
