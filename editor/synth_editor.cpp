#include "editor/synth_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// A host window is followed up to this on each side, wider and taller than today's screens;
// beyond it the host's own window shows, rather than buffers of hundreds of megabytes.
constexpr int kLargestHostWindow = 4096;

// Pointer coordinates at a scale become skin pixels, rounded toward minus infinity so that the
// pixels left of and above the window stay outside it.
int skinPixel(int coordinate, int scale) {
    return coordinate >= 0 ? coordinate / scale : -((-coordinate + scale - 1) / scale);
}

int knobFrame(float value) {
    const int frame = truncatePixel(static_cast<double>(value) * (kKnobFrames - 1));
    return frame < 0 ? 0 : (frame > kKnobFrames - 1 ? kKnobFrames - 1 : frame);
}

}  // namespace

SynthEditor::SynthEditor(EditorConnection &connection)
    : AppWindow(ownModule(), kEditorWidth, kEditorHeight, resources::kSkinBitmap),
      connection_(connection),
      activeKnob_(kNoKnob),
      knobStripActive(loadBitmap(hInstance, resources::kKnobStripActiveBitmap)),
      knobStrip(loadBitmap(hInstance, resources::kKnobStripBitmap)),
      posMarkImage(loadBitmap(hInstance, resources::kPositionMarkerImageBitmap)),
      posMarkMask(loadBitmap(hInstance, resources::kPositionMarkerMaskBitmap)),
      targetMarkImage(loadBitmap(hInstance, resources::kTargetMarkerImageBitmap)),
      targetMarkMask(loadBitmap(hInstance, resources::kTargetMarkerMaskBitmap)) {}

SynthEditor::~SynthEditor() {
    close();
    releaseArtwork();
}

void SynthEditor::releaseArtwork() {
    for (HBITMAP bitmap : {knobStripActive, knobStrip, posMarkImage, posMarkMask, targetMarkImage, targetMarkMask}) {
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
}

// The skin is the window layer's background; the editor changes it with the scale.
void SynthEditor::loadArtwork() {
    if (backgroundBitmap != nullptr) DeleteObject(backgroundBitmap);
    backgroundBitmap = loadBitmap(hInstance, resources::atScale(resources::kSkinBitmap, scale_));
    knobStripActive = loadBitmap(hInstance, resources::atScale(resources::kKnobStripActiveBitmap, scale_));
    knobStrip = loadBitmap(hInstance, resources::atScale(resources::kKnobStripBitmap, scale_));
    posMarkImage = loadBitmap(hInstance, resources::atScale(resources::kPositionMarkerImageBitmap, scale_));
    posMarkMask = loadBitmap(hInstance, resources::atScale(resources::kPositionMarkerMaskBitmap, scale_));
    targetMarkImage = loadBitmap(hInstance, resources::atScale(resources::kTargetMarkerImageBitmap, scale_));
    targetMarkMask = loadBitmap(hInstance, resources::atScale(resources::kTargetMarkerMaskBitmap, scale_));
}

int SynthEditor::setScale(double wanted) {
    const int scale = wanted >= 1.5 ? 2 : 1;  // NaN too takes 1
    if (scale == scale_) return scale_;
    releaseArtwork();
    scale_ = scale;
    loadArtwork();
    if (scale_ == 2 && backgroundBitmap == nullptr) {
        // A module without the 2x artwork stays at 1x.
        releaseArtwork();
        scale_ = 1;
        loadArtwork();
    }
    if (hWnd != nullptr) {
        fitHostWindow();
        WinPaint();
    } else {
        AppWindow::Resize(scaledWidth(), scaledHeight());
    }
    return scale_;
}

// A second opening without a close moves the editor: the first window goes before the stand-in
// for its parent does.
bool SynthEditor::open(void *parentWindow) {
    if (hWnd != nullptr) close();
    hostWindow_ = HostWindow(parentWindow);
    AppWindow::Resize(scaledWidth(), scaledHeight());
    OpenWindow(hostWindow_.handle());
    if (hWnd == nullptr) {
        hostWindow_ = HostWindow();
        return false;
    }
    dispatchWaitingMessages(hWnd);
    fitHostWindow();
    WinPaint();
    return true;
}

// The editor's own size, or the host window's where that is larger and the editor fills it.
void SynthEditor::fitHostWindow() {
    if (hWnd == nullptr) return;
    int fittedWidth = scaledWidth(), fittedHeight = scaledHeight();
    RECT area{};
    if (fillsHostWindow_ && GetClientRect(hostWindow_.handle(), &area)) {
        fittedWidth = std::max(fittedWidth, std::min(int(area.right - area.left), kLargestHostWindow));
        fittedHeight = std::max(fittedHeight, std::min(int(area.bottom - area.top), kLargestHostWindow));
    }
    if (fittedWidth == width && fittedHeight == height) return;
    ResizeWindow(fittedWidth, fittedHeight);
    redrawDue_ = true;
}

// A knob drag the window's end cut short is ended, so a format with gestures sees each begin
// matched.
void SynthEditor::close() {
    endKnobDrag();
    CloseWindow();
    hostWindow_ = HostWindow();
}

// The window's own events are read here first: on Linux this is where they arrive.
void SynthEditor::idle() {
    dispatchWaitingMessages(hWnd);
    fitHostWindow();
    // Both marks are cleared, whichever asked.
    const bool changed = connection_.takeRedrawRequest();
    if (std::exchange(redrawDue_, false) || changed) WinPaint();
}

// Background, knobs, the dragged knob again in its highlight, the target marker, then the
// position marker on top of everything; one copy to the screen at the end.
void SynthEditor::WinPaint() {
    if (hWnd == nullptr) return;
    AppWindow::PrePaint();

    HDC sourceDC = CreateCompatibleDC(bufferDC);
    HGDIOBJ displaced = SelectObject(sourceDC, backgroundBitmap);
    paintMargin(sourceDC);
    SelectObject(sourceDC, knobStrip);
    for (int knob = 0; knob < static_cast<int>(kKnobs.size()); ++knob) drawKnob(sourceDC, knob);
    if (activeKnob_ >= 0 && activeKnob_ < static_cast<int>(kKnobs.size())) {
        SelectObject(sourceDC, knobStripActive);
        drawKnob(sourceDC, activeKnob_);
    }

    drawMarker(sourceDC, targetMarkMask, targetMarkImage, kTargetMarkerSize, connection_.parameter(kAmpTarg),
               connection_.parameter(kFrqTarg));
    const VoicePositions positions = connection_.voicePositions();
    drawMarker(sourceDC, posMarkMask, posMarkImage, kPositionMarkerSize, positions.loudness, positions.pitch);

    SelectObject(sourceDC, displaced);
    DeleteDC(sourceDC);
    AppWindow::WinPaint();
}

// Beyond the skin, the panel goes on: each column right of it repeats a column of plain panel,
// each row below it a row of plain panel, so the margin is the skin's own background, row for
// row. Nothing of the composition reaches into it.
void SynthEditor::paintMargin(HDC backgroundDC) {
    const int skinWidth = scaledWidth(), skinHeight = scaledHeight();
    if (width <= skinWidth && height <= skinHeight) return;
    const int panelColumn = kPlainPanelColumn * scale_, panelRow = kPlainPanelRow * scale_;
    for (int x = skinWidth; x < width; ++x)
        BitBlt(bufferDC, x, 0, 1, skinHeight, backgroundDC, panelColumn, 0, SRCCOPY);
    for (int y = skinHeight; y < height; ++y) {
        BitBlt(bufferDC, 0, y, skinWidth, 1, backgroundDC, 0, panelRow, SRCCOPY);
        if (width > skinWidth)
            BitBlt(bufferDC, skinWidth, y, width - skinWidth, 1, bufferDC, skinWidth, panelRow, SRCCOPY);
    }
}

void SynthEditor::drawKnob(HDC sourceDC, int knob) {
    const Knob &place = kKnobs[static_cast<std::size_t>(knob)];
    const int frame = knobFrame(connection_.parameter(place.parameter));
    const int size = kKnobSize * scale_;
    BitBlt(bufferDC, place.left * scale_, kKnobTop * scale_, size, size, sourceDC, size * frame, 0, SRCCOPY);
}

// The mask blackens the sprite's pixels and the image then whitens them; everything else in the
// marker's square keeps the frame beneath. The centre pixel lands on the truncated pad mapping,
// computed in double precision from the stored float: single precision would land a pixel off
// for about half of the pad's rows and columns. At 2x the marker lands where the 1x one does,
// twice as far from the corner. Either way it is clipped to the skin, so that it never shows in
// a margin beyond it.
void SynthEditor::drawMarker(HDC sourceDC, HBITMAP mask, HBITMAP image, int size, float across, float down) {
    const int half = size / 2;
    const int left = truncatePixel(static_cast<double>(across) * kPadWidth + kPadLeft - half);
    const int top = truncatePixel(static_cast<double>(down) * kPadHeight + kPadTop - half);
    const int clippedLeft = std::max(left, 0), clippedTop = std::max(top, 0);
    const int clippedRight = std::min(left + size, kEditorWidth), clippedBottom = std::min(top + size, kEditorHeight);
    if (clippedLeft >= clippedRight || clippedTop >= clippedBottom) return;
    const int x = clippedLeft * scale_, y = clippedTop * scale_;
    const int w = (clippedRight - clippedLeft) * scale_, h = (clippedBottom - clippedTop) * scale_;
    const int sourceX = (clippedLeft - left) * scale_, sourceY = (clippedTop - top) * scale_;
    SelectObject(sourceDC, mask);
    BitBlt(bufferDC, x, y, w, h, sourceDC, sourceX, sourceY, SRCAND);
    SelectObject(sourceDC, image);
    BitBlt(bufferDC, x, y, w, h, sourceDC, sourceX, sourceY, SRCPAINT);
}

// Pad gestures are the instrument's own changes, never reported to the host. At 2x the pad reads
// the pointer at twice the resolution.
void SynthEditor::updatePad(int x, int y) {
    connection_.changeTarget(kAmpTarg,
                             static_cast<float>((x - kPadLeft * scale_) / static_cast<double>(kPadWidth * scale_)));
    connection_.changeTarget(kFrqTarg,
                             static_cast<float>((y - kPadTop * scale_) / static_cast<double>(kPadHeight * scale_)));
}

// One step per move message whatever the distance: down lowers the value, up or level raises it.
// The value is held to the parameter's range before it is reported, so the host hears what the
// instrument keeps.
void SynthEditor::stepKnob(int y) {
    const ParameterIndex parameter = kKnobs[static_cast<std::size_t>(activeKnob_)].parameter;
    const float step = y > lastMouseY_ ? -kKnobStep : kKnobStep;
    const auto stepped = static_cast<float>(static_cast<double>(connection_.parameter(parameter)) + step);
    connection_.changeKnob(parameter, limitToRange(parameter, stepped));
    lastMouseY_ = y;
}

void SynthEditor::endKnobDrag() {
    if (activeKnob_ == kNoKnob) return;
    connection_.endKnobDrag(kKnobs[static_cast<std::size_t>(activeKnob_)].parameter);
    activeKnob_ = kNoKnob;
}

void SynthEditor::MouseDown(HWND, int x, int y) {
    if (insidePad(x, y, scale_)) {
        padHeld_ = true;
        connection_.setPadHeld(true);
        updatePad(x, y);
    } else if (const int knob = knobAt(skinPixel(x, scale_), skinPixel(y, scale_)); knob != kNoKnob) {
        // A second press without a release (a lost button-up) ends the drag in progress first.
        endKnobDrag();
        activeKnob_ = knob;
        connection_.beginKnobDrag(kKnobs[static_cast<std::size_t>(knob)].parameter);
    }
    lastMouseY_ = y;
    redrawDue_ = true;
}

// A release ends whichever gesture was in progress, wherever the pointer is.
void SynthEditor::MouseUp(HWND, int, int) {
    padHeld_ = false;
    connection_.setPadHeld(false);
    endKnobDrag();
    redrawDue_ = true;
}

void SynthEditor::MouseMove(HWND, int x, int y) {
    if (padHeld_ && insidePad(x, y, scale_)) updatePad(x, y);
    if (activeKnob_ >= 0) stepKnob(y);
    redrawDue_ = true;
}

}  // namespace quorvane
