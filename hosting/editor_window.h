// A plug-in's editor in a top-level X11 window of the host's own, as a Linux host shows it.
//
// The window has its own connection to the display; the plug-in gets the window's id in
// its open call and reads its own events on its own connection whenever it is idled. The caller's
// loop calls `idle` about 60 times a second (`kIdleInterval`) and ends when `closeRequested`
// says the user closed the window. Everything here runs on the caller's (user-interface) thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/png_file.h"
#include "hosting/hosted_instrument.h"

namespace quorvane::host {

inline constexpr std::chrono::microseconds kIdleInterval{16667};

class EditorWindow {
public:
    // Opens the display named by DISPLAY, creates and maps a window of the editor's size with
    // `title`, and opens the editor inside it. On failure returns null with `error` set to one
    // line (no display, no editor, an editor that does not open).
    static std::unique_ptr<EditorWindow> open(HostedInstrument &instrument, const std::string &title,
                                              std::string &error);

    // Closes the editor, then destroys the window and closes the connection.
    ~EditorWindow();
    EditorWindow(const EditorWindow &) = delete;
    EditorWindow &operator=(const EditorWindow &) = delete;

    // One idle of the editor, then the window's own events (the window manager's close request,
    // keys pressed while it has the focus).
    void idle();
    bool closeRequested() const { return closeRequested_; }
    // The keys pressed since the last call, oldest first, by their X11 names ("Next", "plus"):
    // the editors take none of their own, so a program may give keys a meaning of its own.
    std::vector<std::string> takeKeys();
    void setTitle(const std::string &title);
    // The connection's file descriptor, readable when events wait; for the caller's poll.
    int connectionFd() const;
    int width() const { return width_; }
    int height() const { return height_; }

    // The window's pixels as the display shows them, the editor's child included. False with
    // `error` set when the server cannot give them.
    bool capture(RgbImage &image, std::string &error);
    // Idles the editor until it has drawn: the picture differs from the bare window and has held
    // still for a few idles. False with `error` set when nothing came within `timeout`.
    bool captureFirstFrame(RgbImage &image, std::chrono::milliseconds timeout, std::string &error);

private:
    struct Display;
    EditorWindow(HostedInstrument &instrument, std::unique_ptr<Display> display);

    HostedInstrument &instrument_;
    std::unique_ptr<Display> display_;
    int width_ = 0;
    int height_ = 0;
    bool editorOpen_ = false;
    bool closeRequested_ = false;
    std::vector<std::string> keys_;
};

// Whether `open` and `writePng` could picture the instrument's editor at `path`, asked before
// anything else is done: the plug-in has an editor, the display opens, and `path` names no folder
// or other file that is not a regular one, in a folder that exists and may be written. False with
// `error` set to the one line that `open` or `writePng` would give.
bool canPictureEditor(HostedInstrument &instrument, const std::string &path, std::string &error);

}  // namespace quorvane::host
