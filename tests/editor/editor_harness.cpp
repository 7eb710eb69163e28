/*
 * Creates one plug-in instance and plays the host to it: opcodes go through the effect's
 * dispatcher, mouse input goes as window messages, and results come back as pixels copied from the
 * editor's window. The window is looked up afresh for each press, move, release, read or
 * whitening, so open() has to come before them. The two builds differ in how the effect is made,
 * how its window is found and how bitmap bits are fetched, but both yield frames in the same pixel
 * format.
 */
#include "tests/editor/editor_harness.h"

#include "editor/editor_layout.h"
#include "tests/window/window_test_support.h"

#if !defined(_WIN32)
#include "formats/vst2/editor_adapter.h"
#include "formats/vst2/synth_effect.h"
#endif

namespace quorvane::testing {
namespace {

// For example (-30, 200) gives 0x00C8FFE2: without the masks the sign bits of a negative x would
// spill into the half that holds y.
LPARAM pointParameter(int x, int y) {
    // Coordinates travel as two 16-bit words, negative ones in two's complement.
    return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF));
}

constexpr WPARAM kLeftButton = 0x0001;

}  // namespace

::testing::AssertionResult framesEqual(const Frame &actual, const Frame &expected) {
    // Sizes are compared first because the loop below walks both frames with the bounds of the
    // first.
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure() << "frame is " << actual.width << " x " << actual.height << ", expected "
                                             << expected.width << " x " << expected.height;
    }
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            if (actual.at(x, y) != expected.at(x, y)) {
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    // The coordinates are written before std::hex, so they stay decimal and only the two pixel
    // values are in hexadecimal.
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                                         << "): 0x" << std::hex << actual.at(firstX, firstY) << " instead of 0x"
                                         << expected.at(firstX, firstY);
}

EditorHarness::EditorHarness(const std::string &modulePath) {
#if defined(_WIN32)
    if (modulePath.empty()) {
        effect_ = createRecorded(quorvaneModule());
        return;
    }
    std::string error;
    ownModule_ = hosting::vst2::Vst2Module::load(modulePath, error);
    // After a failed load effect_ stays null, so a test using a module path must check record()
    // before calling anything else.
    if (ownModule_ == nullptr) {
        ADD_FAILURE() << error;
        return;
    }
    effect_ = createRecorded(*ownModule_);
#else
    CallRecorder::instance().reset();
    (void)modulePath;
    effect_ = (new SynthEffect(&CallRecorder::callback))->getAeffect();
#endif
}

EditorHarness::~EditorHarness() {
    // The destructor's body runs before ownModule_ is destroyed, so the module is still held while
    // the effect handles its close.
    if (effect_ != nullptr) dispatch(vst2::effClose);
}

vst2::intptr EditorHarness::dispatch(std::int32_t opcode, std::int32_t index, vst2::intptr value, void *ptr,
                                     float opt) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

vst2::intptr EditorHarness::open() {
    return dispatch(vst2::effEditOpen, 0, 0, window_test::sharedParentWindow());
}

std::optional<std::pair<float, float>> EditorHarness::positions() const {
#if defined(_WIN32)
    return std::nullopt;
#else
    const VoiceState &voice = static_cast<SynthEffect *>(effect_->object)->instrument().voice();
    return std::pair{voice.ampPos.load(), voice.freqPos.load()};
#endif
}

HWND EditorHarness::editorWindow() const {
#if defined(_WIN32)
    // Finds a direct child of the shared parent by class name alone, so only one editor should be
    // open there at a time.
    return FindWindowExA(window_test::sharedParentWindow(), nullptr, "BasicWindow", nullptr);
#else
    auto *synth = static_cast<SynthEffect *>(effect_->object);
    return static_cast<EditorAdapter *>(synth->getEditor())->editor().hWnd;
#endif
}

void EditorHarness::press(int x, int y) const {
    SendMessageA(editorWindow(), WM_LBUTTONDOWN, kLeftButton, pointParameter(x, y));
}

void EditorHarness::move(int x, int y) const {
    SendMessageA(editorWindow(), WM_MOUSEMOVE, kLeftButton, pointParameter(x, y));
}

void EditorHarness::release(int x, int y) const {
    // No button flag here, since the message's key state describes the moment after the button
    // went up.
    SendMessageA(editorWindow(), WM_LBUTTONUP, 0, pointParameter(x, y));
}

// One block copy of the window into a memory surface, then its pixels from there.
Frame EditorHarness::readWindow(int width, int height) const {
    Frame frame{width, height, {}};
    HWND window = editorWindow();
    HDC windowDC = GetDC(window);
    HDC copyDC = CreateCompatibleDC(windowDC);
    HBITMAP copy = CreateCompatibleBitmap(windowDC, frame.width, frame.height);
    HGDIOBJ held = SelectObject(copyDC, copy);
    BitBlt(copyDC, 0, 0, frame.width, frame.height, windowDC, 0, 0, SRCCOPY);
    // GetDIBits requires a bitmap that is not selected into a device context, so it is taken out
    // before the bits are read.
    SelectObject(copyDC, held);
#if defined(_WIN32)
    // Under Wine even a memory surface answers GetPixel slowly; the bitmap's bits come in one call.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = frame.width;
    info.bmiHeader.biHeight = -frame.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
    GetDIBits(copyDC, copy, 0, static_cast<UINT>(frame.height), frame.pixels.data(), &info, DIB_RGB_COLORS);
    // The fourth byte of a 32-bit BI_RGB pixel carries no colour and may hold anything; clearing
    // it lets frames be compared as whole words.
    for (std::uint32_t &pixel : frame.pixels) pixel &= 0x00FFFFFF;
#else
    // GetPixel reads through the device context, so here the bitmap has to be selected again.
    held = SelectObject(copyDC, copy);
    frame.pixels.reserve(static_cast<std::size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const COLORREF colour = GetPixel(copyDC, x, y);
            // A COLORREF keeps red in its lowest byte, so 0x00332211 becomes 0x00112233.
            frame.pixels.push_back(static_cast<std::uint32_t>(GetRValue(colour)) << 16 |
                                   static_cast<std::uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour));
        }
    }
    SelectObject(copyDC, held);
#endif
    DeleteObject(copy);
    DeleteDC(copyDC);
    ReleaseDC(window, windowDC);
    return frame;
}

void EditorHarness::whiten() const {
    HWND window = editorWindow();
    HDC windowDC = GetDC(window);
    // WHITENESS needs no source, hence the null context. Nothing is invalidated, so the white
    // stays until the editor itself paints.
    BitBlt(windowDC, 0, 0, layout::kEditorWidth, layout::kEditorHeight, nullptr, 0, 0, WHITENESS);
    ReleaseDC(window, windowDC);
}

}  // namespace quorvane::testing
