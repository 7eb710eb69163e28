// AppWindow: its window and buffer, the paint operations read back from the buffer and the
// window, the window procedure, and copies that own their own handles.
#include "window/app_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/window_test_support.h"

namespace quorvane::window_test {
namespace {

// Two columns and two rows more than the 4 x 3 background, so every full picture also shows an
// area the background does not reach.
constexpr int kWidth = 6;
constexpr int kHeight = 5;
constexpr COLORREF kInk = RGB(0x10, 0x20, 0x30);

enum class Hook { None, Down, Up, Move };

// Records what reaches the overridable operations, and where the capture was at that moment.
class ProbeWindow : public AppWindow {
public:
    explicit ProbeWindow(int bitmapId = FIXTURE_EIGHT_BIT) : AppWindow(testInstance(), kWidth, kHeight, bitmapId) {}

    // Counts the call and then does the real work. Tests that call AppWindow::PrePaint() by its
    // qualified name go past the counter and leave it unchanged.
    void PrePaint() override {
        ++prePaints;
        AppWindow::PrePaint();
    }
    void WinPaint() override {
        ++winPaints;
        AppWindow::WinPaint();
    }
    // The mouse hooks only record and do not forward to AppWindow, so what a test sees afterwards
    // comes from the window procedure alone.
    void MouseDown(HWND window, int x, int y) override { record(Hook::Down, window, x, y); }
    void MouseUp(HWND window, int x, int y) override { record(Hook::Up, window, x, y); }
    void MouseMove(HWND window, int x, int y) override { record(Hook::Move, window, x, y); }

    // Covers the whole buffer with one colour, so that restoring and showing can be told apart.
    void inkBuffer() {
        // Runs over the fixture's own 6 x 5 whatever size the buffer has now; SetPixel ignores
        // points outside the bitmap, so a shorter buffer is simply covered as far as it goes.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) SetPixel(bufferDC, x, y, kInk);
    }
    Picture buffer() const { return readPicture(bufferDC, kWidth, kHeight); }

    int prePaints = 0;
    int winPaints = 0;
    Hook lastHook = Hook::None;
    HWND hookWindow = nullptr;
    int hookX = 0;
    int hookY = 0;
    // The capture as it was while the hook ran, which lets a test tell whether the procedure
    // changes it before or after calling the hook.
    HWND captureDuringHook = nullptr;

private:
    void record(Hook hook, HWND window, int x, int y) {
        lastHook = hook;
        hookWindow = window;
        hookX = x;
        hookY = y;
        captureDuringHook = GetCapture();
    }
};

// Right and bottom are exclusive: 0, 0, 4, 3 replaces x 0 to 3 and y 0 to 2, twelve pixels. The
// picture is taken by value, so the shared constants stay unchanged and calls can be nested.
Picture withRectangle(Picture picture, int left, int top, int right, int bottom, const Picture &from) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) picture.set(x, y, from.at(x, y));
    return picture;
}

const Picture kOpened = eightBitFixtureOn(kWidth, kHeight, kWhite);
const Picture kInked = Picture::filled(kWidth, kHeight, kInk);

// GoogleTest builds a new fixture for each test, so every test begins with a closed window, zeroed
// counters and no recorded hook.
class AppWindowTest : public ::testing::Test {
protected:
    HWND parent = sharedParentWindow();
    ProbeWindow window;
};

TEST_F(AppWindowTest, StartsClosedWithItsBackgroundLoaded) {
    EXPECT_EQ(window.hInstance, testInstance());
    EXPECT_EQ(window.hWnd, nullptr);
    EXPECT_NE(window.backgroundBitmap, nullptr);
    EXPECT_EQ(window.width, kWidth);
    EXPECT_EQ(window.height, kHeight);
}

// The background covers its own 4 x 3 pixels; the rest of the buffer is the white it was
// cleared to.
TEST_F(AppWindowTest, OpeningMakesAChildWindowAndFillsTheBufferWithTheBackground) {
    window.OpenWindow(parent);
    ASSERT_TRUE(IsWindow(window.hWnd));
    EXPECT_EQ(window.prePaints, 1);
    EXPECT_EQ(window.buffer(), kOpened);
    // The object's address is kept in the window's user data. A window of the same class made
    // without AppWindow has none there, which a later test relies on.
    EXPECT_EQ(GetWindowLongPtrA(window.hWnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&window));

    RECT client{};
    GetClientRect(window.hWnd, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    char title[32] = {};
    SendMessageA(window.hWnd, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title));
    EXPECT_STREQ(title, "Hello World");
}

TEST_F(AppWindowTest, TheWindowClassServesOtherWindowsOfTheInstance) {
    window.OpenWindow(parent);
    // Creating a window by class name fails if the class is not registered for the instance, so a
    // valid handle shows that OpenWindow left "BasicWindow" usable by others.
    HWND other = CreateWindowExA(0, "BasicWindow", "", WS_CHILD, 0, 0, 2, 2, parent, nullptr, testInstance(), nullptr);
    EXPECT_NE(other, nullptr);
    DestroyWindow(other);
}

TEST_F(AppWindowTest, WinPaintShowsTheWholeBuffer) {
    window.OpenWindow(parent);
    window.WinPaint();
    EXPECT_EQ(readWindow(window.hWnd), kOpened);
    // Drawing into the buffer does not touch the screen, so the window still shows the opened
    // picture until the next WinPaint copies the ink over.
    window.inkBuffer();
    window.AppWindow::WinPaint();
    EXPECT_EQ(readWindow(window.hWnd), kInked);
}

TEST_F(AppWindowTest, APaintMessageCallsWinPaint) {
    window.OpenWindow(parent);
    // Opening may already have painted, so the count restarts here; SendMessageA returns only
    // after the procedure has handled the message.
    window.winPaints = 0;
    SendMessageA(window.hWnd, WM_PAINT, 0, 0);
    EXPECT_EQ(window.winPaints, 1);
    EXPECT_EQ(readWindow(window.hWnd), kOpened);
}

// Only the rectangle changes, at the same place in source and destination, clipped to both.
TEST_F(AppWindowTest, RgnPaintShowsOneRectangleOfTheBuffer) {
    window.OpenWindow(parent);
    window.WinPaint();
    window.inkBuffer();
    // The arguments are left, top, width and height, while withRectangle takes edges: 1, 2, 2, 2
    // becomes the edges 1, 2, 3, 4.
    window.RgnPaint(1, 2, 2, 2);
    EXPECT_EQ(readWindow(window.hWnd), withRectangle(kOpened, 1, 2, 3, 4, kInked));
    // This would reach 14, 13 but stops at the surface's edges 6, 5. The first rectangle stays
    // inked, since a region copy leaves the rest of the window alone.
    window.RgnPaint(4, 3, 10, 10);
    EXPECT_EQ(readWindow(window.hWnd), withRectangle(withRectangle(kOpened, 1, 2, 3, 4, kInked), 4, 3, 6, 5, kInked));
}

TEST_F(AppWindowTest, PrePaintRestoresTheBackground) {
    window.OpenWindow(parent);
    window.inkBuffer();
    window.AppWindow::PrePaint();
    // Where the background does not reach, the buffer keeps what was drawn.
    EXPECT_EQ(window.buffer(), withRectangle(kInked, 0, 0, 4, 3, kOpened));
}

TEST_F(AppWindowTest, PreRgnPaintRestoresOneRectangleClippedToTheBackground) {
    window.OpenWindow(parent);
    window.inkBuffer();
    window.PreRgnPaint(1, 1, 2, 1);
    EXPECT_EQ(window.buffer(), withRectangle(kInked, 1, 1, 3, 2, kOpened));
    // Asked for up to 6, 5, but the background ends at 4, 3, so the single pixel at 3, 2 is all
    // that comes back.
    window.PreRgnPaint(3, 2, 3, 3);
    EXPECT_EQ(window.buffer(), withRectangle(withRectangle(kInked, 1, 1, 3, 2, kOpened), 3, 2, 4, 3, kOpened));
}

TEST_F(AppWindowTest, AMissingBackgroundLeavesTheBufferWhite) {
    // A bitmap that cannot be loaded leaves a null handle and does not prevent opening; the buffer
    // keeps the white it was cleared to.
    ProbeWindow bare(FIXTURE_MISSING);
    EXPECT_EQ(bare.backgroundBitmap, nullptr);
    bare.OpenWindow(parent);
    EXPECT_EQ(bare.buffer(), Picture::filled(kWidth, kHeight, kWhite));
}

// Resize keeps the window and the buffer; the whole-buffer copies use the new size, clipped to
// the surfaces that exist, and the next opening makes both at that size.
TEST_F(AppWindowTest, ResizeChangesOnlyTheSizeOfLaterCopiesAndOpenings) {
    window.OpenWindow(parent);
    window.Resize(3, 2);
    RECT client{};
    GetClientRect(window.hWnd, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    BITMAP buffer{};
    // Reads the dimensions from the bitmap itself, because the object's width and height already
    // hold the new 3 x 2.
    GetObjectA(window.bufferBitmap, sizeof buffer, &buffer);
    EXPECT_EQ(buffer.bmWidth, kWidth);
    EXPECT_EQ(buffer.bmHeight, kHeight);

    window.inkBuffer();
    window.AppWindow::PrePaint();
    // The copy is now limited by the stored size and not by the bitmap: 3 x 2 pixels return
    // although the background has 4 x 3.
    const Picture restored = withRectangle(kInked, 0, 0, 3, 2, kOpened);
    EXPECT_EQ(window.buffer(), restored);
    // Larger than every surface, so the limits now come from the surfaces: the restore stops at
    // the background's 4 x 3 and the copy to the screen at the window's 6 x 5.
    window.Resize(40, 40);
    window.AppWindow::PrePaint();
    window.AppWindow::WinPaint();
    EXPECT_EQ(readWindow(window.hWnd), withRectangle(kInked, 0, 0, 4, 3, kOpened));

    window.Resize(3, 2);
    // Resize never touches an open window, so the stored 3 x 2 takes effect only once the window
    // is closed and made again.
    window.CloseWindow();
    window.OpenWindow(parent);
    GetClientRect(window.hWnd, &client);
    EXPECT_EQ(client.right, 3);
    EXPECT_EQ(client.bottom, 2);
}

// What a host's window larger than the editor asks of it: the open window and its buffer take
// the new size in place, the same window; a closed object only stores it.
TEST_F(AppWindowTest, ResizeWindowGivesTheOpenWindowAndItsBufferTheNewSize) {
    // While closed there is no window to change; the 8 x 7 is remembered and used by the next
    // opening.
    window.ResizeWindow(8, 7);
    EXPECT_EQ(window.hWnd, nullptr);
    window.OpenWindow(parent);
    RECT client{};
    GetClientRect(window.hWnd, &client);
    EXPECT_EQ(client.right, 8);
    EXPECT_EQ(client.bottom, 7);

    const HWND opened = window.hWnd;
    // One side grows and the other shrinks, so both directions are checked in a single step. The
    // handle must stay the same because a host may still hold it.
    window.ResizeWindow(9, 4);
    EXPECT_EQ(window.hWnd, opened);
    GetClientRect(window.hWnd, &client);
    EXPECT_EQ(client.right, 9);
    EXPECT_EQ(client.bottom, 4);
    BITMAP buffer{};
    GetObjectA(window.bufferBitmap, sizeof buffer, &buffer);
    EXPECT_EQ(buffer.bmWidth, 9);
    EXPECT_EQ(buffer.bmHeight, 4);
    window.inkBuffer();  // the probe's own 6 x 5, of which 6 x 4 fit
    window.AppWindow::WinPaint();
    HDC screen = GetDC(window.hWnd);
    // Columns 6 to 8 of the widened buffer received no ink, so the comparison covers just the
    // inked 6 x 4.
    EXPECT_EQ(readPicture(screen, 6, 4), Picture::filled(6, 4, kInk));
    ReleaseDC(window.hWnd, screen);
}

TEST_F(AppWindowTest, ClosingDestroysTheWindowAndReopeningMakesANewOne) {
    window.CloseWindow();  // never opened: nothing happens
    window.OpenWindow(parent);
    HWND first = window.hWnd;
    window.CloseWindow();
    EXPECT_EQ(window.hWnd, nullptr);
    EXPECT_FALSE(IsWindow(first));
    window.CloseWindow();
    // On a closed object the paint calls have neither window nor buffer to work on; they must
    // return without creating either.
    window.WinPaint();
    window.RgnPaint(0, 0, 2, 2);
    window.PrePaint();
    EXPECT_EQ(window.hWnd, nullptr);

    window.OpenWindow(parent);
    EXPECT_TRUE(IsWindow(window.hWnd));
    // The background is drawn again after the close, so CloseWindow must release the window and
    // its buffer but keep the background bitmap.
    EXPECT_EQ(window.buffer(), kOpened);
}

TEST_F(AppWindowTest, OpeningAnOpenObjectClosesItsFirstWindow) {
    window.OpenWindow(parent);
    // The handle is saved because the second opening overwrites hWnd, and the old window could not
    // be checked afterwards.
    HWND first = window.hWnd;
    window.OpenWindow(parent);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(window.hWnd));
    EXPECT_EQ(window.buffer(), kOpened);
}

TEST_F(AppWindowTest, AWindowThatCannotBeCreatedLeavesTheObjectClosedWithoutABuffer) {
    window.OpenWindow(nullptr);  // a child window needs a parent
    EXPECT_EQ(window.hWnd, nullptr);
    EXPECT_EQ(window.bufferDC, nullptr);
    EXPECT_EQ(window.bufferBitmap, nullptr);
    // A failed creation must stop before painting, as there is no buffer to paint into. The object
    // stays usable, and the next opening with a valid parent succeeds.
    EXPECT_EQ(window.prePaints, 0);
    window.OpenWindow(parent);
    EXPECT_EQ(window.buffer(), kOpened);
}

// The two words packed into a mouse message and the coordinates expected from them. A word above
// 13000 has 65536 subtracted: 13001 gives -52535 and 65535 gives -1, while 13000 stays as it is.
struct DecodingCase {
    unsigned low;
    unsigned high;
    int x;
    int y;
};

class CoordinateDecoding : public AppWindowTest, public ::testing::WithParamInterface<DecodingCase> {};

// The threshold is 13000: larger words are negative coordinates of a captured pointer.
TEST_P(CoordinateDecoding, ReachesEveryMouseHook) {
    const DecodingCase &coordinates = GetParam();
    window.OpenWindow(parent);
    // Going through LONG sign-extends the value when LPARAM is 64 bits wide, so a high word of
    // 65535 also sets the upper half and the decoding must look at the low 32 bits only.
    const auto lParam = LPARAM(LONG(DWORD(coordinates.low | (coordinates.high << 16))));
    // The order is that of a real drag: the press takes the capture and the release gives it back,
    // so none is left over after the loop.
    for (const auto &[message, hook] : {std::pair{WM_LBUTTONDOWN, Hook::Down}, std::pair{WM_MOUSEMOVE, Hook::Move},
                                        std::pair{WM_LBUTTONUP, Hook::Up}}) {
        SendMessageA(window.hWnd, message, 0, lParam);
        EXPECT_EQ(window.lastHook, hook);
        EXPECT_EQ(window.hookWindow, window.hWnd);
        EXPECT_EQ(window.hookX, coordinates.x);
        EXPECT_EQ(window.hookY, coordinates.y);
    }
}

// Each axis is tried at and just above the threshold and at the largest word while the other holds
// a small value, which would expose swapped words; the last case makes both negative.
INSTANTIATE_TEST_SUITE_P(Words, CoordinateDecoding,
                         ::testing::Values(DecodingCase{0, 0, 0, 0}, DecodingCase{13000, 5, 13000, 5},
                                           DecodingCase{13001, 7, -52535, 7}, DecodingCase{65535, 0, -1, 0},
                                           DecodingCase{3, 13000, 3, 13000}, DecodingCase{4, 13001, 4, -52535},
                                           DecodingCase{2, 65535, 2, -1}, DecodingCase{65535, 65535, -1, -1}));

TEST_F(AppWindowTest, AHookRunsBeforeThePressTakesTheCapture) {
    window.OpenWindow(parent);
    // The capture belongs to the thread and could be left from earlier work; it is dropped so that
    // null in the hook really means the press had not taken it yet.
    ReleaseCapture();
    SendMessageA(window.hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 3));
    EXPECT_EQ(window.captureDuringHook, nullptr);
    EXPECT_EQ(GetCapture(), window.hWnd);
    SendMessageA(window.hWnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 3));
    EXPECT_EQ(window.captureDuringHook, window.hWnd);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(AppWindowTest, AReleaseWithoutAPressStillCallsMouseUpAndReleases) {
    window.OpenWindow(parent);
    // Another window holds the capture here, so the test shows that a release gives it up whoever
    // has it, and only after MouseUp has run.
    SetCapture(parent);
    SendMessageA(window.hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 1));
    EXPECT_EQ(window.lastHook, Hook::Up);
    EXPECT_EQ(window.hookX, 5);
    EXPECT_EQ(window.hookY, 1);
    EXPECT_EQ(window.captureDuringHook, parent);
    EXPECT_EQ(GetCapture(), nullptr);
}

// As during creation, before the object is attached: no hook to call, yet the capture rules hold.
TEST_F(AppWindowTest, APressOnAWindowWithoutAnObjectStillTakesTheCapture) {
    window.OpenWindow(parent);  // registers the class
    HWND bare = CreateWindowExA(0, "BasicWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 4, 4, parent, nullptr,
                                testInstance(), nullptr);
    ASSERT_NE(bare, nullptr);
    ReleaseCapture();
    SendMessageA(bare, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(GetCapture(), bare);
    // With no object attached, a move and a paint must pass through the procedure without a hook
    // or a buffer to use.
    SendMessageA(bare, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    SendMessageA(bare, WM_PAINT, 0, 0);
    SendMessageA(bare, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(GetCapture(), nullptr);
    // The fixture's window is open and of the same class, yet it recorded nothing: messages are
    // routed by each window's own user data.
    EXPECT_EQ(window.lastHook, Hook::None);
    DestroyWindow(bare);
}

TEST_F(AppWindowTest, TheProcedureAnswersWhatDefaultProcessingAnswered) {
    window.OpenWindow(parent);
    for (const UINT message : {WM_PAINT, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_GETTEXTLENGTH}) {
        const LPARAM lParam = MAKELPARAM(1, 2);
        // Asks default processing directly for its answer, then sends the same message through the
        // window's procedure, which must return the same value after doing its own work.
        const LRESULT expected = DefWindowProcA(window.hWnd, message, 0, lParam);
        EXPECT_EQ(SendMessageA(window.hWnd, message, 0, lParam), expected) << "message " << message;
    }
    // Equality alone would also hold if both sides answered zero, so the length is pinned to the
    // title's 11 characters.
    EXPECT_EQ(SendMessageA(window.hWnd, WM_GETTEXTLENGTH, 0, 0), LRESULT(std::string("Hello World").size()));
    ReleaseCapture();
}

// A copy starts closed with a background of its own, so that each object releases only what
// it made, whichever goes first.
TEST_F(AppWindowTest, ACopyOwnsItsOwnBackgroundAndStartsClosed) {
    window.OpenWindow(parent);
    {
        // Copied as a plain AppWindow from an open source: size and background carry over, the
        // latter under a new handle, while the window and buffer handles start null.
        AppWindow copy(window);
        EXPECT_EQ(copy.hWnd, nullptr);
        EXPECT_EQ(copy.bufferDC, nullptr);
        EXPECT_NE(copy.backgroundBitmap, nullptr);
        EXPECT_NE(copy.backgroundBitmap, window.backgroundBitmap);
        EXPECT_EQ(copy.width, kWidth);
        copy.OpenWindow(parent);
        EXPECT_NE(copy.hWnd, window.hWnd);
        EXPECT_EQ(readPicture(copy.bufferDC, kWidth, kHeight), kOpened);
    }
    // The copy was destroyed with its window open. The original's window must survive that, and
    // its PrePaint must still find a background, which a shared bitmap handle would have lost.
    EXPECT_TRUE(IsWindow(window.hWnd));
    window.inkBuffer();
    window.AppWindow::PrePaint();
    EXPECT_EQ(window.buffer(), withRectangle(kInked, 0, 0, 4, 3, kOpened));
}

TEST_F(AppWindowTest, AssigningClosesTheTargetAndGivesItItsOwnBackground) {
    // The target differs from the source in size and background and is open, so each effect of the
    // assignment can be seen.
    ProbeWindow target(FIXTURE_MISSING);
    target.Resize(2, 2);
    target.OpenWindow(parent);
    HWND targetWindow = target.hWnd;

    target = window;
    EXPECT_FALSE(IsWindow(targetWindow));
    EXPECT_EQ(target.hWnd, nullptr);
    EXPECT_EQ(target.width, kWidth);
    EXPECT_NE(target.backgroundBitmap, nullptr);
    EXPECT_NE(target.backgroundBitmap, window.backgroundBitmap);

    const ProbeWindow &itself = target;
    // Self-assignment must not release the background before copying it. The opening that follows
    // shows both the 6 x 5 size and the background intact.
    target = itself;
    target.OpenWindow(parent);
    EXPECT_EQ(target.buffer(), kOpened);
}

}  // namespace
}  // namespace quorvane::window_test
