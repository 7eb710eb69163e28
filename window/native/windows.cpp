// Window classes, windows, their procedures and user data, the mouse capture, the host windows
// ours live in and the messages read from the screen.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "window/native/foreign_window.h"
#include "window/native/objects.h"

using quorvane::win32::Brush;
using quorvane::win32::DeviceContext;
using quorvane::win32::handles;
using quorvane::win32::Window;
using quorvane::win32::WindowClass;

namespace {

// Classes are never unregistered, so a window may keep a reference to its class.
std::deque<WindowClass> &classes() {
    static std::deque<WindowClass> registered;
    return registered;
}

std::mutex &classesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Class names compare without regard to case, as on Windows.
const WindowClass *findClass(LPCSTR name, HINSTANCE instance) {
    for (const WindowClass &windowClass : classes())
        if (windowClass.instance == instance && strcasecmp(windowClass.name.c_str(), name) == 0) return &windowClass;
    return nullptr;
}

// What stands for a host's window answers every message with the default processing.
const WindowClass foreignClass{"", nullptr, DefWindowProcA, nullptr};

// As on Windows, each thread has a capture of its own.
thread_local HWND capture = nullptr;

constexpr ATOM kFirstClassAtom = 0xC000;

// The surfaces borrowed onto a window, and the capture it holds, go with it.
void release(Window *window) {
    for (DeviceContext *surface : handles().all<DeviceContext>())
        if (surface->window == window) handles().destroy(surface);
    if (capture == window) capture = nullptr;
    handles().destroy(window);
}

}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA *description) {
    if (!description || description->cbSize != sizeof(WNDCLASSEXA) || !description->lpfnWndProc ||
        !description->lpszClassName || IS_INTRESOURCE(description->lpszClassName))
        return 0;
    const std::lock_guard lock(classesMutex());
    if (findClass(description->lpszClassName, description->hInstance)) return 0;
    classes().push_back(
        {description->lpszClassName, description->hInstance, description->lpfnWndProc, description->hbrBackground});
    return ATOM(kFirstClassAtom + classes().size() - 1);
}

// Creation sends WM_NCCREATE and WM_CREATE to the class's procedure, before the caller has the
// handle; either can refuse the window. Windows sends more on the way (sizes, positions, showing),
// which nothing here needs.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    if (!className || IS_INTRESOURCE(className)) return nullptr;
    const WindowClass *windowClass = nullptr;
    {
        const std::lock_guard lock(classesMutex());
        windowClass = findClass(className, instance);
    }
    if (!windowClass) return nullptr;
    const Window *parentWindow = handles().find<Window>(parent);
    if (parent ? !parentWindow : (style & WS_CHILD) != 0) return nullptr;

    // A window inside a host's window is a real one on the screen, or none at all.
    std::unique_ptr<quorvane::win32::ScreenWindow> screen;
    if (parentWindow && parentWindow->foreign) {
        screen = quorvane::win32::ScreenWindow::create(parentWindow->foreign, width, height);
        if (!screen) return nullptr;
    }
    Window *window = handles().create<Window>(*windowClass, parent, std::max(width, 0), std::max(height, 0));
    if (!window) return nullptr;
    window->screen = std::move(screen);
    window->erasePending = (style & WS_VISIBLE) != 0;

    CREATESTRUCTA creation{parameter, instance, menu,        parent,     height,    width,
                           y,         x,        LONG(style), windowName, className, exStyle};
    const auto creationParameters = reinterpret_cast<LPARAM>(&creation);
    if (SendMessageA(window, WM_NCCREATE, 0, creationParameters) == 0) {
        if (IsWindow(window)) {
            SendMessageA(window, WM_NCDESTROY, 0, 0);
            if (IsWindow(window)) release(window);
        }
        return nullptr;
    }
    if (!IsWindow(window)) return nullptr;
    if (SendMessageA(window, WM_CREATE, 0, creationParameters) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return IsWindow(window) ? window : nullptr;
}

// The window hears of it first, then its children go, then the window itself.
BOOL DestroyWindow(HWND handle) {
    Window *window = handles().find<Window>(handle);
    if (!window) {
        quorvane::win32::noteFailedRelease(handle);
        return FALSE;
    }
    if (window->foreign) return FALSE;  // the host's window is not ours to destroy
    SendMessageA(window, WM_DESTROY, 0, 0);
    for (Window *child : handles().all<Window>())
        if (child->parent == window) DestroyWindow(child);
    if (!IsWindow(window)) return TRUE;  // its procedure destroyed it already
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    if (IsWindow(window)) release(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return handles().find<Window>(window) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND handle, RECT *rect) {
    const Window *window = handles().find<Window>(handle);
    if (!window || !rect) return FALSE;
    *rect = {0, 0, window->client.width, window->client.height};
    if (window->foreign) {
        for (const Window *child : handles().all<Window>()) {
            if (child->parent != window || !child->screen) continue;
            const quorvane::win32::ScreenWindow::Size size = child->screen->parentSize();
            *rect = {0, 0, size.width, size.height};
            break;
        }
    }
    return TRUE;
}

BOOL MoveWindow(HWND handle, int, int, int width, int height, BOOL) {
    Window *window = handles().find<Window>(handle);
    if (!window || window->foreign) return FALSE;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == window->client.width && height == window->client.height) return TRUE;
    try {
        window->client.resize(width, height);
    } catch (const std::bad_alloc &) {
        return FALSE;  // as Windows fails without memory, the window keeps its size
    }
    window->damaged = {};
    return !window->screen || window->screen->resize(width, height) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window *window = handles().find<Window>(handle);
    return window ? window->windowClass.procedure(handle, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *window = handles().find<Window>(handle);
    if (!window) return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto *creation = reinterpret_cast<const CREATESTRUCTA *>(lParam);
        if (creation && creation->lpszName) window->title = creation->lpszName;
        return TRUE;
    }
    case WM_PAINT:
        // Validates the window: erases it first with the class brush if an erase is pending.
        if (window->erasePending) {
            if (const Brush *brush = handles().find<Brush>(window->windowClass.background))
                std::fill_n(window->client.drawable(),
                            std::size_t(window->client.width) * std::size_t(window->client.height),
                            quorvane::win32::toPixel(brush->colour));
            window->erasePending = false;
            window->damage(0, 0, window->client.width, window->client.height);
        }
        return 0;
    case WM_GETTEXTLENGTH:
        return LRESULT(window->title.size());
    case WM_GETTEXT: {
        auto *buffer = reinterpret_cast<char *>(lParam);
        if (!buffer || wParam == 0) return 0;
        const std::size_t length = std::min<std::size_t>(window->title.size(), wParam - 1);
        std::memcpy(buffer, window->title.data(), length);
        buffer[length] = '\0';
        return LRESULT(length);
    }
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value) {
    Window *window = handles().find<Window>(handle);
    if (!window || index != GWLP_USERDATA) return 0;
    return std::exchange(window->userData, value);
}

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
    const Window *window = handles().find<Window>(handle);
    return window && index == GWLP_USERDATA ? window->userData : 0;
}

HWND SetCapture(HWND window) {
    if (!IsWindow(window)) return nullptr;
    return std::exchange(capture, window);
}

BOOL ReleaseCapture() {
    capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return capture;
}

// ---- Messages from the screen -------------------------------------------------------------------

// Only windows on the screen have messages waiting; the others hear only what is sent to them.
// Without a window named, a thread reads those of its own windows, as on Windows. A window named
// is read whichever thread asks: a host that idles its editors from another thread than the one
// that opened them still gets them played, one thread at a time.
BOOL PeekMessageA(MSG *message, HWND handle, UINT first, UINT last, UINT remove) {
    if (!message || first != 0 || last != 0 || remove != PM_REMOVE) return FALSE;
    const std::vector<Window *> windows =
        handle ? std::vector<Window *>{handles().find<Window>(handle)} : handles().all<Window>();
    for (Window *window : windows) {
        if (!window || !window->screen || (!handle && window->thread != std::this_thread::get_id())) continue;
        if (window->screen->nextMessage(window, *message)) return TRUE;
    }
    return FALSE;
}

// The screen lost what a paint message is about; the client pixels still hold it, so the whole
// client area goes up again after the procedure has painted, whatever it painted.
LRESULT DispatchMessageA(const MSG *message) {
    if (!message) return 0;
    Window *window = handles().find<Window>(message->hwnd);
    if (!window) return 0;
    if (message->message != WM_PAINT) return SendMessageA(window, message->message, message->wParam, message->lParam);
    window->damage(0, 0, window->client.width, window->client.height);
    const LRESULT result = SendMessageA(window, WM_PAINT, 0, 0);
    if (IsWindow(window)) window->showDamage();
    return result;
}

// ---- Host windows -------------------------------------------------------------------------------

namespace quorvane::win32 {

HWND adoptForeignWindow(std::uintptr_t systemWindow) {
    if (systemWindow == 0) return nullptr;
    Window *standIn = handles().create<Window>(foreignClass, nullptr, 0, 0);
    if (standIn) standIn->foreign = systemWindow;
    return standIn;
}

void releaseForeignWindow(HWND handle) {
    Window *standIn = handles().find<Window>(handle);
    if (!standIn || !standIn->foreign) {
        noteFailedRelease(handle);
        return;
    }
    for (Window *child : handles().all<Window>())
        if (child->parent == standIn) DestroyWindow(child);
    release(standIn);
}

std::uintptr_t systemWindowOf(HWND handle) {
    Window *window = handles().find<Window>(handle);
    return window != nullptr && window->screen ? window->screen->id() : 0;
}

int eventDescriptor(HWND handle) {
    const Window *window = handles().find<Window>(handle);
    return window && window->screen ? window->screen->descriptor() : -1;
}

}  // namespace quorvane::win32
