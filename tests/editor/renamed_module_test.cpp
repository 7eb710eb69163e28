// Users rename plug-in files to sort their folders; the editor must still find its artwork.
#include <gtest/gtest.h>

#include <filesystem>

#include "hosting/vst2/vst2_module.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/expected_frame.h"

namespace quorvane::testing {
namespace {

// Run in a process of its own (see CMakeLists.txt): with Quorvane.dll already loaded, a lookup by
// file name would find that module's artwork and hide the fault.
TEST(RenamedModule, StillShowsItsArtwork) {
    if (GetModuleHandleA("Quorvane.dll") != nullptr) GTEST_SKIP() << "Quorvane.dll is already loaded in this process";
    const std::filesystem::path original = hosting::vst2::moduleNextToExecutable("Quorvane");
    const std::filesystem::path renamed = original.parent_path() / "Renamed Synth (2).dll";
    std::filesystem::remove(renamed);
    std::filesystem::copy_file(original, renamed);
    {
        EditorHarness editor(renamed.string());
        ASSERT_NE(editor.record(), nullptr);
        EXPECT_EQ(editor.open(), 1);
        EXPECT_TRUE(framesEqual(editor.readWindow(), expectedFrame(FrameState{})));
    }
    // Both copies are loaded at once, each with its own window class and artwork.
    EditorHarness originalEditor;
    EXPECT_EQ(originalEditor.open(), 1);
    EXPECT_TRUE(framesEqual(originalEditor.readWindow(), expectedFrame(FrameState{})));
}

}  // namespace
}  // namespace quorvane::testing
