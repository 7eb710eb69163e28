// A virtual X display for tests, started by the test program itself: Xvfb on a display number it
// chooses, so test runs side by side never meet. DISPLAY names it while it runs, so that the
// plug-in's own connection finds it as it would find a desktop's.
#pragma once

#include <string>

struct _XDisplay;  // Xlib's Display, without Xlib's macros in every test

namespace quorvane::testing {

class VirtualDisplay {
public:
    // The one display of this test program, started at the first call; null if Xvfb could not
    // start (the failure is reported to the test).
    static VirtualDisplay *instance();

    const std::string &name() const { return name_; }
    // The test's own connection to it (not the plug-in's).
    _XDisplay *connection() const { return connection_; }

    ~VirtualDisplay();

private:
    VirtualDisplay() = default;
    bool start();

    int pid_ = -1;
    std::string name_;
    _XDisplay *connection_ = nullptr;
};

}  // namespace quorvane::testing
