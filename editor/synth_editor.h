// The instrument's editor: a 297 x 394 bitmap skin with the XY pad, its two markers and five knobs.
//
// `SynthEditor` is a double-buffered child window of a parent window that a host gives it; it
// knows no plug-in format. It reads and changes the instrument only through an EditorConnection
// (core/editor_connection.h): it draws the values and voice positions it reads there, the pad
// writes the two targets and holds the voice while the button is down, and a knob drag steps its
// parameter, each step reported, between the drag's begin and end. A format wraps it in that
// format's editor object (formats/vst2/editor_adapter.h for VST 2) and calls open, idle and close.
//
// Threads: everything runs on the host's user-interface thread. What crosses to the audio thread
// crosses inside the connection.
#pragma once

#include <cstdint>

#include "core/editor_connection.h"
#include "resources/artwork_layout.h"
#include "window/app_window.h"
#include "window/host_window.h"

namespace quorvane {

class SynthEditor : public AppWindow {
public:
    // The editor's own size at 1x; at 2x everything is twice as large.
    static constexpr int kWidth = resources::kSkinWidth;
    static constexpr int kHeight = resources::kSkinHeight;
    // How often a format whose host idles no editor (CLAP, VST 3) calls `idle`: about as often as
    // a VST 2 host's idle calls come.
    static constexpr unsigned kIdlePeriodMs = 20;

    // The connection must outlive the editor. The artwork is loaded here, once per scale.
    explicit SynthEditor(EditorConnection &connection);
    ~SynthEditor() override;

    // The nearest scale the artwork is drawn at (1 or 2) to the one a host or a desktop asks for;
    // an open editor takes its new size at once. Answers the scale taken.
    int setScale(double wanted);
    int scale() const { return scale_; }
    int scaledWidth() const { return kWidth * scale_; }
    int scaledHeight() const { return kHeight * scale_; }

    // Where a host may make its window larger than the editor (Ardour widens it to its toolbar),
    // the editor's window follows the host window's size, never smaller than the editor, and
    // paints what lies beyond the skin as more of the panel. Off (the VST 2 way): the window keeps
    // the editor's size.
    void fillHostWindow(bool fill) { fillsHostWindow_ = fill; }

    // Makes the editor's window inside `parentWindow` and shows its first frame. False when no
    // window could be made there (on Linux: no display, or no such window). Opening an open
    // editor moves it to the new parent.
    bool open(void *parentWindow);
    void close();
    bool isOpen() const { return hWnd != nullptr; }
    // The open editor's window as the platform knows it (an HWND on Windows, an X11 window id
    // elsewhere), for a host that asks for it; 0 while closed.
    std::uintptr_t systemWindow() const { return hWnd != nullptr ? platformWindowOf(hWnd) : 0; }
    // The descriptor that becomes readable when the open editor's window has messages waiting,
    // for a host's event loop to watch (host_window.h says where there is one); -1 elsewhere.
    int waitingMessagesDescriptor() const { return ::waitingMessagesDescriptor(hWnd); }
    // Called periodically: reads the window's waiting messages, then composes a frame if anything
    // shown changed since the last idle.
    void idle();

    // Composes one whole frame into the buffer and shows it; nothing while no window is open.
    void WinPaint() override;
    void MouseDown(HWND window, int x, int y) override;
    void MouseUp(HWND window, int x, int y) override;
    void MouseMove(HWND window, int x, int y) override;

private:
    void loadArtwork();
    void releaseArtwork();
    void fitHostWindow();
    void paintMargin(HDC sourceDC);
    void updatePad(int x, int y);
    void stepKnob(int y);
    void endKnobDrag();
    void drawKnob(HDC sourceDC, int knob);
    void drawMarker(HDC sourceDC, HBITMAP mask, HBITMAP image, int size, float across, float down);

    EditorConnection &connection_;
    HostWindow hostWindow_;  // while open
    bool padHeld_ = false;
    // A mouse gesture changed what is shown; the next idle composes a frame.
    bool redrawDue_ = false;
    int activeKnob_;
    int lastMouseY_ = 0;
    int scale_ = 1;
    bool fillsHostWindow_ = false;
    HBITMAP knobStripActive;
    HBITMAP knobStrip;
    HBITMAP posMarkImage;
    HBITMAP posMarkMask;
    HBITMAP targetMarkImage;
    HBITMAP targetMarkMask;
};

}  // namespace quorvane
