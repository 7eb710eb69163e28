// The LV2 editor in a UI host of our own on a real (virtual) X display: the host embeds it in its
// window, forwards its writes to the DSP (through lilv) as a host does, and sends it the DSP's
// port values after each block. Input comes through XTEST at the server; pixels are read back
// from the server and compared with what the VST 2 editor shows in the same state.
#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would otherwise rewrite.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/parameters.h"
#include "formats/lv2/lv2_ids.h"
#include "tests/display/dropped_connection.h"
#include "tests/display/host_frame.h"
#include "tests/display/virtual_display.h"
#include "tests/editor/expected_frame.h"
#include "tests/lv2/lv2_test_support.h"

namespace quorvane::testing {
namespace {

// Loads the editor's module on the first call and hands out the same descriptor afterwards. The
// module is not closed, because the descriptor points into it. Without it no test here can run, so
// a failure to load ends the program.
const LV2UI_Descriptor &uiDescriptor() {
    static const LV2UI_Descriptor *found = [] {
        const std::string path = bundleDirectory() + "/" + std::string(lv2::kEditorBinary);
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) std::abort();
        auto entry = reinterpret_cast<const LV2UI_Descriptor *(*)(std::uint32_t)>(dlsym(module, "lv2ui_descriptor"));
        if (entry == nullptr || entry(0) == nullptr) std::abort();
        return entry(0);
    }();
    return *found;
}

// The plug-in and its editor as a host holds them: the editor's writes go to the plug-in's ports
// before its next block, and each block's control values go back to the editor.
class UiHost {
public:
    // `scale` other than 1 is offered as ui:scaleFactor in the options feature.
    explicit UiHost(const HostFrame *frame, float scale = 1.0f) : scale_(scale) {
        dsp_ = loadBundle({44100.0, 512});
        if (dsp_ == nullptr) return;
        map_ = {dsp_.get(), [](LV2_URID_Map_Handle handle, const char *uri) {
                    return static_cast<hosting::lv2::Lv2Instance *>(handle)->mapUri(uri);
                }};
        resize_ = {this, [](LV2UI_Feature_Handle handle, int width, int height) {
                       static_cast<UiHost *>(handle)->size_ = {width, height};
                       return 0;
                   }};
        touch_ = {this, [](LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
                      static_cast<UiHost *>(handle)->touches.push_back({port, grabbed});
                  }};
        parent_ = {LV2_UI__parent, frame != nullptr ? reinterpret_cast<void *>(frame->id()) : nullptr};
        features_ = {&mapFeature_, &resizeFeature_, &touchFeature_};
        if (frame != nullptr) features_.push_back(&parent_);
        if (scale != 1.0f) {
            options_[0] = {LV2_OPTIONS_INSTANCE,          0,      dsp_->mapUri(LV2_UI__scaleFactor), sizeof scale_,
                           dsp_->mapUri(LV2_ATOM__Float), &scale_};
            features_.push_back(&optionsFeature_);
        }
        features_.push_back(nullptr);
        const LV2UI_Descriptor &ui = uiDescriptor();
        handle_ = ui.instantiate(&ui, std::string(lv2::kPluginUri).c_str(), bundleDirectory().c_str(), write, this,
                                 &widget_, features_.data());
        eventTransfer_ = dsp_->mapUri(LV2_ATOM__eventTransfer);
    }
    ~UiHost() {
        if (handle_ != nullptr) uiDescriptor().cleanup(handle_);
    }

    LV2UI_Handle handle() const { return handle_; }
    LV2UI_Widget widget() const { return widget_; }
    std::pair<int, int> toldSize() const { return size_; }
    hosting::lv2::Lv2Instance &dsp() { return *dsp_; }

    int idle() {
        const auto *idle =
            static_cast<const LV2UI_Idle_Interface *>(uiDescriptor().extension_data(LV2_UI__idleInterface));
        return idle->idle(handle_);
    }
    const LV2UI_Show_Interface &showInterface() const {
        return *static_cast<const LV2UI_Show_Interface *>(uiDescriptor().extension_data(LV2_UI__showInterface));
    }

    // One block through the plug-in, then every control port's value to the editor, as hosts
    // send them from their user-interface thread.
    void renderBlock(std::uint32_t frames = 512) {
        std::vector<float> left(frames), right(frames);
        dsp_->render(frames, left.data(), right.data());
        for (std::size_t control = 0; control < kNumParameters; ++control) {
            const float value = dsp_->control(control);
            // Protocol 0 means a plain float. The control inputs are the first ports, so a
            // control's index is also its port number, which write() relies on in the other
            // direction.
            uiDescriptor().port_event(handle_, static_cast<std::uint32_t>(control), sizeof value, 0, &value);
        }
        // The output controls are the last ports, from the pitch position to the end.
        for (std::uint32_t port = lv2::kPitchPositionPort; port < lv2::kNumPorts; ++port) {
            const float value = dsp_->outputControl(port);
            uiDescriptor().port_event(handle_, port, sizeof value, 0, &value);
        }
    }

    // Builds the state the editor should be showing, and matches it only once renderBlock() has
    // passed the same values on. The two targets come from the output ports because a pad drag
    // moves them inside the plug-in without writing their control inputs.
    FrameState stateNow(int activeKnob = -1) const {
        FrameState state;
        for (std::size_t i = 0; i < kNumParameters; ++i) state.parameters[i] = dsp_->control(i);
        state.parameters[kFrqTarg] = dsp_->outputControl(lv2::kPitchTargetPort);
        state.parameters[kAmpTarg] = dsp_->outputControl(lv2::kLoudnessTargetPort);
        state.freqPos = dsp_->outputControl(lv2::kPitchPositionPort);
        state.ampPos = dsp_->outputControl(lv2::kLoudnessPositionPort);
        state.activeKnob = activeKnob;
        return state;
    }

    // What the editor sent, in order: the port of each control write, each grab or release of a
    // control, and the number of pad messages.
    std::vector<std::uint32_t> knobWrites;
    std::vector<std::pair<std::uint32_t, bool>> touches;
    int padMessages = 0;

private:
    // Sorts the editor's writes as they arrive: floats for control inputs go straight to the
    // plug-in's controls, atoms for the event port are queued for its next block, and anything
    // else fails the test.
    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void *buffer) {
        auto &self = *static_cast<UiHost *>(controller);
        if (protocol == 0 && size == sizeof(float) && port < kNumParameters) {
            float value;
            std::memcpy(&value, buffer, sizeof value);
            self.dsp_->setControl(port, value);
            self.knobWrites.push_back(port);
        } else if (protocol == self.eventTransfer_ && port == lv2::kEventsPort) {
            const auto *atom = static_cast<const LV2_Atom *>(buffer);
            // An atom's size counts its body only, so the whole message is the header plus that
            // size.
            ASSERT_EQ(size, sizeof(LV2_Atom) + atom->size);
            // The body starts right after the header, hence atom + 1. Frame 0 puts the message at
            // the start of the next block.
            ASSERT_TRUE(self.dsp_->queueAtom(0, atom->type, atom + 1, atom->size));
            ++self.padMessages;
        } else {
            ADD_FAILURE() << "a write the host cannot carry: port " << port << ", protocol " << protocol;
        }
    }

    std::unique_ptr<hosting::lv2::Lv2Instance> dsp_;
    LV2_URID_Map map_{};
    LV2UI_Resize resize_{};
    LV2_Feature mapFeature_{LV2_URID__map, &map_};
    LV2_Feature resizeFeature_{LV2_UI__resize, &resize_};
    LV2UI_Touch touch_{};
    LV2_Feature touchFeature_{LV2_UI__touch, &touch_};
    LV2_Feature parent_{};
    float scale_;
    LV2_Options_Option options_[2]{};
    LV2_Feature optionsFeature_{LV2_OPTIONS__options, options_};
    std::vector<const LV2_Feature *> features_;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    // Stays at zero by zero until the editor asks for a size through the resize feature.
    std::pair<int, int> size_{0, 0};
    LV2_URID eventTransfer_ = 0;
};

class Pointer : public ServerPointer {
public:
    // The editor handles input only when idled, so the pointer is given a way to do that. It keeps
    // a reference to the host, which must outlive it.
    explicit Pointer(UiHost &host) : ServerPointer([&host] { host.idle(); }) {}
};

class Lv2EditorOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(VirtualDisplay::instance(), nullptr);
        ASSERT_NE(host.handle(), nullptr);
    }
    // Composes a frame of what the editor was last told.
    Frame shown() {
        host.idle();
        return frame.readEditor();
    }

    // The order matters: the host embeds its editor in the frame and the pointer refers to the
    // host, and destruction runs the other way round.
    HostFrame frame;
    UiHost host{&frame};
    Pointer pointer{host};
};

// A host on a dense screen offers ui:scaleFactor 2: the host is told the 2x size, the editor shows
// the 2x artwork, and the pad reads the pointer at twice the resolution.
TEST(Lv2EditorAtTwiceTheScale, ShowsThe2xArtworkAndPlaysAtItsResolution) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    HostFrame frame(0, 0, VirtualDisplay::instance()->connection(), 594, 788);
    UiHost host(&frame, 2.0f);
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(host.toldSize(), std::make_pair(594, 788));
    host.renderBlock();
    host.idle();
    EXPECT_TRUE(framesEqual(frame.readEditor(594, 788), expectedFrame(host.stateNow(), 2)));

    Pointer pointer(host);
    pointer.moveTo(401, 321);
    pointer.press();
    pointer.release();
    host.renderBlock();
    EXPECT_EQ(host.dsp().outputControl(lv2::kPitchTargetPort), static_cast<float>((321 - 22) / 600.0));
}

// The host is told the editor's size; a host window larger than that (as Ardour's) is filled.
TEST_F(Lv2EditorOnScreen, EmbedsAtTheCornerFillingTheHostsWindowShowingTheFreshFrame) {
    const ::Window editor = frame.editorWindow();
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(host.widget()), editor) << "the widget is the editor's window";
    EXPECT_EQ(host.toldSize(), std::make_pair(kWidth, kHeight));
    XWindowAttributes attributes;
    XGetWindowAttributes(VirtualDisplay::instance()->connection(), editor, &attributes);
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 450);
    EXPECT_TRUE(framesEqual(frame.readEditor(400, 450), expectedWidenedFrame(FrameState{}, 400, 450)));
}

TEST_F(Lv2EditorOnScreen, APadDragPlaysTheVoiceThroughTheHostAndItsReleaseLetsItFade) {
    // With this decay the loudness target falls below 0.01 within the single block after the
    // release, so its staying put over 40 blocks shows that the held pad stops the decay.
    host.dsp().setControl(kAmpDcy, 1.0f);
    host.renderBlock();
    // The middle of the pad: (149 - 12) / 274 and (161 - 11) / 300 are both 0.5.
    pointer.moveTo(149, 161);
    pointer.press();
    pointer.moveTo(200, 250);
    ASSERT_GE(host.padMessages, 2);
    // Forty blocks of 512 frames, about 0.46 s, give the voice's position time to move towards the
    // target.
    for (int block = 0; block < 40; ++block) host.renderBlock();
    // x = 200 gives 188 / 274, about 0.686, and y = 250 gives 239 / 300, about 0.797. The division
    // is done in double and then narrowed, because the comparison is exact and a float division
    // could differ in the last bit.
    const float loudness = static_cast<float>((200 - 12) / 274.0);
    EXPECT_EQ(host.dsp().outputControl(lv2::kLoudnessTargetPort), loudness) << "a held pad lets nothing decay";
    EXPECT_EQ(host.dsp().outputControl(lv2::kPitchTargetPort), static_cast<float>((250 - 11) / 300.0));
    EXPECT_GT(host.dsp().outputControl(lv2::kLoudnessPositionPort), 0.3f) << "the voice follows the pad";
    EXPECT_TRUE(framesEqual(shown(), expectedFrame(host.stateNow())));
    EXPECT_TRUE(host.knobWrites.empty()) << "the pad is not automation";

    pointer.moveTo(350, 420);  // out of the window: the capture keeps the gesture
    pointer.release();
    host.renderBlock();
    EXPECT_LT(host.dsp().outputControl(lv2::kLoudnessTargetPort), 0.01f) << "the release ends the hold";
    EXPECT_TRUE(framesEqual(shown(), expectedFrame(host.stateNow())));
}

TEST_F(Lv2EditorOnScreen, AKnobDragWritesItsControlPortOncePerMove) {
    pointer.moveTo(170, 368);  // knob 2: AmpDcy
    pointer.press();
    // Moves of 8 and then 10 pixels each add the same 0.05, so the step does not depend on the
    // distance.
    pointer.moveTo(170, 360);
    pointer.moveTo(170, 350);
    EXPECT_EQ(host.knobWrites, (std::vector<std::uint32_t>{kAmpDcy, kAmpDcy}));
    EXPECT_EQ(host.touches, (std::vector<std::pair<std::uint32_t, bool>>{{kAmpDcy, true}}))
        << "the drag is one touch gesture for the host's automation";
    // Repeats the editor's arithmetic from 0.5 to about 0.6, narrowing to float after each step;
    // adding 0.1 at once could round differently and fail the exact comparison.
    const float expected = static_cast<float>(static_cast<float>(0.5 + 0.05f) + 0.05f);
    EXPECT_EQ(host.dsp().control(kAmpDcy), expected);
    host.renderBlock();
    // While the button is down the frame is drawn with knob 2 active; after the release no knob
    // is.
    EXPECT_TRUE(framesEqual(shown(), expectedFrame(host.stateNow(2))));
    pointer.release();
    EXPECT_EQ(host.touches.back(), std::make_pair(std::uint32_t{kAmpDcy}, false));
    host.renderBlock();
    EXPECT_TRUE(framesEqual(shown(), expectedFrame(host.stateNow())));
}

TEST(Lv2EditorInstances, TwoEditorsPlayTheirOwnInstances) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    HostFrame leftFrame(0);
    HostFrame rightFrame(500);
    UiHost left(&leftFrame);
    UiHost right(&rightFrame);
    ASSERT_NE(left.handle(), nullptr);
    ASSERT_NE(right.handle(), nullptr);
    Display *x = VirtualDisplay::instance()->connection();
    // Sent directly instead of through Pointer, which idles a single host: both editors must get
    // the chance to take the press. The right frame starts at 500, so this is x = 60 in its
    // editor.
    XTestFakeMotionEvent(x, DefaultScreen(x), 500 + 60, 100, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    // Waits until the server has handled the input, so that it is there when the editors idle.
    XSync(x, False);
    left.idle();
    right.idle();
    left.renderBlock();
    right.renderBlock();
    EXPECT_EQ(left.padMessages, 0);
    // Only the right instance follows the press, to (60 - 12) / 274, about 0.175.
    EXPECT_EQ(right.dsp().outputControl(lv2::kLoudnessTargetPort), static_cast<float>((60 - 12) / 274.0));
    // The button's state belongs to the server, which the tests share, so it must not stay
    // pressed.
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XSync(x, False);
    // Both editors idle once more to draw the values from the last block before their pixels are
    // read.
    right.idle();
    left.idle();
    EXPECT_TRUE(framesEqual(leftFrame.readEditor(), expectedFrame(left.stateNow())));
    EXPECT_TRUE(framesEqual(rightFrame.readEditor(), expectedFrame(right.stateNow())));
}

// For a host that cannot embed: the editor opens in a window of its own when shown.
TEST(Lv2EditorInstances, ShowsInAWindowOfItsOwnWithoutAParent) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    UiHost host(nullptr);
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(host.widget(), nullptr);
    Display *x = VirtualDisplay::instance()->connection();
    auto namedWindows = [x] {
        int named = 0;
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned count = 0;
        // Lists the root's direct children, whether mapped or not, so the final count of zero
        // means that hide left no window of that name even unmapped.
        XQueryTree(x, DefaultRootWindow(x), &root, &parent, &list, &count);
        for (unsigned i = 0; i < count; ++i) {
            char *name = nullptr;
            if (XFetchName(x, list[i], &name) && name != nullptr) {
                named += std::strcmp(name, "Quorvane") == 0;
                XFree(name);
            }
        }
        if (list) XFree(list);
        return named;
    };
    EXPECT_EQ(host.showInterface().show(host.handle()), 0);
    EXPECT_EQ(namedWindows(), 1);
    // A nonzero result would tell the host that the editor had been closed.
    EXPECT_EQ(host.idle(), 0);
    EXPECT_EQ(host.showInterface().hide(host.handle()), 0);
    EXPECT_EQ(namedWindows(), 0);
}

// The server drops both connections of an editor shown in its own window while it runs: the
// window's and the editor's. The host lives on, the editor goes inert, and hiding it and letting
// it go work as ever.
TEST(Lv2EditorInstances, InItsOwnWindowSurvivesADroppedConnection) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    const std::string display = VirtualDisplay::instance()->name();
    const CuttingDisplay cutting(std::stoi(display.substr(1)));
    ASSERT_TRUE(cutting.started());
    inAHostProcess([&] {
        setenv("DISPLAY", cutting.name().c_str(), 1);
        UiHost host(nullptr);
        if (host.handle() == nullptr) _exit(3);
        if (host.showInterface().show(host.handle()) != 0) _exit(4);
        host.idle();
        cutting.cut();
        for (int block = 0; block < 3; ++block) {
            host.renderBlock();
            host.idle();
        }
        if (host.showInterface().hide(host.handle()) != 0) _exit(5);
    });
}

TEST(Lv2EditorInstances, WithoutADisplayInstantiateRefusesAndLeaksNothing) {
    ASSERT_NE(VirtualDisplay::instance(), nullptr);
    // Copied, because unsetenv may invalidate the pointer getenv returned. The shared display is
    // requested before the variable goes away.
    const std::string display = getenv("DISPLAY");
    unsetenv("DISPLAY");
    HostFrame frame;  // the test's own connection stays; the editor has no display to find
    TestUridMap map;
    const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void *>(frame.id())};
    const LV2_Feature *const embedded[] = {map.features()[0], &parent, nullptr};
    // Both ways of opening are tried, embedded in a parent and in a window of its own, and each
    // has to refuse.
    const LV2_Feature *const *const featureSets[] = {embedded, map.features()};
    auto write = [](LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void *) {};
    auto attempt = [&] {
        const LV2UI_Descriptor &ui = uiDescriptor();
        for (const LV2_Feature *const *features : featureSets) {
            LV2UI_Widget widget = nullptr;
            EXPECT_EQ(ui.instantiate(&ui, std::string(lv2::kPluginUri).c_str(), bundleDirectory().c_str(), write,
                                     nullptr, &widget, features),
                      nullptr);
        }
    };
    // The first attempts fill caches that last for the process (Xlib's, the allocator's per-thread
    // free lists); a leak of even a few dozen bytes an attempt would pass the bound below.
    for (int i = 0; i < 20; ++i) attempt();
    const std::size_t before = mallinfo2().uordblks;
    // This makes 400 calls, so an average growth of about 41 bytes a call is enough to reach the
    // 16 KiB bound.
    for (int i = 0; i < 200; ++i) attempt();
    const std::size_t after = mallinfo2().uordblks;
    // The checks inside the attempts do not return early, so this line is reached and later tests
    // find their display again.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_LT(after, before + 16 * 1024) << "each refused instantiate must give back what it took";
}

}  // namespace
}  // namespace quorvane::testing
