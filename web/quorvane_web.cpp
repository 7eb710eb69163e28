// The instrument and its editor as a WebAssembly module, for the page and for the Web Audio
// Module. One build serves two places: the audio worklet makes an instrument and renders it in
// the context's quanta, and the page makes an editor, which composes its frames with the same code
// as every other build and is driven by the page's pointer events.
//
// The page's editor lives apart from the instrument, across threads that share no objects, so it
// runs on a connection of its own that keeps the values and positions the page hands it and
// records what the pointer changed, for the page to send on to the audio side.
//
// Exported as plain C functions on opaque handles; the script side is web/site/quorvane-wasm.js.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "core/instrument.h"
#include "core/instrument_state.h"
#include "core/parameter_table.h"
#include "core/parameter_units.h"
#include "core/presets.h"
#include "editor/synth_editor.h"

#define QV_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace quorvane::web {
namespace {

// The quantum of a Web Audio render; a block of any size up to it renders in one call.
constexpr std::int32_t kQuantum = 128;

struct AudioInstance {
    Instrument instrument;
    float left[kQuantum] = {};
    float right[kQuantum] = {};
    std::int32_t frames = 0;  // of the block in progress; 0 outside one
    unsigned char state[kStateSize] = {};
};

// The editor's view of an instrument that runs elsewhere: the page copies the audio side's values
// and positions in, and reads out which values the pointer changed since it last asked.
class PageConnection final : public EditorConnection {
public:
    PageConnection() {
        for (const ParameterInfo &info : kParameters) values_[info.index] = info.defaultValue;
    }

    float parameter(ParameterIndex index) const override { return values_[index]; }
    VoicePositions voicePositions() const override { return positions_; }
    bool takeRedrawRequest() override { return std::exchange(redraw_, false); }
    bool redrawPending() const { return redraw_; }
    void setPadHeld(bool held) override {
        padHeld_ = held;
        changed_ |= kPadHeldBit;
    }
    void changeTarget(ParameterIndex index, float value) override { change(index, limitToRange(index, value)); }
    void beginKnobDrag(ParameterIndex index) override { dragged_ = index; }
    void changeKnob(ParameterIndex index, float value) override { change(index, value); }
    void endKnobDrag(ParameterIndex) override { dragged_ = -1; }

    // From the audio side: what it holds now. A value the pointer changed and the audio side has
    // not yet seen stays as the pointer left it.
    void show(ParameterIndex index, float value) {
        if ((changed_ & (1u << index)) != 0) return;
        if (std::bit_cast<std::uint32_t>(values_[index]) != std::bit_cast<std::uint32_t>(value)) redraw_ = true;
        values_[index] = value;
    }
    void showPositions(float loudness, float pitch) {
        if (loudness != positions_.loudness || pitch != positions_.pitch) redraw_ = true;
        positions_ = {loudness, pitch};
    }
    // Bits 0 to 6: the parameters the pointer changed; bit 7: the pad's hold. Cleared by the call.
    std::uint32_t takeChanges() { return std::exchange(changed_, 0u); }
    bool padHeld() const { return padHeld_; }
    int draggedParameter() const { return dragged_; }

    static constexpr std::uint32_t kPadHeldBit = 1u << 7;

private:
    void change(ParameterIndex index, float value) {
        values_[index] = value;
        changed_ |= 1u << index;
        redraw_ = true;
    }

    float values_[kNumParameters] = {};
    VoicePositions positions_{0.0f, 1.0f};
    std::uint32_t changed_ = 0;
    bool padHeld_ = false;
    bool redraw_ = true;
    int dragged_ = -1;
};

// Window class and parent for the page's editors: an in-memory window of the window layer that
// stands for the canvas.
LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND canvasWindow() {
    static const HWND parent = [] {
        WNDCLASSEXA description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = parentProcedure;
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = "QuorvaneCanvas";
        RegisterClassExA(&description);
        return CreateWindowExA(0, "QuorvaneCanvas", "Quorvane", WS_POPUP | WS_VISIBLE, 0, 0, SynthEditor::kWidth,
                               SynthEditor::kHeight, nullptr, nullptr, description.hInstance, nullptr);
    }();
    return parent;
}

struct EditorInstance {
    PageConnection connection;
    SynthEditor editor{connection};
    // The frame as the canvas's ImageData takes it: RGBA bytes, top row first, at either scale.
    static constexpr int kLargestScale = 2;
    std::uint32_t pixels[SynthEditor::kWidth * SynthEditor::kHeight * kLargestScale * kLargestScale] = {};
    // A pointer event reached the editor since the last frame was copied out.
    bool pointerSinceFrame = false;
};

LPARAM point(int x, int y) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF));
}

constexpr WPARAM kLeftButton = 0x0001;

}  // namespace
}  // namespace quorvane::web

using namespace quorvane;
using namespace quorvane::web;

// ---- The instrument, on the audio side -----------------------------------------------------------

// Null without memory. `sampleRate` outside the voice's range leaves 44100.
QV_EXPORT AudioInstance *qv_audio_create(double sampleRate) {
    auto *instance = new (std::nothrow) AudioInstance;
    if (instance != nullptr) instance->instrument.setSampleRate(sampleRate);
    return instance;
}

QV_EXPORT void qv_audio_destroy(AudioInstance *instance) {
    delete instance;
}

QV_EXPORT float *qv_audio_left(AudioInstance *instance) {
    return instance ? instance->left : nullptr;
}
QV_EXPORT float *qv_audio_right(AudioInstance *instance) {
    return instance ? instance->right : nullptr;
}

// A block of up to one quantum. Between begin and end, events act at their frames in the order
// given: renderUntil first, then a MIDI message or a value.
QV_EXPORT void qv_audio_begin(AudioInstance *instance, std::int32_t frames) {
    if (!instance) return;
    instance->frames = frames < 0 ? 0 : (frames > kQuantum ? kQuantum : frames);
    instance->instrument.beginBlock(instance->left, instance->right, instance->frames, OutputMode::Replace);
}

QV_EXPORT void qv_audio_render_until(AudioInstance *instance, std::int32_t frame) {
    if (instance) instance->instrument.renderUntil(frame);
}

// A message of one to three bytes, packed first byte lowest.
QV_EXPORT void qv_audio_midi(AudioInstance *instance, std::uint32_t packed, std::int32_t size) {
    if (!instance || size < 1 || size > 3) return;
    const unsigned char bytes[3] = {static_cast<unsigned char>(packed), static_cast<unsigned char>(packed >> 8),
                                    static_cast<unsigned char>(packed >> 16)};
    instance->instrument.playMidi(bytes, static_cast<std::size_t>(size));
}

QV_EXPORT void qv_audio_end(AudioInstance *instance) {
    if (!instance) return;
    instance->instrument.endBlock();
    instance->frames = 0;
}

QV_EXPORT void qv_audio_set_parameter(AudioInstance *instance, std::int32_t index, float value) {
    if (instance) instance->instrument.setParameter(index, value);
}

QV_EXPORT float qv_audio_parameter(AudioInstance *instance, std::int32_t index) {
    return instance ? instance->instrument.parameter(index) : 0.0f;
}

QV_EXPORT void qv_audio_set_pad_held(AudioInstance *instance, std::int32_t held) {
    if (instance) instance->instrument.editorState().setPadHeld(held != 0);
}

QV_EXPORT float qv_audio_loudness(AudioInstance *instance) {
    return instance ? instance->instrument.voice().ampPos.load(std::memory_order_relaxed) : 0.0f;
}
QV_EXPORT float qv_audio_pitch(AudioInstance *instance) {
    return instance ? instance->instrument.voice().freqPos.load(std::memory_order_relaxed) : 0.0f;
}

// The versioned state every format stores; the bytes are in the buffer qv_audio_state_buffer
// names, kStateSize long.
QV_EXPORT unsigned char *qv_audio_state_buffer(AudioInstance *instance) {
    return instance ? instance->state : nullptr;
}
QV_EXPORT std::int32_t qv_state_size() {
    return static_cast<std::int32_t>(kStateSize);
}

QV_EXPORT void qv_audio_save_state(AudioInstance *instance) {
    if (!instance) return;
    ParameterValues values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = instance->instrument.parameter(std::int32_t(i));
    const auto bytes = encodeState(values);
    std::memcpy(instance->state, bytes.data(), bytes.size());
}

// The first `size` bytes of the buffer as a state; 0, with nothing changed, for anything but a
// whole state of this version.
QV_EXPORT std::int32_t qv_audio_load_state(AudioInstance *instance, std::int32_t size) {
    if (!instance || size < 0) return 0;
    ParameterValues values{};
    if (!decodeState(instance->state, static_cast<std::size_t>(size), values)) return 0;
    for (std::size_t i = 0; i < values.size(); ++i) instance->instrument.setParameter(std::int32_t(i), values[i]);
    return 1;
}

// ---- The editor, on the page --------------------------------------------------------------------

// Null without memory or without its window.
QV_EXPORT EditorInstance *qv_editor_create() {
    auto *instance = new (std::nothrow) EditorInstance;
    if (instance == nullptr) return nullptr;
    if (!instance->editor.open(canvasWindow())) {
        delete instance;
        return nullptr;
    }
    return instance;
}

QV_EXPORT void qv_editor_destroy(EditorInstance *instance) {
    delete instance;
}

QV_EXPORT void qv_editor_show_value(EditorInstance *instance, std::int32_t index, float value) {
    if (instance && isParameterIndex(index)) instance->connection.show(static_cast<ParameterIndex>(index), value);
}

QV_EXPORT void qv_editor_show_positions(EditorInstance *instance, float loudness, float pitch) {
    if (instance) instance->connection.showPositions(loudness, pitch);
}

QV_EXPORT float qv_editor_value(EditorInstance *instance, std::int32_t index) {
    return instance && isParameterIndex(index) ? instance->connection.parameter(static_cast<ParameterIndex>(index))
                                               : 0.0f;
}

QV_EXPORT std::uint32_t qv_editor_take_changes(EditorInstance *instance) {
    return instance ? instance->connection.takeChanges() : 0u;
}

QV_EXPORT std::int32_t qv_editor_pad_held(EditorInstance *instance) {
    return instance && instance->connection.padHeld() ? 1 : 0;
}

QV_EXPORT std::int32_t qv_editor_dragged_parameter(EditorInstance *instance) {
    return instance ? instance->connection.draggedParameter() : -1;
}

// Pointer events in editor pixels, as the window's left-button messages.
QV_EXPORT void qv_editor_pointer(EditorInstance *instance, std::int32_t kind, std::int32_t x, std::int32_t y) {
    if (!instance || instance->editor.hWnd == nullptr) return;
    const UINT message = kind == 0 ? WM_LBUTTONDOWN : (kind == 1 ? WM_MOUSEMOVE : WM_LBUTTONUP);
    SendMessageA(instance->editor.hWnd, message, kind == 2 ? 0 : kLeftButton, point(x, y));
    instance->pointerSinceFrame = true;
}

// Composes a frame if anything shown changed (or always, with `force`) and copies the window's
// pixels out as RGBA. True when the pixels are new.
QV_EXPORT std::int32_t qv_editor_frame(EditorInstance *instance, std::int32_t force) {
    if (!instance || instance->editor.hWnd == nullptr) return 0;
    // The editor's idle composes a frame when the connection or a gesture asks for one.
    const bool due = instance->connection.redrawPending() || std::exchange(instance->pointerSinceFrame, false);
    instance->editor.idle();
    if (!due && !force) return 0;
    if (force) instance->editor.WinPaint();

    const int width = instance->editor.scaledWidth(), height = instance->editor.scaledHeight();
    HWND window = instance->editor.hWnd;
    HDC windowDC = GetDC(window);
    HDC copyDC = CreateCompatibleDC(windowDC);
    HBITMAP copy = CreateCompatibleBitmap(windowDC, width, height);
    HGDIOBJ held = SelectObject(copyDC, copy);
    BitBlt(copyDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
    SelectObject(copyDC, held);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(copyDC, copy, 0, static_cast<UINT>(height), instance->pixels, &info, DIB_RGB_COLORS);
    DeleteObject(copy);
    DeleteDC(copyDC);
    ReleaseDC(window, windowDC);
    // 0x00RRGGBB words to the R, G, B, A bytes of ImageData (little-endian memory: 0xAABBGGRR).
    for (std::uint32_t &pixel : std::span(instance->pixels, static_cast<std::size_t>(width * height))) {
        pixel = 0xFF000000u | (pixel & 0x0000FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
    }
    return 1;
}

QV_EXPORT std::uint32_t *qv_editor_pixels(EditorInstance *instance) {
    return instance ? instance->pixels : nullptr;
}
// The scale nearest `wanted` that the artwork is drawn at (1 or 2), which the editor then takes;
// its frames and its pointer coordinates are in pixels of that scale.
QV_EXPORT std::int32_t qv_editor_set_scale(EditorInstance *instance, double wanted) {
    return instance ? instance->editor.setScale(wanted) : 1;
}
QV_EXPORT std::int32_t qv_editor_width(EditorInstance *instance) {
    return instance ? instance->editor.scaledWidth() : 0;
}
QV_EXPORT std::int32_t qv_editor_height(EditorInstance *instance) {
    return instance ? instance->editor.scaledHeight() : 0;
}

// ---- Names, texts and presets, for the page -----------------------------------------------------

namespace {
char textBuffer[256];

const char *copyOut(std::string_view text) {
    const std::size_t length = text.size() < sizeof textBuffer - 1 ? text.size() : sizeof textBuffer - 1;
    std::memcpy(textBuffer, text.data(), length);
    textBuffer[length] = '\0';
    return textBuffer;
}
}  // namespace

// Each answer is a zero-terminated text that the next call overwrites; an empty one for an index
// outside the table.
QV_EXPORT const char *qv_parameter_full_name(std::int32_t index) {
    return copyOut(isParameterIndex(index) ? kParameters[static_cast<std::size_t>(index)].fullName : "");
}

QV_EXPORT const char *qv_parameter_symbol(std::int32_t index) {
    return copyOut(isParameterIndex(index) ? kParameters[static_cast<std::size_t>(index)].symbol : "");
}

// The range and default; 0 for an index outside the table.
QV_EXPORT float qv_parameter_lower(std::int32_t index) {
    return isParameterIndex(index) ? kParameters[static_cast<std::size_t>(index)].lowerLimit : 0.0f;
}
QV_EXPORT float qv_parameter_upper(std::int32_t index) {
    return isParameterIndex(index) ? kParameters[static_cast<std::size_t>(index)].upperLimit : 0.0f;
}
QV_EXPORT float qv_parameter_default(std::int32_t index) {
    return isParameterIndex(index) ? kParameters[static_cast<std::size_t>(index)].defaultValue : 0.0f;
}

// The value in the units the sound has at `sampleRate`, as CLAP and VST 3 hosts show it.
QV_EXPORT const char *qv_parameter_text(std::int32_t index, float value, double sampleRate) {
    char text[kUnitTextCapacity];
    if (!isParameterIndex(index) ||
        !formatParameterInUnits(static_cast<ParameterIndex>(index), value, sampleRate, text, sizeof text))
        return copyOut("");
    return copyOut(text);
}

QV_EXPORT std::int32_t qv_preset_count() {
    return static_cast<std::int32_t>(factoryPresets().size());
}

QV_EXPORT const char *qv_preset_name(std::int32_t preset) {
    const auto presets = factoryPresets();
    return copyOut(preset >= 0 && std::size_t(preset) < presets.size() ? presets[std::size_t(preset)].name : "");
}

// The value preset `preset` gives parameter `index`, or not-a-number for the two targets (a
// preset leaves them to the player) and for indices outside the tables.
QV_EXPORT float qv_preset_value(std::int32_t preset, std::int32_t index) {
    const auto presets = factoryPresets();
    float value = std::numeric_limits<float>::quiet_NaN();
    if (preset >= 0 && std::size_t(preset) < presets.size() && isParameterIndex(index))
        presets[std::size_t(preset)].value(static_cast<ParameterIndex>(index), value);
    return value;
}
