// The instrument's editor: a 297 x 394 bitmap skin with the XY pad, its two markers and five knobs.
//
// `SynthEditor` is at once the effect's VST 2 editor (the host opens, idles and closes it) and a
// double-buffered child window. It changes the sound only through the effect's parameter block:
// the pad writes the two targets and holds the voice while the button is down, the knobs step
// their parameters and report each step to the host as automation.
//
// Threads: everything runs on the host's user-interface thread except `postUpdate`, which the audio
// thread calls once per block, and `isPadHeld`, which the renderer reads once per block. Those two
// meet the audio thread through single relaxed atomics; nothing locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/audio_effect.h"
#include "window/app_window.h"
#include "window/host_window.h"

namespace quorvane {

class SynthEffect;

class SynthEditor : public AEffEditor, public AppWindow {
public:
    explicit SynthEditor(AudioEffect *effect);
    ~SynthEditor() override;

    // User-interface thread.
    std::int32_t getRect(ERect **rect) override;
    // Answers 0 when no window could be made in `window` (on Linux: no display, or no such window).
    std::int32_t open(void *window) override;
    void close() override;
    // Reads the window's waiting messages first, then draws if a redraw was requested.
    void idle() override;
    void update() override;
    virtual void redraw();

    // Composes one whole frame into the buffer and shows it; nothing while no window is open.
    void WinPaint() override;
    void MouseDown(HWND window, int x, int y) override;
    void MouseUp(HWND window, int x, int y) override;
    void MouseMove(HWND window, int x, int y) override;

    // Audio thread, once per block: while the pad is held the loudness target does not decay.
    bool isPadHeld() const { return padHeld.load(std::memory_order_relaxed) != 0; }
    // The knob being dragged, or -1.
    std::int32_t draggedKnob() const { return activeKnob; }

private:
    SynthEffect &synth() const;
    void updatePad(int x, int y);
    void stepKnob(int y);
    void drawKnob(HDC sourceDC, int knob);
    void drawMarker(HDC sourceDC, HBITMAP mask, HBITMAP image, int size, float across, float down);

    HostWindow hostWindow_;  // while open
    ERect editRect;
    std::atomic<std::uint8_t> padHeld{0};
    std::int32_t activeKnob;
    std::int32_t lastMouseY = 0;
    HBITMAP knobStripActive;
    HBITMAP knobStrip;
    HBITMAP posMarkImage;
    HBITMAP posMarkMask;
    HBITMAP targetMarkImage;
    HBITMAP targetMarkMask;
};

}  // namespace quorvane
