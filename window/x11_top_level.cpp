/*
 * Creates a window and gives it the properties a window manager reads: names, class, close
 * protocol and size limits. createTopLevel sets them before returning the unmapped window, so they
 * are in place when the caller maps it. The caller keeps the returned TopLevel and passes it with
 * its events to asksToClose, which matches them against the stored window and atom.
 */
#include "window/x11_top_level.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

namespace quorvane::x11 {

TopLevel createTopLevel(Display *display, const TopLevelLook &look) {
    const int screen = DefaultScreen(display);
    // The border is zero wide; its colour is set only so that nothing is taken from the root.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = look.background.value_or(BlackPixel(display, screen));
    attributes.border_pixel = attributes.background_pixel;
    attributes.event_mask = look.eventMask;
    TopLevel topLevel;
    // Xlib picks the id itself and only queues the request, so a nonzero id does not prove
    // success; a refusal, such as BadValue for a zero width, arrives later through the error
    // handler.
    topLevel.window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(look.width),
                                    static_cast<unsigned>(look.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                    CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    nameTopLevel(display, topLevel.window, look.title);
    if (look.resourceName != nullptr && look.resourceClass != nullptr) {
        // XClassHint's fields are not const, though Xlib only reads them.
        std::string name(look.resourceName);
        std::string className(look.resourceClass);
        XClassHint classHint{};
        classHint.res_name = name.data();
        classHint.res_class = className.data();
        XSetClassHint(display, topLevel.window, &classHint);
    }
    if (look.askToClose) {
        // False creates the atom if no client has interned it yet.
        topLevel.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, topLevel.window, &topLevel.deleteWindow, 1);
    }
    if (look.fixedSize) fixSize(display, topLevel.window, look.width, look.height);
    return topLevel;
}

void nameTopLevel(Display *display, Window window, const char *title) {
    XStoreName(display, window, title);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // Format 8 counts bytes, not characters, and leaves out the terminator: "é" in UTF-8 has
    // length 2. The title must not be null.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(title), static_cast<int>(std::strlen(title)));
}

void fixSize(Display *display, Window window, int width, int height) {
    XSizeHints *hints = XAllocSizeHints();
    // Without memory for the hints the window stays usable but resizable.
    if (hints == nullptr) return;
    hints->flags = PMinSize | PMaxSize;
    // Equal minimum and maximum leave no room to resize: 640 x 480 allows just that size.
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

bool asksToClose(const XEvent &event, const TopLevel &topLevel) {
    // A window made without askToClose has atom 0 and never matches, even if a message carries 0.
    // The type is tested before the union's xclient member is read.
    return topLevel.deleteWindow != 0 && event.type == ClientMessage && event.xclient.window == topLevel.window &&
           static_cast<Atom>(event.xclient.data.l[0]) == topLevel.deleteWindow;
}

}  // namespace quorvane::x11
