// Drives the editor as a host does: through the plug-in's record, inside a real parent window,
// with mouse messages sent to the editor's own window, reading the window's pixels back.
//
// Under Windows the plug-in is the real Quorvane.dll, loaded from next to the test. Natively our
// window layer keeps its windows per module, so the plug-in is created inside the test program and
// reached through the same record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "interfaces/vst2.h"
#include "tests/support/hosted_effect.h"
#include "window/win32.h"

namespace quorvane::testing {

// 0x00RRGGBB pixels, top row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Frame &) const = default;
};

// Says where two frames first differ, for a readable failure.
::testing::AssertionResult framesEqual(const Frame &actual, const Frame &expected);

class EditorHarness {
public:
    // `modulePath` empty: the plug-in next to the test (or, natively, inside it).
    explicit EditorHarness(const std::string &modulePath = {});
    ~EditorHarness();
    EditorHarness(const EditorHarness &) = delete;
    EditorHarness &operator=(const EditorHarness &) = delete;

    vst2::AEffect *record() const { return effect_; }
    vst2::intptr dispatch(std::int32_t opcode, std::int32_t index = 0, vst2::intptr value = 0, void *ptr = nullptr,
                          float opt = 0.0f) const;
    float parameter(std::int32_t index) const { return effect_->getParameter(effect_, index); }
    void setParameter(std::int32_t index, float value) const { effect_->setParameter(effect_, index, value); }

    // The glide positions (ampPos, freqPos) the frame shows, where the test can see them: only
    // when the plug-in lives inside the test program.
    std::optional<std::pair<float, float>> positions() const;

    vst2::intptr open();
    void close() const { dispatch(vst2::effEditClose); }
    void idle() const { dispatch(vst2::effEditIdle); }
    // The editor's own child window inside the host window, or null.
    HWND editorWindow() const;

    void press(int x, int y) const;
    void move(int x, int y) const;
    void release(int x, int y) const;

    // The top-left `width` x `height` of the editor's window.
    Frame readWindow(int width = 297, int height = 394) const;
    // Paints the editor window white behind the editor's back, so a test can see whether the
    // next idle composes a frame.
    void whiten() const;

private:
    std::unique_ptr<hosting::vst2::Vst2Module> ownModule_;
    vst2::AEffect *effect_ = nullptr;
};

}  // namespace quorvane::testing
