// A virtual X display for tests, started by the test program itself: Xvfb on a display number it
// chooses, so test runs side by side never meet. DISPLAY names it while it runs, so that the
// plug-in's own connection finds it as it would find a desktop's.
#pragma once

#include <memory>
#include <string>

struct _XDisplay;  // Xlib's Display, without Xlib's macros in every test

namespace quorvane::testing {

class VirtualDisplay {
public:
    // The one display of this test program, started at the first call; null if Xvfb could not
    // start (the failure is reported to the test).
    static VirtualDisplay *instance();
    // Another display beside that one, for a test to end as it likes; DISPLAY names it now.
    static std::unique_ptr<VirtualDisplay> startAnother();
    // Another display whose server starts over whenever its last client leaves, as X servers do by
    // default; the test holds no connection to it, so every client's leaving resets it.
    static std::unique_ptr<VirtualDisplay> startResetting();

    const std::string &name() const { return name_; }
    // The test's own connection to it (not the plug-in's); null on a resetting display.
    _XDisplay *connection() const { return connection_; }

    // The server dies at once, as a crashed one does; the test's connection survives it, unusable.
    void kill();

    ~VirtualDisplay();

private:
    VirtualDisplay() = default;
    bool start(bool resets = false);

    int pid_ = -1;
    std::string name_;
    _XDisplay *connection_ = nullptr;
};

}  // namespace quorvane::testing
