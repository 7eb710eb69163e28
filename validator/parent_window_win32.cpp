// The parent window on Windows: a top-level window of a class of our own.
#include <windows.h>

#include "validator/parent_window.h"

namespace quorvane::host::validator {
namespace {

constexpr const char *kClassName = "QuorvaneHostValidateParent";

// Leaves every message to the default handling, so destroying the window posts no WM_QUIT.
LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

struct ParentWindow::System {
    HWND window = nullptr;
};

bool ParentWindow::displayNamed() {
    // Windows has no display name to look up; a window that cannot be made shows up in `open`
    // instead.
    return true;
}

std::unique_ptr<ParentWindow> ParentWindow::open(int width, int height, std::string &why) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = parentProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);  // fails harmlessly when already registered

    RECT frame{0, 0, width, height};
    // Grows the rectangle so that width and height are the client area the editor gets. Left and
    // top go negative: with borders of 8, a width of 640 runs from -8 to 648, hence right minus
    // left, 656, below.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    auto system = std::make_unique<System>();
    system->window = CreateWindowExA(0, kClassName, "quorvane-host validate", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                     nullptr, nullptr, windowClass.hInstance, nullptr);
    if (system->window == nullptr) {
        why = "cannot create a window (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<ParentWindow>(new ParentWindow(std::move(system)));
}

ParentWindow::ParentWindow(std::unique_ptr<System> system) : system_(std::move(system)) {}

ParentWindow::~ParentWindow() {
    DestroyWindow(system_->window);
    // Dispatches what is still queued for the thread once the window is gone.
    pump();
}

void *ParentWindow::handle() const {
    return system_->window;
}

void ParentWindow::pump() {
    MSG message;
    // The null window takes in messages of all this thread's windows, an editor's included, and an
    // empty queue ends the loop without waiting.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

int ParentWindow::childCount() {
    int count = 0;
    // Walks siblings only: an editor window holding three controls counts as 1.
    for (HWND child = GetWindow(system_->window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        ++count;
    }
    return count;
}

}  // namespace quorvane::host::validator
