// The built Quorvane.so as a Linux host uses it: the editor opened inside the host's X11 window on
// a real (virtual) display, its pixels read back from the server, played with input injected at
// the server through XTEST.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/parameters.h"
#include "hosting/vst2/vst2_module.h"
#include "tests/display/host_frame.h"
#include "tests/display/virtual_display.h"
#include "tests/editor/editor_script.h"
#include "tests/editor/expected_frame.h"
#include "tests/support/hosted_effect.h"
#include "tests/support/pad_expectations.h"

namespace quorvane::testing {
namespace {

// The pointer played into a VST 2 editor, idled through its record.
class Pointer : public ServerPointer {
public:
    explicit Pointer(const HostedEffect &effect) : ServerPointer([&effect] { effect.dispatch(vst2::effEditIdle); }) {}
};

class EditorOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(VirtualDisplay::instance(), nullptr);
        ASSERT_EQ(open(), 1);
    }
    void TearDown() override { effect.dispatch(vst2::effEditClose); }

    vst2::intptr open() { return effect.dispatch(vst2::effEditOpen, 0, 0, frame.forPlugin()); }
    void idle() const { effect.dispatch(vst2::effEditIdle); }

    HostFrame frame;
    HostedEffect effect;
    Pointer pointer{effect};
};

TEST_F(EditorOnScreen, OpensAsAChildAtTheCornerShowingTheFreshFrame) {
    const ::Window editor = frame.editorWindow();
    ASSERT_NE(editor, 0u);
    XWindowAttributes attributes;
    XGetWindowAttributes(VirtualDisplay::instance()->connection(), editor, &attributes);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(FrameState{})));
}

TEST_F(EditorOnScreen, APadDragPlaysAndHoldsThroughTheCaptureUntilReleasedOutside) {
    pointer.moveTo(149, 161);
    pointer.press();
    EXPECT_EQ(effect.getParameter(kAmpTarg), 0.5f);
    EXPECT_EQ(effect.getParameter(kFrqTarg), 0.5f);

    pointer.moveTo(200, 250);
    EXPECT_EQ(effect.getParameter(kAmpTarg), padLoudness(200));
    EXPECT_EQ(effect.getParameter(kFrqTarg), padPitch(250));
    idle();
    FrameState dragged;  // nothing rendered yet: the position marker has not moved
    dragged.parameters[kAmpTarg] = padLoudness(200);
    dragged.parameters[kFrqTarg] = padPitch(250);
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(dragged)));
    EXPECT_TRUE(padHolds(effect.record()));

    pointer.moveTo(350, 420);  // out of the window: the targets stay, the voice stays held
    EXPECT_EQ(effect.getParameter(kAmpTarg), padLoudness(200));
    EXPECT_TRUE(padHolds(effect.record()));
    pointer.release();
    EXPECT_FALSE(padHolds(effect.record())) << "the release outside the window must end the hold";
    EXPECT_TRUE(CallRecorder::instance().callsWith(vst2::audioMasterAutomate).empty()) << "the pad is not automation";

    // Free again, the loudness target decays from the next block on.
    effect.setParameter(kAmpDcy, 0.5f);
    effect.render(256);
    EXPECT_LT(effect.getParameter(kAmpTarg), padLoudness(200));
}

// Each move message is one step, the moves outside the window included; the host hears each.
TEST_F(EditorOnScreen, AKnobDragStepsOncePerMoveWithAutomationAndFrames) {
    pointer.moveTo(170, 368);
    pointer.press();
    CallRecorder::instance().reset();
    FrameState state;
    state.activeKnob = 2;
    float expected = 0.5f;
    for (int y : {365, 362, 359, 356}) {
        pointer.moveTo(170, y);
        expected = static_cast<float>(static_cast<double>(expected) + 0.05f);
        ASSERT_EQ(effect.getParameter(kAmpDcy), expected) << "at y " << y;
    }
    pointer.moveTo(170, 500);  // below the window, a step down
    expected = static_cast<float>(static_cast<double>(expected) - 0.05f);
    EXPECT_EQ(effect.getParameter(kAmpDcy), expected);
    idle();
    state.parameters[kAmpDcy] = expected;
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(state)));

    const std::vector<HostCall> automation = CallRecorder::instance().callsWith(vst2::audioMasterAutomate);
    ASSERT_EQ(automation.size(), 5u);
    for (const HostCall &call : automation) EXPECT_EQ(call.index, kAmpDcy);
    EXPECT_EQ(automation.back().opt, expected);

    pointer.release();
    idle();
    state.activeKnob = -1;
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(state))) << "released: no knob highlighted";
}

TEST_F(EditorOnScreen, ParameterChangesFromTheHostShowAtTheNextIdle) {
    effect.setParameter(kFrqRate, 0.9f);
    effect.setParameter(kAmpTarg, 0.25f);
    idle();
    FrameState state;
    state.parameters[kFrqRate] = 0.9f;
    state.parameters[kAmpTarg] = 0.25f;
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(state)));
}

// A window over the editor, taken away, leaves its pixels behind: only the exposure repaints.
TEST_F(EditorOnScreen, ExposureRepaintsWithoutARedrawRequest) {
    Display *x = VirtualDisplay::instance()->connection();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0xFFFFFF;
    attributes.override_redirect = True;
    const ::Window cover = XCreateWindow(x, DefaultRootWindow(x), 20, 30, 120, 80, 0, CopyFromParent, InputOutput,
                                         CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapWindow(x, cover);
    XSync(x, False);
    XDestroyWindow(x, cover);
    XSync(x, False);
    idle();
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(FrameState{})));
}

int openDescriptors() {
    int count = 0;
    if (DIR *folder = opendir("/proc/self/fd")) {
        while (readdir(folder)) ++count;
        closedir(folder);
    }
    return count;
}

// Every opening has a connection, a window and a shared segment of its own; closing gives all of
// them back.
TEST_F(EditorOnScreen, ClosesAndReopensHundredsOfTimesWithoutGrowth) {
    effect.dispatch(vst2::effEditClose);
    EXPECT_TRUE(frame.children().empty());
    ASSERT_EQ(open(), 1);
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(FrameState{})));

    const auto cycle = [this] {
        effect.dispatch(vst2::effEditClose);
        ASSERT_EQ(open(), 1);
        idle();
    };
    for (int i = 0; i < 20; ++i) cycle();
    const int descriptors = openDescriptors();
    const std::size_t heap = mallinfo2().uordblks;
    for (int i = 0; i < 300; ++i) cycle();
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_LT(mallinfo2().uordblks, heap + 64 * 1024) << "the heap grows with each opening";
    EXPECT_EQ(frame.children().size(), 1u);
    effect.dispatch(vst2::effEditClose);
    EXPECT_TRUE(frame.children().empty());
}

TEST(TwoEditorsOnScreen, PlayEachTheirOwnInstance) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    HostFrame leftFrame(0), rightFrame(500);
    HostedEffect left, right;
    ASSERT_EQ(left.dispatch(vst2::effEditOpen, 0, 0, leftFrame.forPlugin()), 1);
    ASSERT_EQ(right.dispatch(vst2::effEditOpen, 0, 0, rightFrame.forPlugin()), 1);

    Pointer inRight(right);
    inRight.moveTo(500 + 100, 100);
    inRight.press();
    inRight.release();
    left.dispatch(vst2::effEditIdle);
    EXPECT_EQ(right.getParameter(kAmpTarg), padLoudness(100));
    EXPECT_EQ(left.getParameter(kAmpTarg), 0.5f);

    right.dispatch(vst2::effEditIdle);
    FrameState pressed;
    pressed.parameters[kAmpTarg] = padLoudness(100);
    pressed.parameters[kFrqTarg] = padPitch(100);
    EXPECT_TRUE(framesEqual(rightFrame.readEditor(), expectedFrame(pressed)));
    EXPECT_TRUE(framesEqual(leftFrame.readEditor(), expectedFrame(FrameState{})));

    left.dispatch(vst2::effEditClose);
    EXPECT_TRUE(framesEqual(rightFrame.readEditor(), expectedFrame(pressed))) << "one closing leaves the other";
    right.dispatch(vst2::effEditClose);
}

// The scripted performance played with real input, recorded for the Windows builds to compare with
// (tests/editor/script_test.cpp). Here only what the performance must have done is checked: the glide
// moved the picture, and the knob took every move, those outside the window too.
TEST(CrossPlatformScript, IsRecordedFromTheScreen) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    constexpr int kLeft = 100, kTop = 100;  // room for the points outside the window
    HostFrame frame(kLeft, kTop);
    HostedEffect effect;
    ASSERT_EQ(effect.dispatch(vst2::effEditOpen, 0, 0, frame.forPlugin()), 1);
    Pointer pointer(effect);
    std::vector<Frame> shown;
    for (const script::Step &step : script::steps()) {
        switch (step.action) {
        case script::Action::PointTo:
            pointer.moveTo(kLeft + step.x, kTop + step.y);
            break;
        case script::Action::Press:
            pointer.press();
            break;
        case script::Action::Release:
            pointer.release();
            break;
        case script::Action::Render:
            effect.render(step.x);
            break;
        case script::Action::Show:
            effect.dispatch(vst2::effEditIdle);
            shown.push_back(frame.readEditor());
            break;
        }
    }
    effect.dispatch(vst2::effEditClose);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0], shown[1]) << "the glide moved nothing";
    float knob = 0.5f;  // three moves up, one down out of the window, one up again outside it
    for (const float step : {0.05f, 0.05f, 0.05f, -0.05f, 0.05f}) knob = static_cast<float>(double(knob) + step);
    EXPECT_EQ(effect.getParameter(kAmpOSht), knob);

    const auto written =
        std::filesystem::path(hosting::vst2::moduleNextToExecutable("Quorvane")).replace_filename(script::kFramesFile);
    ASSERT_TRUE(script::writeFrames(written.string(), shown)) << "cannot write " << written.string();
}

// Some hosts give each plug-in's editor a user-interface thread of its own.
TEST(TwoEditorsOnScreen, LiveOnTwoThreadsAtOnce) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    HostFrame leftFrame(0), rightFrame(500);
    HostedEffect left, right;
    const auto play = [](const HostedEffect &effect, const HostFrame &frame, float knob) {
        for (int cycle = 0; cycle < 60; ++cycle) {
            if (effect.dispatch(vst2::effEditOpen, 0, 0, frame.forPlugin()) != 1) return false;
            effect.setParameter(kFrqRate, knob);
            effect.dispatch(vst2::effEditIdle);
            if (cycle != 59) effect.dispatch(vst2::effEditClose);
        }
        return true;
    };
    bool leftPlayed = false, rightPlayed = false;
    std::thread leftThread([&] { leftPlayed = play(left, leftFrame, 0.2f); });
    std::thread rightThread([&] { rightPlayed = play(right, rightFrame, 0.8f); });
    leftThread.join();
    rightThread.join();
    EXPECT_TRUE(leftPlayed);
    EXPECT_TRUE(rightPlayed);

    FrameState state;
    state.parameters[kFrqRate] = 0.2f;
    EXPECT_TRUE(framesEqual(leftFrame.readEditor(), expectedFrame(state)));
    state.parameters[kFrqRate] = 0.8f;
    EXPECT_TRUE(framesEqual(rightFrame.readEditor(), expectedFrame(state)));
    left.dispatch(vst2::effEditClose);
    right.dispatch(vst2::effEditClose);
}

// A server that refuses every client as X servers do: it reads the client's opening and answers
// "Failed" with a reason, then hangs up.
void refuse(int connection) {
    char opening[256];
    if (recv(connection, opening, sizeof opening, 0) > 0) {
        static constexpr char reason[] = "No protocol specified\n";  // 22 characters, padded to 24
        unsigned char reply[8 + 24] = {0, sizeof reason - 1, 11, 0, 0, 0, 24 / 4, 0};
        std::memcpy(reply + 8, reason, sizeof reason - 1);
        send(connection, reply, sizeof reply, MSG_NOSIGNAL);
    }
    close(connection);
}

// In a process of its own, so that the connections it takes are not counted as ours.
class RefusingServer {
public:
    RefusingServer() {
        path_ = "/tmp/.X11-unix/X" + std::to_string(number_);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        unlink(path_.c_str());
        if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, 4) != 0) {
            close(listener);
            return;
        }
        server_ = fork();
        if (server_ == 0) {
            for (int connection; (connection = accept(listener, nullptr, nullptr)) >= 0;) refuse(connection);
            _exit(0);
        }
        close(listener);
    }
    ~RefusingServer() {
        if (server_ > 0) {
            kill(server_, SIGKILL);
            waitpid(server_, nullptr, 0);
        }
        unlink(path_.c_str());
    }
    std::string name() const { return ":" + std::to_string(number_); }

private:
    int number_ = 900 + int(getpid() % 90);
    std::string path_;
    pid_t server_ = -1;
};

enum class NoScreen { DisplayUnset, DisplayRefuses, NoSuchParent };

void PrintTo(NoScreen why, std::ostream *out) {
    *out << (why == NoScreen::DisplayUnset     ? "DISPLAY unset"
             : why == NoScreen::DisplayRefuses ? "refused"
                                               : "no such parent");
}

class WithoutAScreen : public ::testing::TestWithParam<NoScreen> {};

TEST_P(WithoutAScreen, TheEditorAnswersZeroAndThePluginPlaysOn) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    const std::string display = VirtualDisplay::instance()->name();
    std::optional<RefusingServer> refusing;
    HostFrame frame;
    void *parent = frame.forPlugin();
    switch (GetParam()) {
    case NoScreen::DisplayUnset:
        unsetenv("DISPLAY");
        break;
    case NoScreen::DisplayRefuses:
        refusing.emplace();
        setenv("DISPLAY", refusing->name().c_str(), 1);
        break;
    case NoScreen::NoSuchParent:
        parent = reinterpret_cast<void *>(std::uintptr_t{0x3FFFFFF});
        break;
    }

    HostedEffect effect;
    const int descriptors = openDescriptors();
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(effect.dispatch(vst2::effEditOpen, 0, 0, parent), 0);
        effect.dispatch(vst2::effEditIdle);
        effect.dispatch(vst2::effEditClose);
    }
    EXPECT_EQ(openDescriptors(), descriptors) << "a failed opening keeps a connection";
    EXPECT_TRUE(frame.children().empty());

    effect.setParameter(kFrqRate, 0.75f);
    EXPECT_EQ(effect.getParameter(kFrqRate), 0.75f);
    effect.sendMidi({{0x90, 60, 100}});
    const std::vector<float> sound = effect.render(4096);
    float peak = 0.0f;
    for (float sample : sound) {
        ASSERT_TRUE(std::isfinite(sample));
        peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.01f);

    setenv("DISPLAY", display.c_str(), 1);
    if (GetParam() != NoScreen::NoSuchParent) {
        EXPECT_EQ(effect.dispatch(vst2::effEditOpen, 0, 0, parent), 1) << "with the display back the editor opens";
        effect.dispatch(vst2::effEditClose);
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, WithoutAScreen,
                         ::testing::Values(NoScreen::DisplayUnset, NoScreen::DisplayRefuses, NoScreen::NoSuchParent));

bool playsFinite(const HostedEffect &effect) {
    effect.sendMidi({{0x90, 60, 100}});
    float peak = 0.0f;
    for (float sample : effect.render(4096)) {
        if (!std::isfinite(sample)) return false;
        peak = std::max(peak, std::fabs(sample));
    }
    effect.sendMidi({{0x80, 60, 0}});
    return peak > 0.01f;
}

// The server goes away under an open editor (it crashed, or the desktop ended): the editor goes
// inert, the host and the sound go on, and the next opening may be on another server.
TEST(LostServer, LeavesTheEditorInertAndThePluginPlaying) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    const std::string display = VirtualDisplay::instance()->name();
    const std::unique_ptr<VirtualDisplay> doomed = VirtualDisplay::startAnother();
    ASSERT_NE(doomed, nullptr);
    HostedEffect effect;
    {
        HostFrame frame(0, 0, doomed->connection());
        ASSERT_EQ(effect.dispatch(vst2::effEditOpen, 0, 0, frame.forPlugin()), 1);
        effect.dispatch(vst2::effEditIdle);
        doomed->kill();
        for (const float rate : {0.3f, 0.8f}) {
            effect.setParameter(kFrqRate, rate);
            effect.dispatch(vst2::effEditIdle);
        }
        effect.dispatch(vst2::effEditClose);
    }
    setenv("DISPLAY", display.c_str(), 1);
    HostFrame frame;
    ASSERT_EQ(effect.dispatch(vst2::effEditOpen, 0, 0, frame.forPlugin()), 1);
    FrameState state;
    state.parameters[kFrqRate] = 0.8f;
    EXPECT_TRUE(framesEqual(frame.readEditor(), expectedFrame(state))) << "the parameter set meanwhile shows";
    effect.dispatch(vst2::effEditClose);
    EXPECT_TRUE(playsFinite(effect));
}

// Held where the leak checker looks: a host that quits in a hurry never lets its plug-in go.
HostedEffect *leftOpen = nullptr;

// A host that ends without closing the editor, as one that crashes or quits in a hurry does: the
// module's statics go at exit with the editor's window still open, in whatever order they go.
TEST(EditorLeftOpen, TheHostStillExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    EXPECT_EXIT(
        {
            const HostFrame frame;
            leftOpen = new HostedEffect;
            const bool opened = leftOpen->dispatch(vst2::effEditOpen, 0, 0, frame.forPlugin()) == 1;
            leftOpen->dispatch(vst2::effEditIdle);
            std::exit(opened ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane::testing
