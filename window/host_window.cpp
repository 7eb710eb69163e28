#include "window/host_window.h"

#include <cstdint>
#include <utility>

#if !defined(_WIN32)
#include "window/native/foreign_window.h"
#endif

HostWindow::HostWindow(void *systemWindow) {
#if defined(_WIN32)
    handle_ = static_cast<HWND>(systemWindow);
#else
    // Tested first, because adopting one of the layer's own windows would take its address for an
    // X11 id.
    if (IsWindow(static_cast<HWND>(systemWindow))) {
        handle_ = static_cast<HWND>(systemWindow);
        return;
    }
    handle_ = quorvane::win32::adoptForeignWindow(reinterpret_cast<std::uintptr_t>(systemWindow));
    standIn_ = handle_ != nullptr;
#endif
}

HostWindow::~HostWindow() {
    release();
}

HostWindow::HostWindow(HostWindow &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), standIn_(std::exchange(other.standIn_, false)) {}

HostWindow &HostWindow::operator=(HostWindow &&other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, nullptr);
        standIn_ = std::exchange(other.standIn_, false);
    }
    return *this;
}

void HostWindow::release() {
#if !defined(_WIN32)
    if (standIn_) quorvane::win32::releaseForeignWindow(handle_);
#endif
    handle_ = nullptr;
    standIn_ = false;
}

void dispatchWaitingMessages([[maybe_unused]] HWND window) {
#if !defined(_WIN32)
    if (window == nullptr) return;
    MSG message;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
#endif
}

int waitingMessagesDescriptor([[maybe_unused]] HWND window) {
#if defined(_WIN32)
    return -1;
#else
    return quorvane::win32::eventDescriptor(window);
#endif
}

std::uintptr_t platformWindowOf(HWND window) {
#if defined(_WIN32)
    return reinterpret_cast<std::uintptr_t>(window);
#else
    return quorvane::win32::systemWindowOf(window);
#endif
}
