// The instrument's editor: a 297 x 394 bitmap skin with the XY pad, its two markers and five knobs.
//
// `SynthEditor` is at once the effect's VST 2 editor (the host opens, idles and closes it) and a
// double-buffered child window. It knows nothing of the effect's type: it is given the parameter
// block, the voice positions it draws, the state it shares with the renderer and a way to change
// parameters (plugin/editor_connection.h). The pad writes the two targets and holds the voice while
// the button is down; the knobs step their parameters and report each step to the host as
// automation.
//
// Threads: everything runs on the host's user-interface thread except `postUpdate`, which any thread
// may call. The pad hold and the redraw request meet the audio thread in `EditorState`, as single
// relaxed atomics; nothing locks.
#pragma once

#include <cstdint>

#include "plugin/audio_effect.h"
#include "plugin/editor_connection.h"
#include "window/app_window.h"
#include "window/host_window.h"

namespace quorvane {

class SynthEditor : public AEffEditor, public AppWindow {
public:
    SynthEditor(AudioEffect *effect, const EditorConnection &connection);
    ~SynthEditor() override;

    // User-interface thread.
    std::int32_t getRect(ERect **rect) override;
    // Answers 0 when no window could be made in `window` (on Linux: no display, or no such window).
    std::int32_t open(void *window) override;
    void close() override;
    // Reads the window's waiting messages, then composes a frame if a redraw was requested since
    // the last idle.
    void idle() override;
    void update() override;
    virtual void redraw();
    // Any thread.
    void postUpdate() override { state.requestRedraw(); }

    // Composes one whole frame into the buffer and shows it; nothing while no window is open.
    void WinPaint() override;
    void MouseDown(HWND window, int x, int y) override;
    void MouseUp(HWND window, int x, int y) override;
    void MouseMove(HWND window, int x, int y) override;

private:
    void updatePad(int x, int y);
    void stepKnob(int y);
    void drawKnob(HDC sourceDC, int knob);
    void drawMarker(HDC sourceDC, HBITMAP mask, HBITMAP image, int size, float across, float down);

    ParameterBlock &parameters;
    const VoiceState &voice;
    EditorState &state;
    ParameterChanges &changes;
    HostWindow hostWindow_;  // while open
    ERect editRect;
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
