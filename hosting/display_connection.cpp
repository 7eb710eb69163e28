/*
 * Opens or probes the X11 display that DISPLAY names: the caller owns a connection opened here,
 * while the probe closes its own before returning.
 */
#include "hosting/display_connection.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace quorvane::host {

_XDisplay *openNamedDisplay(std::string &error) {
    const char *name = std::getenv("DISPLAY");
    // An empty value counts as unset.
    if (name == nullptr || name[0] == '\0') {
        error = "no display: DISPLAY is not set";
        return nullptr;
    }
    ::Display *display = XOpenDisplay(name);
    if (display == nullptr) error = std::string("cannot open display ") + name;
    return display;
}

bool displayAvailable(std::string &error) {
    ::Display *display = openNamedDisplay(error);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace quorvane::host
