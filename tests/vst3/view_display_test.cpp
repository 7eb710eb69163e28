// Quorvane.vst3's editor view as a Linux host uses it: attached inside the host's X11 window on a
// real (virtual) display, idled through our run loop (the IRunLoop the host offers through its
// IPlugFrame), its pixels read back from the server and played with input injected through XTEST.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/parameter_table.h"
#include "hosting/vst3/host_objects.h"
#include "tests/display/host_frame.h"
#include "tests/display/virtual_display.h"
#include "tests/editor/expected_frame.h"
#include "tests/vst3/vst3_fixture.h"

namespace quorvane::testing {
namespace {

using hosting::vst3::EditReport;

class ViewOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(VirtualDisplay::instance(), nullptr);
        ASSERT_NE(instance, nullptr);
        view = instance->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        // The frame comes before attached(), because the view finds the host's run loop through it
        // and registers its timer and its connection there.
        ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
        ASSERT_EQ(view->attached(window.forPlugin(), "X11EmbedWindowID"), vst3::kResultOk);
        turn();
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp has failed, possibly before the view was
        // made.
        if (view == nullptr) return;
        // The counts are read directly after removed(), while the frame is still set, so that they
        // show what removed() itself took back.
        view->removed();
        EXPECT_EQ(frame.timerCount(), 0u) << "the view's timer outlived removed()";
        EXPECT_EQ(frame.handlerCount(), 0u);
        view->setFrame(nullptr);
        view->release();
    }

    // Waits for the server, then gives the view's timer time to fire: one turn of a host's loop.
    void turn() {
        XSync(VirtualDisplay::instance()->connection(), False);
        frame.runFor(std::chrono::milliseconds(45));
    }
    // Positions are those of the screen; they serve as editor positions because the window sits at
    // the corner. The last argument of the XTEST calls is a delay, and CurrentTime is 0, so the
    // event is sent at once. The turn afterwards lets the view handle each move before the next
    // one is injected.
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(VirtualDisplay::instance()->connection(), 0, x, y, CurrentTime);
        turn();
    }
    void button(bool down) {
        XTestFakeButtonEvent(VirtualDisplay::instance()->connection(), 1, down ? True : False, CurrentTime);
        turn();
    }
    float plain(ParameterIndex index) {
        return static_cast<float>(
            instance->controller()->normalizedParamToPlain(index, instance->parameterNormalized(index)));
    }

    std::unique_ptr<hosting::vst3::Vst3Instance> instance = makeVst3Instance();
    hosting::vst3::PlugFrame frame;
    HostFrame window;
    vst3::IPlugView *view = nullptr;
};

TEST_F(ViewOnScreen, ShowsTheVst2EditorsFrameAtTheCornerAtItsFixedSize) {
    vst3::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
    EXPECT_EQ(size.right - size.left, kWidth);
    EXPECT_EQ(size.bottom - size.top, kHeight);
    EXPECT_EQ(view->canResize(), vst3::kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), vst3::kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), vst3::kResultFalse);
    EXPECT_EQ(frame.timerCount(), 1u) << "the view idles through the host's run loop";
    EXPECT_EQ(frame.handlerCount(), 1u) << "the view watches its X connection through the run loop";
    // One child means that the view put its own window inside the host's. Reading the pixels
    // relies on it, so the test stops here otherwise.
    ASSERT_EQ(window.children().size(), 1u);
    EXPECT_TRUE(framesEqual(window.readEditor(), expectedFrame(FrameState{})));
}

// Ardour widens the window it gives the view to its toolbar's width, 392 px, and tells the view
// through onSize; the editor's window follows, the margin painted as more panel.
TEST_F(ViewOnScreen, FillsAHostWindowWidenedAfterItOpened) {
    EXPECT_EQ(window.editorSize(), std::make_pair(400, 450)) << "the host's window is larger from the start";
    window.resize(392, 394);
    vst3::ViewRect widened{0, 0, 392, 394};
    EXPECT_EQ(view->onSize(&widened), vst3::kResultOk);
    turn();
    EXPECT_EQ(window.editorSize(), std::make_pair(392, 394));
    EXPECT_TRUE(framesEqual(window.readEditor(392, 394), expectedWidenedFrame(FrameState{}, 392, 394)));
}

// A host on a dense screen sets the content scale: 2x before attaching, the view's size doubles
// and it shows the 2x artwork; back to 1 while attached, the view asks its frame for the 1x size.
TEST(ViewAtTwiceTheScale, ShowsThe2xArtworkAndAsksToShrinkAtOne) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    auto instance = makeVst3Instance();
    ASSERT_NE(instance, nullptr);
    vst3::IPlugView *view = instance->controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    void *answer = nullptr;
    ASSERT_EQ(view->queryInterface(vst3::IPlugViewContentScaleSupport::iid.bytes, &answer), vst3::kResultOk);
    auto *scaling = static_cast<vst3::IPlugViewContentScaleSupport *>(answer);
    EXPECT_EQ(scaling->setContentScaleFactor(std::nanf("")), vst3::kInvalidArgument);
    EXPECT_EQ(scaling->setContentScaleFactor(2.0f), vst3::kResultOk);
    vst3::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
    EXPECT_EQ(size.right - size.left, 594);
    EXPECT_EQ(size.bottom - size.top, 788);

    hosting::vst3::PlugFrame frame;
    HostFrame window(0, 0, VirtualDisplay::instance()->connection(), 594, 788);
    ASSERT_EQ(view->setFrame(&frame), vst3::kResultOk);
    ASSERT_EQ(view->attached(window.forPlugin(), "X11EmbedWindowID"), vst3::kResultOk);
    XSync(VirtualDisplay::instance()->connection(), False);
    frame.runFor(std::chrono::milliseconds(45));
    EXPECT_TRUE(framesEqual(window.readEditor(594, 788), expectedFrame(FrameState{}, 2)));

    EXPECT_EQ(scaling->setContentScaleFactor(1.0f), vst3::kResultOk);
    EXPECT_EQ(frame.askedSize().right - frame.askedSize().left, kWidth);
    EXPECT_EQ(frame.askedSize().bottom - frame.askedSize().top, kHeight);
    scaling->release();
    view->removed();
    view->setFrame(nullptr);
    view->release();
}

TEST_F(ViewOnScreen, AKnobDragReachesTheHostAsBeginPerformEnd) {
    moveTo(170, 368);  // the AmpDcy knob
    button(true);
    // Three moves of 3 pixels upwards, each worth 0.05, take the value from 0.5 through 0.55 and
    // 0.6 to 0.65.
    for (int y : {365, 362, 359}) moveTo(170, y);
    button(false);
    const std::vector<EditReport> reports = instance->handler().reports();
    // One begin, three performs and one end make five. The count is fatal because front(), back()
    // and the loop bounds below depend on it.
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports.front().kind, EditReport::kBegin);
    EXPECT_EQ(reports.back().kind, EditReport::kEnd);
    for (const EditReport &report : reports) EXPECT_EQ(report.id, static_cast<vst3::ParamID>(kAmpDcy));
    float expected = 0.5f;
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        // The sum is made in double and narrowed to float at every step. The comparison is exact,
        // so a single multiplication by the number of steps could differ in the last bit.
        expected = static_cast<float>(static_cast<double>(expected) + 0.05f);
        EXPECT_EQ(reports[i].kind, EditReport::kPerform);
        EXPECT_EQ(static_cast<float>(reports[i].value), expected) << "step " << i;
    }
    EXPECT_EQ(plain(kAmpDcy), expected);
    FrameState state;
    state.parameters[kAmpDcy] = expected;
    EXPECT_TRUE(framesEqual(window.readEditor(), expectedFrame(state)));
}

// A host that closes the plug-in in the middle of a drag still sees the gesture end, before the
// controller lets go of its handler; the release that follows reaches nobody.
TEST_F(ViewOnScreen, TerminatingTheControllerDuringAKnobDragEndsTheGestureFirst) {
    moveTo(170, 368);  // the AmpDcy knob
    button(true);
    moveTo(170, 365);
    ASSERT_EQ(instance->controller()->terminate(), vst3::kResultOk);
    const std::vector<EditReport> reports = instance->handler().reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].kind, EditReport::kBegin);
    EXPECT_EQ(reports[1].kind, EditReport::kPerform);
    EXPECT_EQ(reports[2].kind, EditReport::kEnd);
    EXPECT_EQ(reports[2].id, static_cast<vst3::ParamID>(kAmpDcy));
    button(false);
    EXPECT_EQ(instance->handler().reportCount(), 3u);
}

TEST_F(ViewOnScreen, ThePadPlaysWithoutTellingTheHost) {
    moveTo(200, 250);
    button(true);
    // The pad starts at (12, 11) and spans 274 by 300 pixels: x = 200 gives 188 / 274, about
    // 0.686, and y = 250 gives 239 / 300, about 0.797.
    EXPECT_EQ(plain(kAmpTarg), static_cast<float>((200 - 12) / 274.0));
    EXPECT_EQ(plain(kFrqTarg), static_cast<float>((250 - 11) / 300.0));
    button(false);
    // Checked after the release, so that neither the press nor the end of the gesture may have
    // reported an edit.
    EXPECT_TRUE(instance->handler().reports().empty());
}

TEST(ViewWithoutDisplay, AttachedFailsCleanly) {
    auto instance = makeVst3Instance();
    vst3::IPlugView *view = instance->controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    hosting::vst3::PlugFrame frame;
    view->setFrame(&frame);
    const char *display = getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(view->attached(reinterpret_cast<void *>(std::uintptr_t{0x400001}), "X11EmbedWindowID"),
              vst3::kResultFalse);
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(frame.timerCount(), 0u);
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), vst3::kInvalidArgument);
    EXPECT_EQ(view->attached(reinterpret_cast<void *>(std::uintptr_t{1}), "HWND"), vst3::kInvalidArgument);
    view->setFrame(nullptr);
    view->release();
    EXPECT_EQ(instance->controller()->createView("other"), nullptr);
}

}  // namespace
}  // namespace quorvane::testing
