#include "editor/synth_editor.h"

#include <cmath>
#include <new>

#include "editor/editor_layout.h"

namespace quorvane {
namespace {

using namespace layout;

// The knob step is the float nearest 0.05, added or subtracted once per move message.
constexpr float kKnobStep = 0.05f;

// The module that holds this code, found by an address inside it rather than by its file name,
// so a renamed plug-in file still finds its artwork.
HINSTANCE ownModule() {
    static const char anchor = 0;
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, &anchor,
                       &module);
    return module;
}

HBITMAP loadBitmap(HINSTANCE module, int id) {
    return LoadBitmapA(module, MAKEINTRESOURCEA(id));
}

// Truncation toward zero of a coordinate computed in double precision; values far outside the
// frame are held well outside it rather than overflowing the conversion.
int truncatePixel(double coordinate) {
    constexpr double kFarOutside = 1.0e6;
    if (!(coordinate > -kFarOutside)) return -static_cast<int>(kFarOutside);
    if (coordinate > kFarOutside) return static_cast<int>(kFarOutside);
    return static_cast<int>(coordinate);
}

int knobFrame(float value) {
    const int frame = truncatePixel(static_cast<double>(value) * (kKnobFrames - 1));
    return frame < 0 ? 0 : (frame > kKnobFrames - 1 ? kKnobFrames - 1 : frame);
}

}  // namespace

AEffEditor *createSynthEditor(AudioEffect *effect, const EditorConnection &connection) {
    return new (std::nothrow) SynthEditor(effect, connection);
}

SynthEditor::SynthEditor(AudioEffect *effect, const EditorConnection &connection)
    : AEffEditor(effect),
      AppWindow(ownModule(), kEditorWidth, kEditorHeight, resources::kSkinBitmap),
      parameters(connection.parameters),
      voice(connection.voice),
      state(connection.state),
      changes(connection.changes),
      editRect{0, 0, kEditorHeight, kEditorWidth},
      knobStripActive(loadBitmap(hInstance, resources::kKnobStripActiveBitmap)),
      knobStrip(loadBitmap(hInstance, resources::kKnobStripBitmap)),
      posMarkImage(loadBitmap(hInstance, resources::kPositionMarkerImageBitmap)),
      posMarkMask(loadBitmap(hInstance, resources::kPositionMarkerMaskBitmap)),
      targetMarkImage(loadBitmap(hInstance, resources::kTargetMarkerImageBitmap)),
      targetMarkMask(loadBitmap(hInstance, resources::kTargetMarkerMaskBitmap)) {
    activeKnob = kNoKnob;
    state.setPadHeld(false);
}

SynthEditor::~SynthEditor() {
    close();
    for (HBITMAP bitmap : {knobStripActive, knobStrip, posMarkImage, posMarkMask, targetMarkImage, targetMarkMask}) {
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
}

std::int32_t SynthEditor::getRect(ERect **rect) {
    if (rect != nullptr) *rect = &editRect;
    return 0;
}

// A second opening without a close moves the editor: the first window goes before the stand-in
// for its parent does.
std::int32_t SynthEditor::open(void *window) {
    if (hWnd != nullptr) close();
    hostWindow_ = HostWindow(window);
    OpenWindow(hostWindow_.handle());
    if (hWnd == nullptr) {
        hostWindow_ = HostWindow();
        return 0;
    }
    redraw();
    return 1;
}

void SynthEditor::close() {
    CloseWindow();
    hostWindow_ = HostWindow();
}

// The window's own events are read here first: on Linux this is where they arrive.
void SynthEditor::idle() {
    dispatchWaitingMessages(hWnd);
    if (state.takeRedrawRequest()) update();
}

void SynthEditor::update() {
    WinPaint();
}

void SynthEditor::redraw() {
    dispatchWaitingMessages(hWnd);
    WinPaint();
}

// Background, knobs, the dragged knob again in its highlight, the target marker, then the
// position marker on top of everything; one copy to the screen at the end.
void SynthEditor::WinPaint() {
    if (hWnd == nullptr) return;
    AppWindow::PrePaint();

    HDC sourceDC = CreateCompatibleDC(bufferDC);
    HGDIOBJ displaced = SelectObject(sourceDC, knobStrip);
    for (int knob = 0; knob < static_cast<int>(kKnobs.size()); ++knob) drawKnob(sourceDC, knob);
    if (activeKnob >= 0 && activeKnob < static_cast<int>(kKnobs.size())) {
        SelectObject(sourceDC, knobStripActive);
        drawKnob(sourceDC, activeKnob);
    }

    drawMarker(sourceDC, targetMarkMask, targetMarkImage, kTargetMarkerSize, parameters.get(kAmpTarg),
               parameters.get(kFrqTarg));
    drawMarker(sourceDC, posMarkMask, posMarkImage, kPositionMarkerSize, voice.ampPos.load(std::memory_order_relaxed),
               voice.freqPos.load(std::memory_order_relaxed));

    SelectObject(sourceDC, displaced);
    DeleteDC(sourceDC);
    AppWindow::WinPaint();
}

void SynthEditor::drawKnob(HDC sourceDC, int knob) {
    const Knob &place = kKnobs[static_cast<std::size_t>(knob)];
    const int frame = knobFrame(parameters.get(place.parameter));
    BitBlt(bufferDC, place.left, kKnobTop, kKnobSize, kKnobSize, sourceDC, kKnobSize * frame, 0, SRCCOPY);
}

// The mask blackens the sprite's pixels and the image then whitens them; everything else in the
// marker's square keeps the frame beneath. The centre pixel lands on the truncated pad mapping,
// computed in double precision from the stored float: single precision would land a pixel off
// for about half of the pad's rows and columns.
void SynthEditor::drawMarker(HDC sourceDC, HBITMAP mask, HBITMAP image, int size, float across, float down) {
    const int half = size / 2;
    const int left = truncatePixel(static_cast<double>(across) * kPadWidth + kPadLeft - half);
    const int top = truncatePixel(static_cast<double>(down) * kPadHeight + kPadTop - half);
    SelectObject(sourceDC, mask);
    BitBlt(bufferDC, left, top, size, size, sourceDC, 0, 0, SRCAND);
    SelectObject(sourceDC, image);
    BitBlt(bufferDC, left, top, size, size, sourceDC, 0, 0, SRCPAINT);
}

// The editor stores the targets itself; setParameter only passes them on, and pad gestures are
// never reported to the host as automation.
void SynthEditor::updatePad(int x, int y) {
    const auto loudness = static_cast<float>((x - kPadLeft) / static_cast<double>(kPadWidth));
    parameters.set(kAmpTarg, loudness);
    const auto pitch = static_cast<float>((y - kPadTop) / static_cast<double>(kPadHeight));
    parameters.set(kFrqTarg, pitch);
    changes.setParameter(kFrqTarg, pitch);
    changes.setParameter(kAmpTarg, loudness);
}

// One step per move message whatever the distance: down lowers the value, up or level raises it.
void SynthEditor::stepKnob(int y) {
    const ParameterIndex parameter = kKnobs[static_cast<std::size_t>(activeKnob)].parameter;
    const float step = y > lastMouseY ? -kKnobStep : kKnobStep;
    const float value = limitTo(static_cast<float>(static_cast<double>(parameters.get(parameter)) + step), 0.0f, 1.0f);
    parameters.set(parameter, value);
    changes.setParameterAutomated(parameter, value);
    lastMouseY = y;
}

void SynthEditor::MouseDown(HWND, int x, int y) {
    if (insidePad(x, y)) {
        state.setPadHeld(true);
        updatePad(x, y);
    } else if (insideKnobRow(x, y)) {
        const int knob = knobAt(x);
        if (knob != kNoKnob) activeKnob = knob;
    }
    lastMouseY = y;
    postUpdate();
}

// A release ends whichever gesture was in progress, wherever the pointer is.
void SynthEditor::MouseUp(HWND, int, int) {
    state.setPadHeld(false);
    activeKnob = kNoKnob;
    postUpdate();
}

void SynthEditor::MouseMove(HWND, int x, int y) {
    if (state.padHeld() && insidePad(x, y)) updatePad(x, y);
    if (activeKnob >= 0) stepKnob(y);
    postUpdate();
}

}  // namespace quorvane
