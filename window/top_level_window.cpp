#include "window/top_level_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <utility>

#include "window/native/screen_window.h"

using quorvane::win32::CallsOnOurConnections;
using quorvane::win32::OwnConnection;

std::unique_ptr<TopLevelWindow> TopLevelWindow::connect() {
    std::unique_ptr<OwnConnection> connection = OwnConnection::open();
    if (connection == nullptr) return nullptr;
    return std::unique_ptr<TopLevelWindow>(new TopLevelWindow(std::move(connection)));
}

TopLevelWindow::TopLevelWindow(std::unique_ptr<OwnConnection> connection) : connection_(std::move(connection)) {}

TopLevelWindow::~TopLevelWindow() {
    hide();
}

void *TopLevelWindow::show(const char *title, int width, int height) {
    if (window_ != 0) return reinterpret_cast<void *>(window_);
    if (connection_->lost()) return nullptr;
    const CallsOnOurConnections calls;
    Display *display = connection_->display();
    closeRequested_ = false;
    const int screen = DefaultScreen(display);
    window_ =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window_, title);
    XSizeHints *hints = XAllocSizeHints();
    if (hints != nullptr) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, window_, hints);
        XFree(hints);
    }
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window_, &deleteWindow, 1);
    deleteWindow_ = deleteWindow;
    XMapWindow(display, window_);
    XSync(display, False);
    return reinterpret_cast<void *>(window_);
}

void TopLevelWindow::hide() {
    if (window_ == 0) return;
    if (!connection_->lost()) {
        const CallsOnOurConnections calls;
        XDestroyWindow(connection_->display(), window_);
        XSync(connection_->display(), False);
    }
    window_ = 0;
}

bool TopLevelWindow::closeRequested() {
    if (window_ == 0) return closeRequested_;
    const CallsOnOurConnections calls;
    Display *display = connection_->display();
    while (!connection_->lost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteWindow_) {
            closeRequested_ = true;
        }
    }
    return closeRequested_;
}
