// X11 windows: creation inside a host's window, putting pixels on the screen, reading events.
//
// Pixels go up through MIT-SHM when the server offers it and can attach our segment (it must
// share our memory, so it is on this machine); otherwise through a plain XPutImage. Either way
// the frame is on the screen when `show` returns: the round trip that ensures it also means the
// shared segment is never rewritten while the server still reads it.
//
// Threads: Xlib locks each connection, but libXext's lists of the displays that use an extension
// are not safe against connections opened and closed on other threads at the same time (seen as
// heap corruption with two editors on two threads). Every call of ours that opens or closes a
// connection, or reaches MIT-SHM's list, holds one lock of this module.
//
// Errors: Xlib's default error handler ends the process, and the handler is one per process.
// While any of our connections is open our handler stands in front of whichever was there before:
// it absorbs errors on our connections (a host that destroys its window before closing the
// editor makes our window vanish under us) and hands every other one to the previous handler.
// A server that goes away (it crashed, or the desktop ended) is the same: on our connections it
// leaves the window inert, to be closed when the editor closes, and the process goes on.
#include "window/native/screen_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace quorvane::win32 {
namespace {

constexpr long kEventMask =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
constexpr WPARAM kLeftButtonDown = 0x0001;  // MK_LBUTTON

// What the connections share is made without a constructor to run and has no destructor: it is
// there for every static's destructor, in whatever order they run at exit or when a host unloads
// the module (the handle table closes the windows still open then, as when a host quits without
// closing the editor).
constinit std::mutex extensionListsLock;
static_assert(std::is_trivially_destructible_v<std::mutex>);

std::mutex &extensionLists() {
    return extensionListsLock;
}

// ---- Errors and lost servers on our connections -------------------------------------------------

// What the handlers know of one of our connections, linked into the registry's list.
struct Link {
    Display *display = nullptr;
    bool failed = false;  // an X error on it
    bool lost = false;    // the server went away: nothing more is sent or read, only closed
    Link *next = nullptr;
};

struct ErrorRegistry {
    std::mutex mutex;
    Link *first = nullptr;
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousLost = nullptr;
};
static_assert(std::is_trivially_destructible_v<ErrorRegistry>);

constinit ErrorRegistry registry;

Link *ours(Display *display) {
    for (Link *link = registry.first; link; link = link->next)
        if (link->display == display) return link;
    return nullptr;
}

int absorbOurErrors(Display *display, XErrorEvent *event) {
    XErrorHandler previous;
    {
        const std::lock_guard lock(registry.mutex);
        if (Link *link = ours(display)) {
            link->failed = true;
            return 0;
        }
        previous = registry.previous;
    }
    return previous ? previous(display, event) : 0;
}

// A lost server reaches the process's handler first (Xlib's own exits), then the connection's
// exit handler, the only one Xlib lets return.
int absorbOurLostServers(Display *display) {
    XIOErrorHandler previous;
    {
        const std::lock_guard lock(registry.mutex);
        if (Link *link = ours(display)) {
            link->lost = true;
            return 0;
        }
        previous = registry.previousLost;
    }
    return previous ? previous(display) : 0;
}

}  // namespace
}  // namespace quorvane::win32

// Xlib has had the exit handler since 1.8; with an older one a lost server ends the process, as
// it always did, rather than the module failing to load.
#pragma weak XSetIOErrorExitHandler

namespace quorvane::win32 {
namespace {

// Returning, where Xlib's own exits, unwinds out of the call that met the lost server; every later
// call on the connection returns at once.
void keepGoingWithoutTheServer(Display *, void *link) {
    static_cast<Link *>(link)->lost = true;
}

void watchErrors(Link *link) {
    const std::lock_guard lock(registry.mutex);
    if (!registry.first) {
        registry.previous = XSetErrorHandler(absorbOurErrors);
        registry.previousLost = XSetIOErrorHandler(absorbOurLostServers);
    }
    link->next = registry.first;
    registry.first = link;
    if (XSetIOErrorExitHandler) XSetIOErrorExitHandler(link->display, keepGoingWithoutTheServer, link);
}

// Called once the connection is closed, so that errors raised while closing it are still ours.
// Another thread may have opened a connection at the same address meanwhile: the link tells ours.
void unwatchErrors(Link *link) {
    const std::lock_guard lock(registry.mutex);
    for (Link **at = &registry.first; *at; at = &(*at)->next) {
        if (*at == link) {
            *at = link->next;
            break;
        }
    }
    if (registry.first) return;
    // Someone who set a handler after ours keeps theirs.
    const XErrorHandler current = XSetErrorHandler(registry.previous);
    if (current != absorbOurErrors) XSetErrorHandler(current);
    const XIOErrorHandler currentLost = XSetIOErrorHandler(registry.previousLost);
    if (currentLost != absorbOurLostServers) XSetIOErrorHandler(currentLost);
    registry.previous = nullptr;
    registry.previousLost = nullptr;
}

// A TrueColor visual whose pixels, 32 bits each, are 0x00RRGGBB as our surfaces hold them.
bool findVisual(Display *display, int screen, XVisualInfo &found) {
    if (!XMatchVisualInfo(display, screen, 24, TrueColor, &found)) return false;
    if (found.red_mask != 0xFF0000 || found.green_mask != 0x00FF00 || found.blue_mask != 0x0000FF) return false;
    int count = 0;
    XPixmapFormatValues *formats = XListPixmapFormats(display, &count);
    bool thirtyTwoBits = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == 24) thirtyTwoBits = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return thirtyTwoBits;
}

int nativeByteOrder() {
    return std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

}  // namespace

struct ScreenWindow::Connection final : Link {
    bool gone = false;    // the window was destroyed under us (its parent went)
    bool synced = false;  // the event queue was brought up to date in this round of reading
    ::Window window = 0;
    Colormap colormap = 0;  // ours to free, unless the screen's default
    bool ownColormap = false;
    GC gc = nullptr;
    XImage *image = nullptr;
    XShmSegmentInfo segment{};
    bool shared = false;
    int width = 0;
    int height = 0;
    Visual *visual = nullptr;
    ::Window parent = 0;
    int parentWidth = 0;  // as the server last reported it
    int parentHeight = 0;

    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();
    bool makeWindow(::Window parent);
    void makeImage(Visual *visual);
    bool attachSegment(Visual *visual);
    void releaseImage();
    bool checked() {
        XSync(display, False);
        return !failed && !lost;
    }
};

// Closing a connection whose server is gone frees what this side holds; Xlib sends nothing.
ScreenWindow::Connection::~Connection() {
    if (!display) return;
    const std::lock_guard lock(extensionLists());
    releaseImage();
    if (gc) XFreeGC(display, gc);
    if (window && !gone && !lost) XDestroyWindow(display, window);
    if (ownColormap && !lost) XFreeColormap(display, colormap);
    XCloseDisplay(display);
    unwatchErrors(this);
}

// Called with the module's lock held.
void ScreenWindow::Connection::releaseImage() {
    if (!image) return;
    if (shared && !lost) {
        XShmDetach(display, &segment);
        XSync(display, False);
    }
    if (shared) shmdt(segment.shmaddr);
    image->data = nullptr;  // the pixels were never Xlib's to free
    XDestroyImage(image);
    image = nullptr;
    shared = false;
}

// The host's window is watched for its size, which a host may make larger than ours (to the
// width of its own toolbar, say) without telling us otherwise.
bool ScreenWindow::Connection::makeWindow(::Window parentWindow) {
    parent = parentWindow;
    // Watched before its size is read, so that no change falls between the two.
    XSelectInput(display, parent, StructureNotifyMask);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || !checked()) return false;
    parentWidth = parentAttributes.width;
    parentHeight = parentAttributes.height;
    XVisualInfo visual;
    const int screen = XScreenNumberOfScreen(parentAttributes.screen);
    if (!findVisual(display, screen, visual)) return false;
    this->visual = visual.visual;

    ownColormap = visual.visual != DefaultVisual(display, screen);
    colormap =
        ownColormap ? XCreateColormap(display, parent, visual.visual, AllocNone) : DefaultColormap(display, screen);
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;  // no flash of a background before each frame
    attributes.event_mask = kEventMask;
    window = XCreateWindow(display, parent, 0, 0, unsigned(width), unsigned(height), 0, visual.depth, InputOutput,
                           visual.visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    XGCValues values{};
    values.graphics_exposures = False;
    gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    if (!checked()) return false;
    makeImage(visual.visual);
    return image != nullptr;
}

void ScreenWindow::Connection::makeImage(Visual *visual) {
    if (XShmQueryExtension(display) && attachSegment(visual)) return;
    // The pixels are pointed at for each put, straight from the window's surface.
    image = XCreateImage(display, visual, 24, ZPixmap, 0, nullptr, unsigned(width), unsigned(height), 32, 0);
    if (!image) return;
    image->byte_order = nativeByteOrder();
    image->bitmap_bit_order = nativeByteOrder();
    if (!XInitImage(image)) {
        XDestroyImage(image);
        image = nullptr;
    }
}

// The segment is marked for removal as soon as both sides hold it, so that it goes away with the
// last of them even if this process dies.
bool ScreenWindow::Connection::attachSegment(Visual *visual) {
    image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &segment, unsigned(width), unsigned(height));
    if (!image) return false;
    const bool usable = image->bits_per_pixel == 32 && image->byte_order == nativeByteOrder();
    segment.shmid =
        usable ? shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600) : -1;
    if (segment.shmid >= 0) {
        segment.shmaddr = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
        if (segment.shmaddr != reinterpret_cast<char *>(-1)) {
            image->data = segment.shmaddr;
            segment.readOnly = False;
            shared = XShmAttach(display, &segment) && checked();
            shmctl(segment.shmid, IPC_RMID, nullptr);
            if (shared) return true;
            shmdt(segment.shmaddr);
        } else {
            shmctl(segment.shmid, IPC_RMID, nullptr);
        }
    }
    failed = false;  // a refused attachment leaves the plain route open
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    return false;
}

ScreenWindow::ScreenWindow(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}

ScreenWindow::~ScreenWindow() = default;

std::unique_ptr<ScreenWindow> ScreenWindow::create(std::uintptr_t parent, int width, int height) {
    if (parent == 0 || width <= 0 || height <= 0) return nullptr;
    auto connection = std::make_unique<Connection>();
    // Declared after the connection, so that a failed one is closed after this is let go: closing
    // takes the lock again.
    const std::lock_guard lock(extensionLists());
    connection->display = XOpenDisplay(nullptr);
    if (!connection->display) return nullptr;
    watchErrors(connection.get());
    connection->width = width;
    connection->height = height;
    if (!connection->makeWindow(::Window(parent))) return nullptr;
    XMapWindow(connection->display, connection->window);
    if (!connection->checked()) return nullptr;
    return std::unique_ptr<ScreenWindow>(new ScreenWindow(std::move(connection)));
}

std::uintptr_t ScreenWindow::id() const {
    return x_->window;
}

int ScreenWindow::descriptor() const {
    return ConnectionNumber(x_->display);
}

void ScreenWindow::show(const std::uint32_t *pixels, int stride, const RECT &area) {
    const int left = std::max(0, int(area.left)), top = std::max(0, int(area.top));
    const int right = std::min(x_->width, int(area.right)), bottom = std::min(x_->height, int(area.bottom));
    if (x_->lost || x_->gone || !x_->image || left >= right || top >= bottom) return;
    const auto width = unsigned(right - left), height = unsigned(bottom - top);
    if (x_->shared) {
        for (int row = top; row < bottom; ++row)
            std::memcpy(x_->image->data + std::ptrdiff_t(row) * x_->image->bytes_per_line + left * 4,
                        pixels + std::ptrdiff_t(row) * stride + left, std::size_t(width) * 4);
        const std::lock_guard lock(extensionLists());
        XShmPutImage(x_->display, x_->window, x_->gc, x_->image, left, top, left, top, width, height, False);
        XSync(x_->display, False);
        return;
    }
    x_->image->data = reinterpret_cast<char *>(const_cast<std::uint32_t *>(pixels));
    x_->image->bytes_per_line = stride * 4;
    XPutImage(x_->display, x_->window, x_->gc, x_->image, left, top, left, top, width, height);
    x_->image->data = nullptr;
    XSync(x_->display, False);
}

bool ScreenWindow::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (x_->lost || x_->gone) {
        x_->width = width;
        x_->height = height;
        return true;
    }
    const std::lock_guard lock(extensionLists());
    x_->releaseImage();
    x_->width = width;
    x_->height = height;
    XResizeWindow(x_->display, x_->window, unsigned(width), unsigned(height));
    x_->makeImage(x_->visual);
    return x_->checked() && x_->image != nullptr;
}

ScreenWindow::Size ScreenWindow::parentSize() const {
    return {LONG(x_->parentWidth), LONG(x_->parentHeight)};
}

// Moves are merged as Windows merges them: a run of queued moves is one message, at the last
// position. Under the implicit grab that a press starts, moves and the release arrive here even
// outside the window, in this window's coordinates: the capture the window procedure asks for.
bool ScreenWindow::nextMessage(HWND window, MSG &message) {
    Display *display = x_->display;
    for (;;) {
        if (x_->lost) return false;
        if (XQLength(display) == 0 && !x_->synced) {
            XSync(display, False);  // everything the server has sent us by now
            x_->synced = true;
        }
        if (x_->lost || XQLength(display) == 0) {
            x_->synced = false;
            return false;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == x_->parent) {
            x_->parentWidth = event.xconfigure.width;
            x_->parentHeight = event.xconfigure.height;
            continue;
        }
        if (event.xany.window != x_->window) continue;
        message = MSG{window, 0, 0, 0, 0, {0, 0}};
        switch (event.type) {
        case ButtonPress:
        case ButtonRelease:
            if (event.xbutton.button != Button1) continue;
            message.message = event.type == ButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            message.wParam = event.type == ButtonPress ? kLeftButtonDown : 0;
            message.lParam = MAKELPARAM(event.xbutton.x, event.xbutton.y);
            message.time = DWORD(event.xbutton.time);
            message.pt = {LONG(event.xbutton.x_root), LONG(event.xbutton.y_root)};
            return true;
        case MotionNotify: {
            XEvent next;
            while (XQLength(display) > 0 && (XPeekEvent(display, &next), next.type == MotionNotify) &&
                   next.xmotion.window == x_->window)
                XNextEvent(display, &event);
            message.message = WM_MOUSEMOVE;
            message.wParam = (event.xmotion.state & Button1Mask) ? kLeftButtonDown : 0;
            message.lParam = MAKELPARAM(event.xmotion.x, event.xmotion.y);
            message.time = DWORD(event.xmotion.time);
            message.pt = {LONG(event.xmotion.x_root), LONG(event.xmotion.y_root)};
            return true;
        }
        case Expose:
            if (event.xexpose.count != 0) continue;  // one paint for the whole exposure
            message.message = WM_PAINT;
            return true;
        case DestroyNotify:
            x_->gone = true;
            continue;
        default:
            continue;
        }
    }
}

}  // namespace quorvane::win32
