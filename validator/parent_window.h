// A real top-level window of the host's own, for a plug-in's editor to open in: an X11 window on
// Linux, a Windows window on Windows.
#pragma once

#include <memory>
#include <string>

namespace quorvane::host::validator {

class ParentWindow {
public:
    // Whether windows can be shown at all (on Linux: whether an X11 display is named).
    static bool displayNamed();
    // Opens a visible window of the given size; null with `why` set when there is no display.
    static std::unique_ptr<ParentWindow> open(int width, int height, std::string &why);
    ~ParentWindow();
    ParentWindow(const ParentWindow &) = delete;
    ParentWindow &operator=(const ParentWindow &) = delete;

    // What effEditOpen takes: the HWND, or the X11 window id.
    void *handle() const;
    // Handles whatever the system has queued for this thread's windows.
    void pump();
    // How many windows sit directly inside this one now.
    int childCount();

    struct System;

private:
    explicit ParentWindow(std::unique_ptr<System> system);
    std::unique_ptr<System> system_;
};

}  // namespace quorvane::host::validator
