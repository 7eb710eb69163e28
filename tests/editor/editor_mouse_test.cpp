// Playing the editor with the mouse: the pad's targets and hold, the knobs' steps and automation.
#include <gtest/gtest.h>

#include <vector>

#include "core/parameter_table.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/expected_frame.h"
#include "tests/support/pad_expectations.h"

namespace quorvane::testing {
namespace {

// One press and whether the pad should take it; the printed form puts the coordinates into a
// failure's test name details.
struct PadPress {
    int x, y;
    bool inside;
    friend void PrintTo(const PadPress &press, std::ostream *out) { *out << "(" << press.x << ", " << press.y << ")"; }
};

class PadPresses : public ::testing::TestWithParam<PadPress> {};

// A press outside the face must leave both targets at their fresh 0.5 and must not start a hold.
// The release ends the hold in either case.
TEST_P(PadPresses, SetBothTargetsAndHoldOnlyInsideThePadFace) {
    EditorHarness editor;
    editor.open();
    const PadPress press = GetParam();
    editor.press(press.x, press.y);
    EXPECT_EQ(editor.parameter(kAmpTarg), press.inside ? padLoudness(press.x) : 0.5f);
    EXPECT_EQ(editor.parameter(kFrqTarg), press.inside ? padPitch(press.y) : 0.5f);
    EXPECT_EQ(padHolds(editor.record()), press.inside);
    EXPECT_TRUE(CallRecorder::instance().callsWith(vst2::audioMasterAutomate).empty()) << "the pad is not automation";
    editor.release(press.x, press.y);
    EXPECT_FALSE(padHolds(editor.record()));
}

// The two accepted corners, (13, 12) and (285, 310), are bracketed by refused points one pixel
// beyond each side: x 12 and 286, y 11 and 311. (149, 161) is the exact middle, and (200, 370)
// lies in the knob row, in a gap between knobs.
INSTANTIATE_TEST_SUITE_P(Edges, PadPresses,
                         ::testing::Values(PadPress{12, 100, false}, PadPress{286, 100, false},
                                           PadPress{100, 11, false}, PadPress{100, 311, false}, PadPress{13, 12, true},
                                           PadPress{285, 310, true}, PadPress{149, 161, true},
                                           PadPress{200, 370, false}));

TEST(PadDrag, FollowsThePointerOnlyWhileInsideThePad) {
    EditorHarness editor;
    editor.open();
    editor.press(100, 100);
    // A move outside the pad is ignored rather than clamped to its edge: the targets keep the
    // values of (100, 100) and the hold goes on.
    editor.move(-20, 500);  // captured: the move still arrives, from outside the window
    EXPECT_EQ(editor.parameter(kAmpTarg), padLoudness(100));
    EXPECT_EQ(editor.parameter(kFrqTarg), padPitch(100));
    EXPECT_TRUE(padHolds(editor.record()));
    // Coming back inside resumes the drag without a new press.
    editor.move(200, 250);
    EXPECT_EQ(editor.parameter(kAmpTarg), padLoudness(200));
    EXPECT_EQ(editor.parameter(kFrqTarg), padPitch(250));
    // The release counts wherever it lands; if it were ignored outside the pad, the note would
    // stay held and the capture taken.
    editor.release(-20, 500);
    EXPECT_FALSE(padHolds(editor.record()));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(PadDrag, MovesWithoutAPressChangeNothing) {
    EditorHarness editor;
    editor.open();
    // The harness sends this move with the left button flagged as down, so the test shows that a
    // drag begins with a press message and not with that flag.
    editor.move(100, 100);
    EXPECT_EQ(editor.parameter(kAmpTarg), 0.5f);
    EXPECT_EQ(editor.parameter(kFrqTarg), 0.5f);
}

TEST(Capture, IsTakenAtAPressAndGivenBackAtTheRelease) {
    EditorHarness editor;
    editor.open();
    editor.press(50, 50);
    // GetCapture answers for the calling thread, so the test has to run on the thread that owns
    // the editor's window.
    EXPECT_EQ(GetCapture(), editor.editorWindow());
    editor.release(50, 50);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A point in or near the knob row and the parameter that a drag begun there should change.
struct KnobZone {
    int x, y;
    int parameter;  // -1: no knob
    friend void PrintTo(const KnobZone &zone, std::ostream *out) { *out << "(" << zone.x << ", " << zone.y << ")"; }
};

class KnobZones : public ::testing::TestWithParam<KnobZone> {};

TEST_P(KnobZones, SelectTheKnobUnderThePointer) {
    EditorHarness editor;
    editor.open();
    const KnobZone zone = GetParam();
    editor.press(zone.x, zone.y);
    // One pixel upward is enough for a whole step, which makes the selected knob visible as a
    // changed parameter.
    editor.move(zone.x, zone.y - 1);
    for (const ParameterInfo &info : kParameters) {
        // With -1 no index matches, so every parameter must still be 0.5. The sum is formed in
        // double from a float step and then rounded to float, because the comparison is exact.
        const float expected = info.index == zone.parameter ? static_cast<float>(0.5 + 0.05f) : 0.5f;
        EXPECT_EQ(editor.parameter(info.index), expected) << info.name;
    }
    editor.release(zone.x, zone.y);
}

// Together the points fix the row at y 356 to 379 and show where the zones meet: 119 is still
// AmpRate and 120 already AmpOSht, while 190 to 205 and 236 belong to no knob.
INSTANTIATE_TEST_SUITE_P(Row, KnobZones,
                         ::testing::Values(KnobZone{101, 356, kAmpRate}, KnobZone{119, 370, kAmpRate},
                                           KnobZone{120, 370, kAmpOSht}, KnobZone{154, 370, kAmpOSht},
                                           KnobZone{155, 370, kAmpDcy}, KnobZone{189, 370, kAmpDcy},
                                           KnobZone{190, 370, -1}, KnobZone{205, 370, -1}, KnobZone{206, 370, kFrqRate},
                                           KnobZone{235, 370, kFrqRate}, KnobZone{236, 370, -1},
                                           KnobZone{237, 370, kFrqOSht}, KnobZone{269, 379, kFrqOSht},
                                           KnobZone{270, 370, -1}, KnobZone{150, 380, -1}, KnobZone{100, 370, -1},
                                           KnobZone{150, 355, -1}));

// Each move message is one step, whatever the distance; the host hears every step, the last
// ones at the limit included, already clamped.
TEST(KnobDrag, StepsTenTimesEachWayWithFramesAndAutomation) {
    EditorHarness editor;
    editor.open();
    FrameState state;
    // Knobs count from zero at the left, so this is AmpDcy, the one under x 170. It stays set for
    // every comparison, as each frame is read while the drag is under way.
    state.activeKnob = 2;
    const int knobX = 170, knobY = 368;

    struct Direction {
        int dy;
        int steps;
        float limit;
    };
    // Up from 0.5 reaches 1 at the tenth step, down from 1 reaches 0 at the twentieth.
    for (const Direction direction : {Direction{-3, 12, 1.0f}, Direction{+3, 22, 0.0f}}) {
        editor.press(knobX, knobY);
        // Clearing after the press leaves just this direction's moves to be counted below.
        CallRecorder::instance().reset();
        float expected = editor.parameter(kAmpDcy);
        int y = knobY;
        for (int step = 0; step < direction.steps; ++step) {
            y += direction.dy;
            // The expected value is carried from step to step with a rounding to float each time;
            // computing it as a multiple of 0.05 could differ in the last bits and fail the exact
            // comparison.
            editor.move(knobX, y);
            expected = limitTo(static_cast<float>(static_cast<double>(expected) + (direction.dy < 0 ? 0.05f : -0.05f)),
                               0.0f, 1.0f);
            ASSERT_EQ(editor.parameter(kAmpDcy), expected) << "step " << step;
            // The frame is composed at the idle, not at the move, so reading without it would show
            // the previous step.
            editor.idle();
            state.parameters[kAmpDcy] = expected;
            ASSERT_TRUE(framesEqual(editor.readWindow(), expectedFrame(state))) << "step " << step;
        }
        EXPECT_EQ(expected, direction.limit);
        const std::vector<HostCall> automation = CallRecorder::instance().callsWith(vst2::audioMasterAutomate);
        // Steps that no longer change the value are reported as well: 12 calls on the way up,
        // although the limit is reached at the tenth.
        ASSERT_EQ(automation.size(), static_cast<std::size_t>(direction.steps));
        EXPECT_EQ(automation.back().index, kAmpDcy);
        EXPECT_EQ(automation.back().opt, direction.limit);
        editor.release(knobX, y);
    }
}

TEST(KnobDrag, TheStepsFromOneHalfAreTheDesignedOnes) {
    EditorHarness editor;
    editor.open();
    editor.press(110, 370);
    // The products with 127 are cut, not rounded: 0.55 gives 69.85 and so 69, 0.95 gives 120.65
    // and so 120.
    const int frames[] = {69, 76, 82, 88, 95, 101, 107, 114, 120, 127};
    for (int step = 0; step < 10; ++step) {
        editor.move(110, 369 - step);
        EXPECT_EQ(static_cast<int>(static_cast<double>(editor.parameter(kAmpRate)) * 127), frames[step]) << step;
    }
    EXPECT_EQ(editor.parameter(kAmpRate), 1.0f);
    // The first of these jumps from y 360 to 400 and still counts as one step; twenty steps of
    // 0.05 cover the range from 1 down to 0.
    for (int step = 0; step < 20; ++step) editor.move(110, 400 + step);
    EXPECT_EQ(editor.parameter(kAmpRate), 0.0f);
}

TEST(KnobDrag, ALevelMoveRaisesTheValue) {
    EditorHarness editor;
    editor.open();
    editor.press(250, 370);
    // Only y decides the direction, and an unchanged y counts as upward. The pointer also leaves
    // the knob's zone here, yet the drag stays with FrqOSht.
    editor.move(200, 370);
    EXPECT_EQ(editor.parameter(kFrqOSht), static_cast<float>(0.5 + 0.05f));
}

TEST(KnobDrag, PassingOverThePadLeavesTheTargetsAlone) {
    EditorHarness editor;
    editor.open();
    editor.press(220, 370);
    editor.move(150, 150);
    EXPECT_EQ(editor.parameter(kAmpTarg), 0.5f);
    EXPECT_EQ(editor.parameter(kFrqTarg), 0.5f);
    // The changed knob proves that the move arrived, so the untouched targets are not merely the
    // result of a lost message.
    EXPECT_NE(editor.parameter(kFrqRate), 0.5f);
}

// VST 2 hosts hear a drag as its automation alone: no begin or end of an edit, nothing else.
TEST(KnobDrag, FromPressToReleaseTheHostHearsOnlyTheSteps) {
    EditorHarness editor;
    editor.open();
    // Drops whatever the host heard while the editor was being created and opened.
    CallRecorder::instance().reset();
    editor.press(220, 370);
    editor.move(220, 360);
    editor.move(220, 365);
    editor.release(220, 365);
    editor.idle();
    const std::vector<HostCall> calls = CallRecorder::instance().calls();
    // One call for each of the two moves; the press, the release and the idle add none.
    ASSERT_EQ(calls.size(), 2u);
    for (const HostCall &call : calls) {
        EXPECT_EQ(call.opcode, vst2::audioMasterAutomate);
        EXPECT_EQ(call.index, kFrqRate);
    }
}

TEST(KnobDrag, TheDraggedKnobShowsInTheHighlightUntilReleased) {
    EditorHarness editor;
    editor.open();
    // No move follows, so the highlight must come from the press alone and the knob keeps its
    // fresh value.
    editor.press(170, 368);
    editor.idle();
    FrameState state;
    state.activeKnob = 2;
    EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(state)));
    editor.release(500, -40);  // captured: released outside the window
    editor.idle();
    // A plain fresh frame is expected, since neither the press nor the release changed a
    // parameter.
    EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(FrameState{})));
}

}  // namespace
}  // namespace quorvane::testing
