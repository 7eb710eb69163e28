// The built Quorvane.clap's editor as a Linux CLAP host shows it: embedded in the host's X11
// window through set_parent, idled by the host's timer, pixel for pixel the VST 2 build's editor,
// and played with input injected at the server through XTEST.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/parameter_table.h"
#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"
#include "tests/clap/clap_test_paths.h"
#include "tests/clap/quorvane_clap_module.h"
#include "tests/display/host_frame.h"
#include "tests/display/virtual_display.h"
#include "tests/editor/expected_frame.h"

namespace quorvane::testing {
namespace {

using hosting::clap::ClapInstance;
using hosting::clap::ReportedEvent;

std::unique_ptr<ClapInstance> createQuorvane() {
    std::string error;
    auto instance = ClapInstance::create(clapModule(), {}, {44100.0, 512}, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

float parameter(const ClapInstance &instance, ParameterIndex index) {
    double value = -1.0;
    EXPECT_TRUE(instance.paramValue(index, value));
    return static_cast<float>(value);
}

class ClapEditorOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(VirtualDisplay::instance(), nullptr);
        ASSERT_NE(quorvane, nullptr);
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(quorvane->openEditor(window(), width, height));
        EXPECT_EQ(width, 297u);
        EXPECT_EQ(height, 394u);
        idle();
    }
    void TearDown() override { quorvane->closeEditor(); }

    std::uintptr_t window() const { return reinterpret_cast<std::uintptr_t>(frame.forPlugin()); }
    // What the host's timer does: the editor reads the server's events and draws.
    void idle() const { quorvane->runTimers(); }
    // Each action is complete at the server before the editor's next idle.
    void pointerTo(int x, int y) const {
        XTestFakeMotionEvent(connection(), DefaultScreen(connection()), x, y, CurrentTime);
        settle();
    }
    void button(bool down) const {
        XTestFakeButtonEvent(connection(), 1, down ? True : False, CurrentTime);
        settle();
    }
    void settle() const {
        XSync(connection(), False);
        idle();
    }
    static Display *connection() { return VirtualDisplay::instance()->connection(); }

    HostFrame frame;
    std::unique_ptr<ClapInstance> quorvane = createQuorvane();
};

TEST_F(ClapEditorOnScreen, OpensInTheHostsWindowAsTheVst2EditorDoes) {
    ASSERT_NE(frame.editorWindow(), 0u);
    EXPECT_EQ(quorvane->timerCount(), 1u) << "idled by a timer of the host's";
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(FrameState{})));

    quorvane->closeEditor();
    XSync(connection(), False);
    EXPECT_TRUE(frame.children().empty());
    EXPECT_EQ(quorvane->timerCount(), 0u);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(quorvane->openEditor(window(), width, height)) << "and opens again";
    idle();
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(FrameState{})));
}

// A knob drag is one gesture of value events. Outside processing the plug-in asks for a flush,
// which hands them over; while the host processes, the next block does.
TEST_F(ClapEditorOnScreen, AKnobDragReachesTheHostAsAGestureOfValueEvents) {
    for (bool processing : {false, true}) {
        quorvane->clearReported();
        if (processing) quorvane->process(64);
        const int flushes = quorvane->flushRequests();
        pointerTo(170, 368);
        button(true);
        float expected = parameter(*quorvane, kAmpDcy);
        for (int y : {365, 362, 359}) {
            pointerTo(170, y);
            expected = static_cast<float>(static_cast<double>(expected) + 0.05f);
        }
        button(false);
        EXPECT_EQ(parameter(*quorvane, kAmpDcy), expected);
        if (processing) {
            EXPECT_EQ(quorvane->flushRequests(), flushes) << "a processing plug-in needs no flush";
            quorvane->process(64);
        } else {
            EXPECT_GT(quorvane->flushRequests(), flushes);
            quorvane->serviceMainThread();
        }
        const std::vector<ReportedEvent> &events = quorvane->reported();
        ASSERT_EQ(events.size(), 5u) << (processing ? "through process" : "through a flush");
        EXPECT_EQ(events.front().type, ::clap::kEventParamGestureBegin);
        EXPECT_EQ(events.back().type, ::clap::kEventParamGestureEnd);
        for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(events[i].type, ::clap::kEventParamValue);
        EXPECT_EQ(events[3].value, static_cast<double>(expected))
            << "the last step's value, as the instrument holds it";
        for (const ReportedEvent &event : events) EXPECT_EQ(event.paramId, static_cast<::clap::Id>(kAmpDcy));
        if (processing) quorvane->stopProcessing();
    }
}

// The pad plays the instrument and tells the host nothing, as in VST 2.
TEST_F(ClapEditorOnScreen, ThePadPlaysWithoutReporting) {
    const int flushes = quorvane->flushRequests();
    pointerTo(200, 250);
    button(true);
    EXPECT_EQ(parameter(*quorvane, kAmpTarg), static_cast<float>((200 - 12) / 274.0));
    EXPECT_EQ(parameter(*quorvane, kFrqTarg), static_cast<float>((250 - 11) / 300.0));
    button(false);
    quorvane->process(64);
    quorvane->serviceMainThread();
    EXPECT_EQ(quorvane->flushRequests(), flushes);
    EXPECT_TRUE(quorvane->reported().empty());
}

// A host window wider than the editor, as Ardour gives one (392 px, its toolbar's width), before
// the editor opens and again after: the editor's window fills it, and the margin is more panel.
TEST(ClapEditorInAWiderWindow, FillsItWithThePanel) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    HostFrame frame(0, 0, VirtualDisplay::instance()->connection(), 392, 394);
    auto quorvane = createQuorvane();
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(quorvane->openEditor(reinterpret_cast<std::uintptr_t>(frame.forPlugin()), width, height));
    EXPECT_EQ(width, 297u) << "the editor's own size is still what it asks for";
    quorvane->runTimers();
    EXPECT_EQ(frame.editorSize(), std::make_pair(392, 394));
    EXPECT_TRUE(framesEqual(frame.readEditor(392, 394), expectedWidenedFrame(FrameState{}, 392, 394)));

    frame.resize(420, 430);
    quorvane->runTimers();
    XSync(VirtualDisplay::instance()->connection(), False);
    quorvane->runTimers();
    EXPECT_EQ(frame.editorSize(), std::make_pair(420, 430));
    EXPECT_TRUE(framesEqual(frame.readEditor(420, 430), expectedWidenedFrame(FrameState{}, 420, 430)));
    quorvane->closeEditor();
}

// A host on a dense screen asks for 2x (set_scale): the editor is the generator's 2x artwork
// composed as at 1x, every place twice as far from the corner, and the pointer plays it at twice
// the resolution, its zones twice as large.
TEST(ClapEditorAtTwiceTheScale, ShowsThe2xArtworkAndPlaysAtItsResolution) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    Display *x = VirtualDisplay::instance()->connection();
    HostFrame frame(0, 0, x, 594, 788);
    auto quorvane = createQuorvane();
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(quorvane->openEditor(reinterpret_cast<std::uintptr_t>(frame.forPlugin()), width, height, 2.0));
    EXPECT_EQ(width, 594u);
    EXPECT_EQ(height, 788u);
    const auto pointer = [&](int atX, int atY) {
        XTestFakeMotionEvent(x, DefaultScreen(x), atX, atY, CurrentTime);
        XSync(x, False);
        quorvane->runTimers();
    };
    const auto button = [&](bool down) {
        XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
        XSync(x, False);
        quorvane->runTimers();
    };
    quorvane->runTimers();
    EXPECT_EQ(frame.editorSize(), std::make_pair(594, 788));
    EXPECT_TRUE(framesEqual(frame.readEditor(594, 788), expectedFrame(FrameState{}, 2)));

    pointer(24, 300);  // the pad's left edge, the pixel of loudness 0: outside
    button(true);
    button(false);
    EXPECT_EQ(parameter(*quorvane, kAmpTarg), 0.5f);

    pointer(401, 321);
    button(true);
    const float loudness = static_cast<float>((401 - 24) / 548.0), pitch = static_cast<float>((321 - 22) / 600.0);
    EXPECT_EQ(parameter(*quorvane, kAmpTarg), loudness) << "half-pixel steps of the 1x pad";
    EXPECT_EQ(parameter(*quorvane, kFrqTarg), pitch);
    button(false);

    pointer(340, 736);  // inside the third knob's zone only at 2x
    button(true);
    for (int y : {730, 724}) pointer(340, y);
    FrameState state;
    state.parameters[kAmpTarg] = loudness;
    state.parameters[kFrqTarg] = pitch;
    state.parameters[kAmpDcy] = static_cast<float>(static_cast<double>(static_cast<float>(0.5 + 0.05f)) + 0.05f);
    state.activeKnob = 2;
    EXPECT_EQ(parameter(*quorvane, kAmpDcy), state.parameters[kAmpDcy]);
    EXPECT_TRUE(framesEqual(frame.readEditor(594, 788), expectedFrame(state, 2)));
    button(false);
    quorvane->closeEditor();
}

TEST(ClapEditorWithoutAScreen, IsRefusedAndThePluginPlaysOn) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    HostFrame frame;
    const std::string display = VirtualDisplay::instance()->name();
    unsetenv("DISPLAY");
    auto quorvane = createQuorvane();
    std::uint32_t width = 0, height = 0;
    EXPECT_FALSE(quorvane->openEditor(reinterpret_cast<std::uintptr_t>(frame.forPlugin()), width, height));
    EXPECT_EQ(quorvane->process(64), ::clap::kProcessContinue);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_TRUE(quorvane->openEditor(reinterpret_cast<std::uintptr_t>(frame.forPlugin()), width, height))
        << "with the display back the editor opens";
    quorvane->closeEditor();
}

}  // namespace
}  // namespace quorvane::testing
