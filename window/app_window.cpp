#include "window/app_window.h"

#include <cstdint>
#if defined(_WIN32)
#include <algorithm>
#include <mutex>
#include <vector>
#endif

namespace {

constexpr char kClassName[] = "BasicWindow";
constexpr char kWindowTitle[] = "Hello World";
constexpr COLORREF kClassBackground = RGB(0x77, 0x77, 0x77);

// Mouse coordinates arrive as two unsigned 16-bit words. Values above 13000 are taken as
// negative (v - 65536): they come from a captured pointer to the left of or above the window,
// and no window of ours is anywhere near 13000 pixels wide.
int decodeCoordinate(unsigned word) {
    return word > 13000 ? int(word) - 65536 : int(word);
}

struct Point {
    int x;
    int y;
};

Point decodePoint(LPARAM lParam) {
    const auto bits = std::uint32_t(lParam);
    return {decodeCoordinate(bits & 0xFFFF), decodeCoordinate(bits >> 16)};
}

AppWindow *attachedObject(HWND window) {
    return reinterpret_cast<AppWindow *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Default processing comes first for every message, and its result is the answer, whatever else
// happens. A press takes the capture and a release gives it back even when no object is attached
// (as during creation), after the object's hook has run.
LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        if (AppWindow *object = attachedObject(window)) object->WinPaint();
        break;
    case WM_LBUTTONDOWN: {
        const Point point = decodePoint(lParam);
        if (AppWindow *object = attachedObject(window)) object->MouseDown(window, point.x, point.y);
        SetCapture(window);
        break;
    }
    case WM_LBUTTONUP: {
        const Point point = decodePoint(lParam);
        if (AppWindow *object = attachedObject(window)) object->MouseUp(window, point.x, point.y);
        ReleaseCapture();
        break;
    }
    case WM_MOUSEMOVE: {
        const Point point = decodePoint(lParam);
        if (AppWindow *object = attachedObject(window)) object->MouseMove(window, point.x, point.y);
        break;
    }
    default:
        break;
    }
    return result;
}

#if defined(_WIN32)
// On Windows a window class belongs to the process, not to the module that registered it, and
// stays registered after the module is unloaded unless the module unregisters it. A host that
// unloads this module and loads it again (a rescan, or an update under the same file name, at the
// same address and so the same instance) would then find the class registered already, its
// procedure pointing into code that is gone. So every class this module registered goes when
// the module is unloaded (this object's destructor runs then), and the next load registers its
// own. Elsewhere the classes are the module's own and go with it.
class Registrations {
public:
    void add(HINSTANCE instance) {
        const std::lock_guard lock(mutex_);
        if (std::find(instances_.begin(), instances_.end(), instance) == instances_.end())
            instances_.push_back(instance);
    }
    // A window of the class still open (a host that unloads with the editor open) keeps it.
    ~Registrations() {
        for (HINSTANCE instance : instances_) UnregisterClassA(kClassName, instance);
    }

private:
    std::mutex mutex_;
    std::vector<HINSTANCE> instances_;
};

Registrations registrations;
#endif

// Registration is tried at every opening. Once the class exists (another object, an earlier
// opening) it fails and the existing class serves; the brush made for the failed attempt is then
// ours to release. A class that registers keeps its brush for as long as it exists.
void registerWindowClass(HINSTANCE instance) {
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = AppWindowProc;
    description.hInstance = instance;
    description.hbrBackground = CreateSolidBrush(kClassBackground);
    description.lpszClassName = kClassName;
    if (RegisterClassExA(&description)) {
#if defined(_WIN32)
        registrations.add(instance);
#endif
    } else if (description.hbrBackground) {
        DeleteObject(description.hbrBackground);
    }
}

}  // namespace

AppWindow::AppWindow(HINSTANCE instance, int width, int height, int bitmapId)
    : hInstance(instance),
      hWnd(nullptr),
      backgroundBitmap(nullptr),
      bufferBitmap(nullptr),
      bufferDC(nullptr),
      savedBitmap(nullptr),
      width(width),
      height(height),
      bitmapId_(bitmapId) {
    loadBackground();
}

AppWindow::AppWindow(const AppWindow &other) : AppWindow(other.hInstance, other.width, other.height, other.bitmapId_) {}

AppWindow &AppWindow::operator=(const AppWindow &other) {
    if (this == &other) return *this;
    CloseWindow();
    releaseBackground();
    hInstance = other.hInstance;
    width = other.width;
    height = other.height;
    bitmapId_ = other.bitmapId_;
    loadBackground();
    return *this;
}

AppWindow::~AppWindow() {
    CloseWindow();
    releaseBackground();
}

void AppWindow::loadBackground() {
    backgroundBitmap = LoadBitmapA(hInstance, MAKEINTRESOURCEA(bitmapId_ & 0xFFFF));
}

void AppWindow::releaseBackground() {
    if (backgroundBitmap) DeleteObject(backgroundBitmap);
    backgroundBitmap = nullptr;
}

void AppWindow::OpenWindow(HWND parent) {
    CloseWindow();
    registerWindowClass(hInstance);
    hWnd = CreateWindowExA(0, kClassName, kWindowTitle, WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent, nullptr,
                           hInstance, nullptr);
    if (!hWnd) return;
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    HDC windowDC = GetDC(hWnd);
    bufferBitmap = CreateCompatibleBitmap(windowDC, width, height);
    bufferDC = CreateCompatibleDC(windowDC);
    // The buffer starts white, so that whatever the background leaves uncovered is white. The
    // clearing surface must let go of the buffer before bufferDC can take it.
    HDC clearing = CreateCompatibleDC(windowDC);
    HGDIOBJ held = SelectObject(clearing, bufferBitmap);
    BitBlt(clearing, 0, 0, width, height, bufferDC, 0, 0, WHITENESS);
    SelectObject(clearing, held);
    DeleteDC(clearing);
    ReleaseDC(hWnd, windowDC);

    savedBitmap = SelectObject(bufferDC, bufferBitmap);
    PrePaint();
}

void AppWindow::CloseWindow() {
    if (!hWnd) return;
    SelectObject(bufferDC, savedBitmap);
    DeleteDC(bufferDC);
    DeleteObject(bufferBitmap);
    DestroyWindow(hWnd);
    hWnd = nullptr;
    bufferDC = nullptr;
    bufferBitmap = nullptr;
    savedBitmap = nullptr;
}

void AppWindow::ResizeWindow(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    if (!hWnd) return;
    MoveWindow(hWnd, 0, 0, width, height, FALSE);
    HDC windowDC = GetDC(hWnd);
    HBITMAP resized = CreateCompatibleBitmap(windowDC, width, height);
    ReleaseDC(hWnd, windowDC);
    if (!resized) return;
    SelectObject(bufferDC, resized);
    DeleteObject(bufferBitmap);
    bufferBitmap = resized;
}

void AppWindow::WinPaint() {
    showBuffer(0, 0, width, height);
}

void AppWindow::PrePaint() {
    restoreBackground(0, 0, width, height);
}

void AppWindow::RgnPaint(int x, int y, int w, int h) {
    showBuffer(x, y, w, h);
}

void AppWindow::PreRgnPaint(int x, int y, int w, int h) {
    restoreBackground(x, y, w, h);
}

void AppWindow::showBuffer(int x, int y, int w, int h) {
    if (!hWnd) return;
    HDC windowDC = GetDC(hWnd);
    HGDIOBJ held = SelectObject(bufferDC, bufferBitmap);
    BitBlt(windowDC, x, y, w, h, bufferDC, x, y, SRCCOPY);
    SelectObject(bufferDC, held);
    ReleaseDC(hWnd, windowDC);
}

// Without a background (the module lacks the bitmap) the buffer keeps what it has: the temporary
// surface would otherwise lend its stock pixel to the copy.
void AppWindow::restoreBackground(int x, int y, int w, int h) {
    if (!hWnd || !backgroundBitmap) return;
    HDC source = CreateCompatibleDC(bufferDC);
    HGDIOBJ held = SelectObject(source, backgroundBitmap);
    BitBlt(bufferDC, x, y, w, h, source, x, y, SRCCOPY);
    SelectObject(source, held);
    DeleteDC(source);
}

void AppWindow::MouseDown(HWND, int, int) {}
void AppWindow::MouseUp(HWND, int, int) {}
void AppWindow::MouseMove(HWND, int, int) {}
void AppWindow::PostPaint() {}

void AppWindow::Resize(int width, int height) {
    this->width = width;
    this->height = height;
}
