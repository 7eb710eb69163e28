// The pointer as the window system delivers it: cursor moves and button presses injected at the
// display, queued and dispatched to the editor's window, with the capture the system keeps.
#include <gtest/gtest.h>

#include "engine/parameters.h"
#include "tests/editor/editor_harness.h"

namespace quorvane::testing {
namespace {

void pumpMessages() {
    // Injected input reaches the queue after a round trip to the display; a few passes suffice.
    for (int pass = 0; pass < 50; ++pass) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

void pointerTo(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    pumpMessages();
}

void button(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
    pumpMessages();
}

TEST(SystemInput, APadDragHoldsAndFollowsThePointerThroughTheCapture) {
    EditorHarness editor;
    editor.open();
    HWND window = editor.editorWindow();
    ASSERT_NE(window, nullptr);

    pointerTo(window, 149, 161);
    button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_EQ(editor.parameter(kAmpTarg), 0.5f);
    EXPECT_EQ(editor.parameter(kFrqTarg), 0.5f);
    EXPECT_EQ(GetCapture(), window);

    pointerTo(window, 200, 250);
    EXPECT_EQ(editor.parameter(kAmpTarg), static_cast<float>(188 / 274.0));
    EXPECT_EQ(editor.parameter(kFrqTarg), static_cast<float>(239 / 300.0));

    pointerTo(window, 350, 420);  // outside the editor: the captured window still hears it
    button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(editor.parameter(kAmpTarg), static_cast<float>(188 / 274.0));
}

}  // namespace
}  // namespace quorvane::testing
