// The editor's frames as the host's window shows them.
#include <gtest/gtest.h>

#include <cmath>

#include "core/parameter_table.h"
#include "interfaces/vst2_editor_scale.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/expected_frame.h"

namespace quorvane::testing {
namespace {

TEST(EditorFrame, ReportsItsRectangleBeforeItOpens) {
    EditorHarness editor;
    vst2::ERect *rect = nullptr;
    EXPECT_EQ(editor.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1) << "hosts take 0 for no editor size";
    EXPECT_EQ(editor.dispatch(vst2::effEditGetRect, 0, 0, nullptr), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 394);
    EXPECT_EQ(rect->right, 297);
    EXPECT_EQ(editor.editorWindow(), nullptr);
}

// VST 2 hosts have no way to ask for a scale; the standalone program asks with a request of our
// own, which the Windows DLL, carrying no 2x artwork, answers with 1x.
TEST(EditorFrame, TheStandalonesRequestGivesTheEditorAt2x) {
    EditorHarness editor;
    vst2::ERect *rect = nullptr;
#if defined(_WIN32)
    constexpr int kScale = 1;
#else
    constexpr int kScale = 2;
#endif
    EXPECT_EQ(editor.dispatch(vst2::effVendorSpecific, kVst2EditorScaleRequest, 0, nullptr, 2.0f), kScale);
    ASSERT_EQ(editor.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 297 * kScale);
    EXPECT_EQ(rect->bottom, 394 * kScale);
    ASSERT_EQ(editor.open(), 1);
    EXPECT_TRUE(framesEqual(editor.readWindow(297 * kScale, 394 * kScale), expectedFrame(FrameState{}, kScale)));
    editor.close();
    EXPECT_EQ(editor.dispatch(vst2::effVendorSpecific, kVst2EditorScaleRequest, 0, nullptr, 1.0f), 1);
    ASSERT_EQ(editor.dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 297);
}

TEST(EditorFrame, OpensWithACompleteFrameOfTheFreshInstrument) {
    EditorHarness editor;
    EXPECT_EQ(editor.open(), 1);
    ASSERT_NE(editor.editorWindow(), nullptr);
    const FrameState fresh;
    const MarkerPlaces places = markerPlaces(fresh);
    EXPECT_EQ(places.targetLeft, 145);
    EXPECT_EQ(places.targetTop, 157);
    EXPECT_EQ(places.positionLeft, 10);
    EXPECT_EQ(places.positionTop, 309);
    EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(fresh)));
}

// Knob frames at the ends of the range, and just below the top (frame 126, not 127).
TEST(EditorFrame, KnobsShowTheFrameOfTheirValue) {
    for (float value : {0.0f, std::nextafter(1.0f, 0.0f), 1.0f, 0.25f}) {
        EditorHarness editor;
        editor.open();
        FrameState state;
        for (ParameterIndex knob : {kFrqOSht, kFrqRate, kAmpDcy, kAmpOSht, kAmpRate}) {
            editor.setParameter(knob, value);
            state.parameters[knob] = value;
        }
        editor.idle();
        EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(state))) << "knob value " << value;
    }
}

// Note 127 puts the pitch target below the pad, between the pad and the knob row.
TEST(EditorFrame, TargetMarkerFollowsAPitchTargetBeyondThePad) {
    EditorHarness editor;
    editor.open();
    sendMidi(editor.record(), {{0x90, 127, 127}});
    render(editor.record(), 0);  // every block asks for a redraw, an empty one too
    editor.idle();
    FrameState state;
    state.parameters[kFrqTarg] = kHighestPitchTarget;
    state.parameters[kAmpTarg] = 1.0f;
    EXPECT_EQ(markerPlaces(state).targetTop, 338);
    EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(state)));
}

// An undamped glide from the bottom to the top of the range swings the position marker over the
// knob row, where it lies on top of the knobs, and out of the frame altogether.
TEST(EditorFrame, PositionMarkerFollowsTheGlideWhereverItGoes) {
    EditorHarness editor;
    if (!editor.positions()) GTEST_SKIP() << "the glide positions are not visible from outside the module";
    editor.open();
    FrameState state;
    for (ParameterIndex index : {kFrqRate, kFrqOSht, kAmpRate, kAmpOSht}) {
        editor.setParameter(index, 1.0f);
        state.parameters[index] = 1.0f;
    }
    sendMidi(editor.record(), {{0x90, 21, 127}});
    render(editor.record(), 44100);
    sendMidi(editor.record(), {{0x90, 127, 127}});
    state.parameters[kFrqTarg] = kHighestPitchTarget;
    bool overKnobs = false, outside = false;
    for (int block = 0; block < 120; ++block) {
        render(editor.record(), 97);
        editor.idle();
        const auto [ampPos, freqPos] = *editor.positions();
        state.ampPos = ampPos;
        state.freqPos = freqPos;
        state.parameters[kAmpTarg] = editor.parameter(kAmpTarg);
        const MarkerPlaces places = markerPlaces(state);
        overKnobs |= places.positionTop > 355 && places.positionTop < 377;
        outside |= places.positionTop >= 394;
        ASSERT_TRUE(framesEqual(editor.readWindow(), expectedFrame(state))) << "block " << block;
    }
    EXPECT_TRUE(overKnobs);
    EXPECT_TRUE(outside);
}

TEST(EditorFrame, ManyRequestsBetweenIdlesComposeOneFrame) {
    EditorHarness editor;
    editor.open();
    const Frame fresh = editor.readWindow();

    editor.whiten();
    editor.idle();
    EXPECT_FALSE(framesEqual(editor.readWindow(), fresh)) << "an idle without a request composes nothing";

    for (int request = 0; request < 3; ++request) editor.setParameter(kAmpDcy, 0.5f);
    editor.idle();
    EXPECT_TRUE(framesEqual(editor.readWindow(), fresh));
    editor.whiten();
    editor.idle();
    EXPECT_FALSE(framesEqual(editor.readWindow(), fresh)) << "the second idle found the request already served";
}

TEST(EditorFrame, OpensAgainAfterClosing) {
    EditorHarness editor;
    editor.open();
    editor.close();
    EXPECT_EQ(editor.editorWindow(), nullptr);
    editor.close();
    editor.setParameter(kFrqRate, 1.0f);
    editor.idle();  // a pending request with no window draws nothing
    EXPECT_EQ(editor.open(), 1);
    FrameState state;
    state.parameters[kFrqRate] = 1.0f;
    EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(state)));
}

TEST(EditorFrame, OpeningAnOpenEditorKeepsOneWindow) {
    EditorHarness editor;
    editor.open();
    editor.open();
    EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(FrameState{})));
    editor.close();
    EXPECT_EQ(editor.editorWindow(), nullptr);
}

}  // namespace
}  // namespace quorvane::testing
