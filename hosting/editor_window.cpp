#include "hosting/editor_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "core/identity.h"
#include "hosting/display_connection.h"
#include "window/x11_top_level.h"

namespace quorvane::host {
namespace {

// Editors larger than this are taken as a broken rectangle rather than a window to create.
constexpr int kLargestEditorSide = 8192;
// What the window shows where the editor has not drawn: a grey no editor is likely to fill
// itself with, so a capture can tell whether a frame has come.
constexpr unsigned long kBareColour = 0x202020;
// Counts the first capture of a run too, so a frame is one picture followed by two identical ones.
constexpr int kStableCapturesForAFrame = 3;

// An X error on our connection (a capture of a window that is not viewable, say) must not end
// the host: Xlib's default handler exits. The handler is swapped in around the one call that can
// fail and out again, so the plug-in's own handling is left as it was.
int xErrorsSeen = 0;
int countXError(::Display *, XErrorEvent *) {
    ++xErrorsSeen;
    return 0;
}

struct EditorSize {
    int width = 0;
    int height = 0;
};

EditorSize editorSizeOf(HostedInstrument &instrument) {
    EditorSize size;
    if (!instrument.editorSize(size.width, size.height)) return {};
    return size;
}

bool plausible(const EditorSize &size) {
    return size.width > 0 && size.height > 0 && size.width <= kLargestEditorSide && size.height <= kLargestEditorSide;
}

// The shift that brings a visual's colour mask down to an 8-bit channel.
int channelShift(unsigned long mask) {
    // The mask's top bit position plus one, less 8. For 0xFF0000 that is 16 + 8 - 8 = 16; for a
    // five-bit mask 0x1F it is 0 + 5 - 8 = -3, which channel() takes as a shift to the left.
    return mask == 0 ? 0 : std::countr_zero(mask) + std::popcount(mask) - 8;
}

std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    const int shift = channelShift(mask);
    const unsigned long bits = pixel & mask;
    return static_cast<std::uint32_t>((shift >= 0 ? bits >> shift : bits << -shift) & 0xFF);
}

}  // namespace

// Owns the connection and the window on it, so that an early return in open() releases whatever
// was made up to then. The window goes first because destroying it needs the connection.
struct EditorWindow::Display {
    ::Display *connection = nullptr;
    Window window = 0;
    Atom deleteWindow = 0;

    ~Display() {
        if (connection == nullptr) return;
        if (window != 0) XDestroyWindow(connection, window);
        XCloseDisplay(connection);
    }
};

EditorWindow::EditorWindow(HostedInstrument &instrument, std::unique_ptr<Display> display)
    : instrument_(instrument), display_(std::move(display)) {}

bool canPictureEditor(HostedInstrument &instrument, const std::string &path, std::string &error) {
    if (!instrument.hasEditor()) {
        error = "the plug-in has no editor";
        return false;
    }
    if (!displayAvailable(error)) return false;
    std::error_code status;
    const std::filesystem::file_status type = std::filesystem::status(path, status);
    // A path that does not exist yet passes both type checks; only the folder then matters.
    if (std::filesystem::is_directory(type)) {
        error = "cannot write " + path + ": it is a directory";
        return false;
    }
    if (std::filesystem::exists(type) && !std::filesystem::is_regular_file(type)) {
        error = "cannot write " + path + ": it is not a regular file";
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    if (!std::filesystem::is_directory(folder, status)) {
        error = "cannot write " + path + ": no folder " + folder;
        return false;
    }
    // writePng() creates a second file beside the target and renames it, so it is the folder that
    // has to be writable.
    if (access(folder.c_str(), W_OK) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::unique_ptr<EditorWindow> EditorWindow::open(HostedInstrument &instrument, const std::string &title,
                                                 std::string &error) {
    if (!instrument.hasEditor()) {
        error = "the plug-in has no editor";
        return nullptr;
    }
    auto display = std::make_unique<Display>();
    display->connection = openNamedDisplay(error);
    if (display->connection == nullptr) return nullptr;
    ::Display *x = display->connection;

    // Some editors know their size only once open; the window is then created at the size they
    // give after opening.
    EditorSize size = editorSizeOf(instrument);
    const bool sizeKnown = plausible(size);
    if (!sizeKnown) size = {1, 1};

    const std::string resourceClass(identity::kName);
    x11::TopLevelLook look;
    look.width = size.width;
    look.height = size.height;
    look.title = title.c_str();
    look.background = kBareColour;
    look.eventMask = StructureNotifyMask | KeyPressMask;
    look.askToClose = true;
    look.resourceName = "quorvane";
    look.resourceClass = resourceClass.c_str();
    const x11::TopLevel topLevel = x11::createTopLevel(x, look);
    display->window = topLevel.window;
    display->deleteWindow = topLevel.deleteWindow;
    const Window window = display->window;

    std::unique_ptr<EditorWindow> editor(new EditorWindow(instrument, std::move(display)));
    editor->width_ = size.width;
    editor->height_ = size.height;

    if (!instrument.openEditor(static_cast<std::uintptr_t>(window))) {
        error = "the plug-in's editor did not open";
        return nullptr;
    }
    editor->editorOpen_ = true;
    if (!sizeKnown) {
        size = editorSizeOf(instrument);
        if (!plausible(size)) {
            error = "the plug-in's editor gives no usable size";
            return nullptr;
        }
        editor->width_ = size.width;
        editor->height_ = size.height;
        XResizeWindow(x, window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    }

    // A fixed size: the editor draws at one size and does not follow a resized frame.
    x11::fixSize(x, window, size.width, size.height);

    XMapWindow(x, window);
    XFlush(x);
    return editor;
}

// The body runs before display_ is destroyed, so the editor closes while its parent window still
// exists. After a failed openEditor() the flag is false and closeEditor() is not called.
EditorWindow::~EditorWindow() {
    if (editorOpen_) instrument_.closeEditor();
}

int EditorWindow::connectionFd() const {
    return ConnectionNumber(display_->connection);
}

void EditorWindow::idle() {
    instrument_.idleEditor();
    ::Display *x = display_->connection;
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        if (x11::asksToClose(event, {display_->window, display_->deleteWindow})) closeRequested_ = true;
        // A burst of keys no one takes is not kept for ever.
        constexpr std::size_t kMostKeysKept = 64;
        if (event.type == KeyPress && keys_.size() < kMostKeysKept) {
            const char *name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
            if (name != nullptr) keys_.emplace_back(name);
        }
    }
}

std::vector<std::string> EditorWindow::takeKeys() {
    return std::exchange(keys_, {});
}

void EditorWindow::setTitle(const std::string &title) {
    x11::nameTopLevel(display_->connection, display_->window, title.c_str());
    XFlush(display_->connection);
}

bool EditorWindow::capture(RgbImage &image, std::string &error) {
    ::Display *x = display_->connection;
    XSync(x, False);
    xErrorsSeen = 0;
    auto *previous = XSetErrorHandler(countXError);
    XImage *shot = XGetImage(x, display_->window, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                             AllPlanes, ZPixmap);
    XSync(x, False);
    XSetErrorHandler(previous);
    if (shot == nullptr || xErrorsSeen != 0) {
        if (shot != nullptr) XDestroyImage(shot);
        error = "cannot read the editor window's pixels from the display";
        return false;
    }
    const Visual *visual = DefaultVisual(x, DefaultScreen(x));
    image.width = width_;
    image.height = height_;
    image.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int row = 0; row < height_; ++row) {
        for (int column = 0; column < width_; ++column) {
            const unsigned long pixel = XGetPixel(shot, column, row);
            image.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                         static_cast<std::size_t>(column)] = channel(pixel, visual->red_mask) << 16 |
                                                             channel(pixel, visual->green_mask) << 8 |
                                                             channel(pixel, visual->blue_mask);
        }
    }
    XDestroyImage(shot);
    return true;
}

bool EditorWindow::captureFirstFrame(RgbImage &image, std::chrono::milliseconds timeout, std::string &error) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    RgbImage previous;
    int stable = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        idle();
        std::this_thread::sleep_for(kIdleInterval);
        RgbImage current;
        // The window may not be viewable yet, right after mapping: that is no frame.
        std::string ignored;
        if (!capture(current, ignored)) continue;
        const bool bare = std::all_of(current.pixels.begin(), current.pixels.end(),
                                      [](std::uint32_t pixel) { return pixel == kBareColour; });
        if (bare) {
            stable = 0;
            continue;
        }
        stable = current == previous ? stable + 1 : 1;
        previous = std::move(current);
        if (stable >= kStableCapturesForAFrame) {
            image = std::move(previous);
            return true;
        }
    }
    error = "the plug-in's editor drew nothing within " + std::to_string(timeout.count() / 1000) + " seconds";
    return false;
}

}  // namespace quorvane::host
