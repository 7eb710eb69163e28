/*
 * Keeps one top-level X window on its own connection: show creates and maps it, closeRequested
 * drains waiting events and remembers a request to close, and hide destroys it. A zero window_
 * means nothing is shown, which these three check first.
 */
#include "window/top_level_window.h"

#include <utility>

#include "window/native/screen_window.h"
#include "window/x11_top_level.h"

using quorvane::win32::CallsOnOurConnections;
using quorvane::win32::OwnConnection;

std::unique_ptr<TopLevelWindow> TopLevelWindow::connect() {
    std::unique_ptr<OwnConnection> connection = OwnConnection::open();
    if (connection == nullptr) return nullptr;
    return std::unique_ptr<TopLevelWindow>(new TopLevelWindow(std::move(connection)));
}

TopLevelWindow::TopLevelWindow(std::unique_ptr<OwnConnection> connection) : connection_(std::move(connection)) {}

// Runs before connection_ is destroyed, so the window can still be destroyed through it.
TopLevelWindow::~TopLevelWindow() {
    hide();
}

void *TopLevelWindow::show(const char *title, int width, int height) {
    // A repeated call returns the existing window and ignores the new title and size.
    if (window_ != 0) return reinterpret_cast<void *>(window_);
    if (connection_->lost()) return nullptr;
    const CallsOnOurConnections calls;
    Display *display = connection_->display();
    closeRequested_ = false;
    quorvane::x11::TopLevelLook look;
    look.width = width;
    look.height = height;
    look.title = title;
    look.fixedSize = true;
    look.askToClose = true;
    const quorvane::x11::TopLevel topLevel = quorvane::x11::createTopLevel(display, look);
    window_ = topLevel.window;
    deleteWindow_ = topLevel.deleteWindow;
    XMapWindow(display, window_);
    // Waits until the server has handled the creation, so another connection can already use the
    // returned id as a parent.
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
    // After hide, the last answer stands until show creates another window.
    if (window_ == 0) return closeRequested_;
    const CallsOnOurConnections calls;
    Display *display = connection_->display();
    // XPending keeps XNextEvent from blocking; lost is tested again each round because reading can
    // reveal a dead server.
    while (!connection_->lost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (quorvane::x11::asksToClose(event, {window_, deleteWindow_})) closeRequested_ = true;
    }
    return closeRequested_;
}
