// The scripted performance on the Windows DLL, against the frames the Linux module showed on its X
// display for the same performance (tests/editor/editor_script.h).
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/editor_layout.h"
#include "tests/editor/editor_script.h"
#include "tests/support/host_path.h"

namespace quorvane::testing {
namespace {

TEST(CrossPlatformScript, ShowsThePixelsTheLinuxEditorShowed) {
    const char *reference = std::getenv("QUORVANE_REFERENCE_SCRIPT");
    if (reference == nullptr || reference[0] == '\0')
        GTEST_SKIP() << "QUORVANE_REFERENCE_SCRIPT names no Linux recording (scripts/test-all.sh gives one)";
    // The recording carries no sizes, so the frames are cut by the editor's own dimensions; an
    // incomplete last frame is dropped.
    const std::vector<Frame> linux =
        script::readFrames(hostPath(reference), layout::kEditorWidth, layout::kEditorHeight);
    ASSERT_FALSE(linux.empty()) << "no frames in " << reference;

    EditorHarness editor;
    ASSERT_EQ(editor.open(), 1);
    // Press and Release steps carry no coordinates, so the last PointTo is remembered for them.
    // That is how the first release happens at -30, 200, outside the window.
    int x = 0, y = 0;
    std::size_t shown = 0;
    for (const script::Step &step : script::steps()) {
        switch (step.action) {
        case script::Action::PointTo:
            x = step.x, y = step.y;
            editor.move(x, y);
            break;
        case script::Action::Press:
            editor.press(x, y);
            break;
        case script::Action::Release:
            editor.release(x, y);
            break;
        case script::Action::Render:
            // For a Render step x is a number of samples, not a coordinate.
            render(editor.record(), step.x);
            break;
        case script::Action::Show:
            editor.idle();
            // Stops the test before linux[shown] could read past the end.
            ASSERT_LT(shown, linux.size()) << "the Linux recording has fewer frames than the script";
            EXPECT_TRUE(framesEqual(editor.readWindow(), linux[shown])) << "frame " << shown;
            ++shown;
            break;
        }
    }
    // Catches a recording with frames left over; the script has four Show steps, so exactly four
    // are needed.
    EXPECT_EQ(shown, linux.size());
    editor.close();
}

}  // namespace
}  // namespace quorvane::testing
