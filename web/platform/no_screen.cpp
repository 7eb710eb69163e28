// A WebAssembly build has no X server: no window of ours lives inside a host's window, and the
// page draws the editor's client pixels on a canvas itself (web/quorvane_web.cpp).
#include "window/native/screen_window.h"

namespace quorvane::win32 {

struct ScreenWindow::Connection {};

std::unique_ptr<ScreenWindow> ScreenWindow::create(std::uintptr_t, int, int) {
    return nullptr;
}

ScreenWindow::ScreenWindow(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}
ScreenWindow::~ScreenWindow() = default;
void ScreenWindow::show(const std::uint32_t *, int, const RECT &) {}
bool ScreenWindow::nextMessage(HWND, MSG &) {
    return false;
}
bool ScreenWindow::resize(int, int) {
    return false;
}
ScreenWindow::Size ScreenWindow::parentSize() const {
    return {0, 0};
}
std::uintptr_t ScreenWindow::id() const {
    return 0;
}
int ScreenWindow::descriptor() const {
    return -1;
}

}  // namespace quorvane::win32
