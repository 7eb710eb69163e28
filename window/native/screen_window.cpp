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
// Errors: Xlib has one error handler and one lost-server handler per process, and they are the
// host's. Other modules of ours may be loaded beside this one (a CLAP and a VST 3 of ours, two
// copies in two folders) and each may be unloaded once its editors are closed, so no handler of
// ours stays installed for a host or another module to chain to. Protocol errors on our
// connections are caught on the connection itself, before they would reach the process's handler:
// a host that destroys its window before closing the editor makes our window vanish under us.
// Xlib meets a lost server only inside a call on that connection, so our lost-server handler
// stands in front of the host's only while one of our calls runs, handing on any other
// connection's. A server that goes away (it crashed, the desktop ended, it reset as its last
// client left) leaves the window inert, to be closed when the editor closes, and the process goes
// on. A write to a connection the server has closed raises SIGPIPE, which would end a host that
// keeps the default: our calls hold it blocked and take back the one they raised.
#include "window/native/screen_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <type_traits>

// From Xlib's interface for extensions, declared in Xlibint.h, whose protocol types clash with the
// Windows names of ours: the routine that turns an error on one connection from the wire into an
// event, and says whether it goes on to the process's handler. Its last argument is the error as
// the server sent it.
using WireToError = Bool (*)(Display *, XErrorEvent *, void *);
extern "C" WireToError XESetWireToError(Display *display, int errorCode, WireToError routine);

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
    int callsUnderWay = 0;                   // our calls on our connections, on any thread
    XIOErrorHandler previousLost = nullptr;  // the handler ours stands in front of meanwhile
};
static_assert(std::is_trivially_destructible_v<ErrorRegistry>);

constinit ErrorRegistry registry;

Link *ours(Display *display) {
    for (Link *link = registry.first; link; link = link->next)
        if (link->display == display) return link;
    return nullptr;
}

// Set for every error code on each of our connections: the error is noted and goes no further.
Bool absorbError(Display *display, XErrorEvent *, void *) {
    const std::lock_guard lock(registry.mutex);
    if (Link *link = ours(display)) link->failed = true;
    return False;
}

// A lost server reaches the process's handler first (Xlib's own exits), then the connection's
// exit handler, the only one Xlib lets return. Another module of ours may stand between this one
// and the host's handler and hand back to it (see standInFront): a connection that is neither
// module's goes on to the host's handler once.
int absorbOurLostServers(Display *display) {
    static thread_local bool handingOn = false;
    if (handingOn) return 0;
    XIOErrorHandler previous;
    {
        const std::lock_guard lock(registry.mutex);
        if (Link *link = ours(display)) {
            link->lost = true;
            return 0;
        }
        previous = registry.previousLost;
    }
    if (!previous) return 0;
    handingOn = true;
    const int result = previous(display);
    handingOn = false;
    return result;
}

// Our lost-server handler stands in front of the process's while any of our calls runs, on any
// thread, and steps aside when the last ends. Whoever set a handler meanwhile keeps theirs, and
// may hand on to ours: the host, or another module of ours whose call overlapped on another
// thread. Ours then keeps whom it stood in front of, and steps aside at our next call or when the
// module is unloaded. Called with the registry's lock held.
void standInFront() {
    if (registry.callsUnderWay++ > 0) return;
    const XIOErrorHandler replaced = XSetIOErrorHandler(absorbOurLostServers);
    if (replaced != absorbOurLostServers) registry.previousLost = replaced;
}

void stepAside() {
    if (--registry.callsUnderWay > 0) return;
    const XIOErrorHandler current = XSetIOErrorHandler(registry.previousLost);
    if (current == absorbOurLostServers)
        registry.previousLost = nullptr;
    else
        XSetIOErrorHandler(current);
}

// Runs when the module is unloaded (and at exit): a handler of ours still installed then would
// send the next lost server into unloaded code.
__attribute__((destructor)) void stepAsideForGood() {
    const std::lock_guard lock(registry.mutex);
    if (!registry.previousLost) return;  // ours stepped aside when the last call ended
    const XIOErrorHandler current = XSetIOErrorHandler(registry.previousLost);
    if (current != absorbOurLostServers) XSetIOErrorHandler(current);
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
    {
        const std::lock_guard lock(registry.mutex);
        link->next = registry.first;
        registry.first = link;
    }
    for (int code = 0; code < 256; ++code) XESetWireToError(link->display, code, absorbError);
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

// SIGPIPE is blocked on this thread while the calls run, so a write to a connection the server
// has closed fails with EPIPE (which Xlib takes for a lost server) instead of raising the signal.
// The one it raised is taken back before the thread's mask is restored, unless one was pending
// before (the host's); the host's disposition of the signal is never touched. Meanwhile our
// lost-server handler stands in front of the process's.
CallsOnOurConnections::CallsOnOurConnections() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &mask_);
    hostsPending_ = pipePending();
    const std::lock_guard lock(registry.mutex);
    standInFront();
}

CallsOnOurConnections::~CallsOnOurConnections() {
    {
        const std::lock_guard lock(registry.mutex);
        stepAside();
    }
    if (!hostsPending_ && pipePending()) {
        const timespec now{};
        while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
}

bool CallsOnOurConnections::pipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

struct OwnConnection::State final : Link {};

std::unique_ptr<OwnConnection> OwnConnection::open() {
    const CallsOnOurConnections calls;
    auto state = std::make_unique<State>();
    const std::lock_guard lock(extensionLists());
    state->display = XOpenDisplay(nullptr);
    if (!state->display) return nullptr;
    watchErrors(state.get());
    return std::unique_ptr<OwnConnection>(new OwnConnection(std::move(state)));
}

OwnConnection::OwnConnection(std::unique_ptr<State> state) : x_(std::move(state)) {}

OwnConnection::~OwnConnection() {
    const CallsOnOurConnections calls;
    const std::lock_guard lock(extensionLists());
    XCloseDisplay(x_->display);
    unwatchErrors(x_.get());
}

_XDisplay *OwnConnection::display() const {
    return x_->display;
}

bool OwnConnection::lost() const {
    return x_->lost;
}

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
    const CallsOnOurConnections calls;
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
    const CallsOnOurConnections calls;  // a server resetting as we connect closes the connection under our first write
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
    const CallsOnOurConnections calls;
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
    const CallsOnOurConnections calls;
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
    const CallsOnOurConnections calls;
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
