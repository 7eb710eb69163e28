// The parent window on Linux: a top-level X11 window on a connection of its own. The plug-in's
// editor uses a connection of its own too, so ours only needs to show the window and count what
// the editor put into it.
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>

#include "hosting/display_connection.h"
#include "validator/parent_window.h"
#include "window/x11_top_level.h"

namespace quorvane::host::validator {

struct ParentWindow::System {
    Display *display = nullptr;
    Window window = 0;
};

bool ParentWindow::displayNamed() {
    const char *name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0';
}

std::unique_ptr<ParentWindow> ParentWindow::open(int width, int height, std::string &why) {
    auto system = std::make_unique<System>();
    system->display = openNamedDisplay(why);
    if (system->display == nullptr) return nullptr;
    Display *display = system->display;
    x11::TopLevelLook look;
    look.width = width;
    look.height = height;
    look.title = "quorvane-host validate";
    system->window = x11::createTopLevel(display, look).window;
    XMapWindow(display, system->window);
    XSync(display, False);
    return std::unique_ptr<ParentWindow>(new ParentWindow(std::move(system)));
}

ParentWindow::ParentWindow(std::unique_ptr<System> system) : system_(std::move(system)) {}

ParentWindow::~ParentWindow() {
    XDestroyWindow(system_->display, system_->window);
    XCloseDisplay(system_->display);
}

void *ParentWindow::handle() const {
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(system_->window));
}

void ParentWindow::pump() {
    while (XPending(system_->display) > 0) {
        XEvent event;
        XNextEvent(system_->display, &event);
    }
}

int ParentWindow::childCount() {
    XSync(system_->display, False);
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(system_->display, system_->window, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    return static_cast<int>(count);
}

}  // namespace quorvane::host::validator
