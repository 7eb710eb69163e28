// One frame of the editor on our own drawing layer, against the least any frame of this design
// costs: two plain copies of the whole 297 x 394 picture, one to restore the background into the
// buffer and one to show the buffer.
#include <benchmark/benchmark.h>

#include "editor/editor_layout.h"
#include "editor/synth_editor.h"
#include "formats/vst2/editor_adapter.h"
#include "formats/vst2/synth_effect.h"
#include "window/win32.h"

namespace quorvane::bench {
namespace {

constexpr int kWidth = layout::kEditorWidth;
constexpr int kHeight = layout::kEditorHeight;

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window a host gives the editor to live in.
class HostWindow {
public:
    HostWindow() {
        WNDCLASSEXA description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = hostProcedure;
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = "QuorvaneBenchHost";
        RegisterClassExA(&description);  // a later benchmark finds it registered
        window_ = CreateWindowExA(0, "QuorvaneBenchHost", "Benchmark host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 450,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~HostWindow() { DestroyWindow(window_); }
    HostWindow(const HostWindow &) = delete;
    HostWindow &operator=(const HostWindow &) = delete;

    HWND handle() const { return window_; }

private:
    HWND window_;
};

// A memory surface holding a bitmap of the frame's size.
class Surface {
public:
    explicit Surface(HDC like)
        : dc_(CreateCompatibleDC(like)),
          bitmap_(CreateCompatibleBitmap(like, kWidth, kHeight)),
          displaced_(SelectObject(dc_, bitmap_)) {}
    ~Surface() {
        SelectObject(dc_, displaced_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;

    HDC dc() const { return dc_; }
    bool usable() const { return dc_ != nullptr && bitmap_ != nullptr && displaced_ != nullptr; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ displaced_;
};

void twoCopies(benchmark::State &state) {
    HostWindow host;
    HDC windowDC = GetDC(host.handle());
    {
        Surface background(windowDC), buffer(windowDC), screen(windowDC);
        if (!background.usable() || !buffer.usable() || !screen.usable()) {
            state.SkipWithError("the drawing layer gave no memory surfaces");
        } else {
            for (auto _ : state) {
                BitBlt(buffer.dc(), 0, 0, kWidth, kHeight, background.dc(), 0, 0, SRCCOPY);
                BitBlt(screen.dc(), 0, 0, kWidth, kHeight, buffer.dc(), 0, 0, SRCCOPY);
                benchmark::ClobberMemory();
            }
        }
    }
    ReleaseDC(host.handle(), windowDC);
}

// The editor open in a host window, a knob being dragged (six knob copies, not five) and both
// markers inside the pad: the most a frame draws.
void editorFrame(benchmark::State &state) {
    HostWindow host;
    SynthEffect effect(nullptr);
    auto *adapter = static_cast<EditorAdapter *>(effect.getEditor());
    SynthEditor *editor = adapter != nullptr ? &adapter->editor() : nullptr;
    if (editor == nullptr || effect.dispatcher(vst2::effEditOpen, 0, 0, host.handle(), 0.0f) != 1) {
        state.SkipWithError("the editor did not open");
        return;
    }
    const layout::Knob &knob = layout::kKnobs[2];
    editor->MouseDown(editor->hWnd, knob.left + layout::kKnobSize / 2, layout::kKnobTop + layout::kKnobSize / 2);
    editor->MouseMove(editor->hWnd, knob.left + layout::kKnobSize / 2, layout::kKnobTop);
    effect.setParameter(kFrqTarg, 0.3f);
    effect.setParameter(kAmpTarg, 0.6f);
    for (auto _ : state) {
        editor->WinPaint();
        benchmark::ClobberMemory();
    }
    editor->MouseUp(editor->hWnd, knob.left, layout::kKnobTop);
    effect.dispatcher(vst2::effEditClose, 0, 0, nullptr, 0.0f);
}

BENCHMARK(twoCopies)->Name("frame/two_copies")->Unit(benchmark::kMicrosecond);
BENCHMARK(editorFrame)->Name("frame/editor")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvane::bench
