// The objects behind the native handles, and the table that knows which handles are alive.
//
// A handle is the address of one of these objects. Before any call uses a handle it looks it up
// in the table, so a handle that was never made, was released already or names an object of
// another kind is refused instead of followed. Released objects are kept a while before their
// memory is given back, so that a new object does not soon take the address of a released one
// and a stale handle is not mistaken for it (Windows keeps handle values unique the same way).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "window/native/screen_window.h"
#include "window/native/win32_native.h"

namespace quorvane::win32 {

class Object {
public:
    virtual ~Object() = default;
    // Gives back the memory of the contents when the object is released but its address is kept.
    virtual void releaseStorage() {}
};

// Pixels in one of the two formats a surface can have: the display's 32-bit colour, 0x00RRGGBB,
// or monochrome, 0 (black) and 1 (white). All ones is white in both.
//
// A bitmap loaded from the artwork reads pixels that every handle loading the same bitmap shares,
// decoded once for the process and never changed; the first drawing into it gives it a copy of
// its own (`drawable`), so no other handle sees the change. Everything else owns its pixels.
class Bitmap final : public Object {
public:
    using Pixels = std::vector<std::uint32_t>;

    Bitmap(int width, int height, bool monochrome)
        : width(width), height(height), monochrome(monochrome), own_(std::size_t(width) * std::size_t(height)) {}
    Bitmap(std::shared_ptr<const Pixels> shared, int width, int height, bool monochrome)
        : width(width), height(height), monochrome(monochrome), shared_(std::move(shared)) {}
    // Makes the shared pixels of `source`, or null when it cannot (memory ran out).
    using PixelSource = std::shared_ptr<const Pixels> (*)(const void *source);
    // A bitmap whose shared pixels are made only when it is first selected or read, so that
    // loading artwork that may never be shown costs nothing.
    Bitmap(PixelSource make, const void *source, int width, int height, bool monochrome)
        : width(width), height(height), monochrome(monochrome), make_(make), source_(source) {}

    void releaseStorage() override {
        Pixels().swap(own_);
        shared_.reset();
        make_ = nullptr;
    }
    // Makes the pixels of a bitmap loaded without them. Every reader of the pixels calls it first,
    // and stays away from a bitmap for which it fails.
    bool ready() {
        if (make_ == nullptr) return true;
        shared_ = make_(source_);
        if (!shared_) return false;
        make_ = nullptr;
        return true;
    }
    std::uint32_t white() const { return monochrome ? 1u : 0xFFFFFFu; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // Rows of `width` pixels, top row first.
    const std::uint32_t *pixels() const { return shared_ ? shared_->data() : own_.data(); }
    std::uint32_t at(int x, int y) const { return pixels()[index(x, y)]; }
    // The pixels to draw into, copied first from the shared ones if this bitmap still reads them.
    std::uint32_t *drawable() {
        if (shared_) {
            own_ = *shared_;
            shared_.reset();
        }
        return own_.data();
    }
    std::uint32_t &drawableAt(int x, int y) { return drawable()[index(x, y)]; }

    // A window's client area takes its window's new size: what both sizes cover is kept, the rest
    // is black.
    void resize(int newWidth, int newHeight) {
        Pixels resized(std::size_t(newWidth) * std::size_t(newHeight));
        const std::uint32_t *old = pixels();
        for (int y = 0; y < std::min(height, newHeight); ++y)
            std::copy_n(old + std::size_t(y) * std::size_t(width), std::min(width, newWidth),
                        resized.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(newWidth)));
        own_ = std::move(resized);
        shared_.reset();
        width = newWidth;
        height = newHeight;
    }

    // Changed only by resize, which only windows' client areas undergo.
    int width;
    int height;
    const bool monochrome;
    DeviceContext *selectedInto = nullptr;  // never set for the stock bitmap, which many surfaces share

private:
    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width) + std::size_t(x); }

    Pixels own_;
    std::shared_ptr<const Pixels> shared_;
    PixelSource make_ = nullptr;
    const void *source_ = nullptr;
};

class Brush final : public Object {
public:
    explicit Brush(COLORREF colour) : colour(colour) {}
    const COLORREF colour;
};

struct WindowClass {
    std::string name;
    HINSTANCE instance;
    WNDPROC procedure;
    HBRUSH background;
};

// A window of ours, or the stand-in for a host's X11 window (`foreign`), which has no pixels of its
// own and is never shown by us: it only parents our windows. Only a direct child of such a
// stand-in is shown on the screen, through its `screen`; every other window lives in memory.
class Window final : public Object {
public:
    Window(const WindowClass &windowClass, HWND parent, int width, int height)
        : windowClass(windowClass), parent(parent), client(width, height, false) {}

    void releaseStorage() override {
        client.releaseStorage();
        screen.reset();
    }

    // What has been drawn since the screen was last brought up to date.
    void damage(long long left, long long top, long long right, long long bottom) {
        if (!screen || left >= right || top >= bottom) return;
        if (damaged.left >= damaged.right) {
            damaged = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
            return;
        }
        damaged = {std::min(damaged.left, LONG(left)), std::min(damaged.top, LONG(top)),
                   std::max(damaged.right, LONG(right)), std::max(damaged.bottom, LONG(bottom))};
    }
    void showDamage() {
        if (!screen || damaged.left >= damaged.right) return;
        screen->show(client.pixels(), client.width, damaged);
        damaged = {};
    }

    const WindowClass &windowClass;
    const HWND parent;
    Bitmap client;  // the pixels of the client area
    std::string title;
    LONG_PTR userData = 0;
    bool erasePending = false;
    const std::thread::id thread = std::this_thread::get_id();  // whose messages these are
    std::uintptr_t foreign = 0;                                 // the host's X11 window id, for a stand-in
    std::unique_ptr<ScreenWindow> screen;
    RECT damaged{};
};

// A memory surface draws onto the bitmap it holds; a window's surface onto the window's client
// pixels (and the screen's surface onto nothing).
class DeviceContext final : public Object {
public:
    static constexpr COLORREF kDefaultText = 0x000000;
    static constexpr COLORREF kDefaultBackground = 0xFFFFFF;

    DeviceContext(Bitmap *selected, Window *window) : selected(selected), window(window) {}

    bool isMemory() const { return window == nullptr && selected != nullptr; }
    Bitmap *surface() const { return window ? &window->client : selected; }
    bool monochrome() const { return selected && selected->monochrome; }

    Bitmap *selected;  // memory surfaces only
    Window *const window;
    COLORREF textColour = kDefaultText;
    COLORREF backgroundColour = kDefaultBackground;
};

// Shared by every thread of the process, as GDI's handles are: a host may run two editors on two
// user-interface threads. The table itself is locked; an object is used by one thread at a time.
class HandleTable {
public:
    // Null when memory runs out, as the Windows calls fail then, rather than throwing.
    template <class T, class... Arguments>
    T *create(Arguments &&...arguments) {
        try {
            auto object = std::make_unique<T>(std::forward<Arguments>(arguments)...);
            T *handle = object.get();
            const std::lock_guard lock(mutex_);
            objects_.emplace(static_cast<const void *>(handle), std::move(object));
            return handle;
        } catch (const std::exception &) {
            return nullptr;
        }
    }

    // The live object of kind T that `handle` names, or null.
    template <class T>
    T *find(const void *handle) const {
        const std::lock_guard lock(mutex_);
        const auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : dynamic_cast<T *>(found->second.get());
    }

    // Every live object of kind T; a copy, so that callers may release objects while they walk it.
    template <class T>
    std::vector<T *> all() const {
        std::vector<T *> result;
        const std::lock_guard lock(mutex_);
        for (const auto &entry : objects_)
            if (auto *object = dynamic_cast<T *>(entry.second.get())) result.push_back(object);
        return result;
    }

    // The contents go outside the lock: a window's screen talks to the X server on the way out.
    void destroy(const void *handle) {
        std::unique_ptr<Object> released, expired;
        {
            const std::lock_guard lock(mutex_);
            const auto found = objects_.find(handle);
            if (found == objects_.end()) return;
            released = std::move(found->second);
            objects_.erase(found);
        }
        released->releaseStorage();
        const std::lock_guard lock(mutex_);
        retired_.push_back(std::move(released));
        if (retired_.size() > kRetiredKept) {
            expired = std::move(retired_.front());
            retired_.pop_front();
        }
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return objects_.size();
    }

private:
    static constexpr std::size_t kRetiredKept = 256;

    mutable std::mutex mutex_;
    std::unordered_map<const void *, std::unique_ptr<Object>> objects_;
    std::deque<std::unique_ptr<Object>> retired_;
};

HandleTable &handles();

// Counts a release of a handle that is not alive (released twice, or never made).
void noteFailedRelease(const void *handle);

// The 1 x 1 monochrome bitmap that every new memory surface holds.
Bitmap *stockBitmap();

// Colour conversions between COLORREF (0x00BBGGRR) and pixels of the colour format (0x00RRGGBB).
constexpr std::uint32_t toPixel(COLORREF colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
constexpr COLORREF toColorRef(std::uint32_t pixel) {
    return toPixel(pixel);
}

// Which of black and white a colour is nearer to, as GDI decides when a colour meets a
// monochrome surface (ties go to black).
bool nearerToWhite(std::uint32_t pixel);

}  // namespace quorvane::win32
