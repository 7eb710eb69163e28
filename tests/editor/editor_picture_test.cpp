// The Windows DLL's editor in the shared scene equals, pixel for pixel, the picture the Linux
// build's quorvane-host --editor-png took of its own editor on an X display in the same scene.
// The scene is reached as quorvane-host reaches it: the same settings, then the same blocks with
// each note at its frame, then the editor opened and idled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files/midi_sequence.h"
#include "hosting/vst2/vst2_events.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/editor_scene.h"
#include "tests/support/host_path.h"

namespace quorvane::testing {
namespace {

namespace scene = editor_scene;

Frame sceneOnThisBuild() {
    EditorHarness editor;
    editor.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(scene::kSampleRate));
    editor.dispatch(vst2::effSetBlockSize, 0, scene::kBlockSize);
    for (const scene::Setting &setting : scene::kSettings) editor.setParameter(setting.index, setting.value);
    editor.dispatch(vst2::effMainsChanged, 0, 1);

    const double rate = scene::kSampleRate;
    const std::int64_t total =
        host::frameAt(scene::kEndPulses / scene::kPulsesPerSecond, rate) + host::frameAt(scene::kTailSeconds, rate);
    std::vector<float> left(scene::kBlockSize), right(scene::kBlockSize);
    float *outputs[2] = {left.data(), right.data()};
    hosting::vst2::Vst2EventList events;
    for (std::int64_t start = 0; start < total; start += scene::kBlockSize) {
        const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(scene::kBlockSize, total - start));
        events.clear();
        for (const scene::Note &note : scene::kNotes) {
            const std::int64_t frame = host::frameAt(note.pulses / scene::kPulsesPerSecond, rate);
            if (frame >= start && frame < start + frames) {
                events.addMidi(static_cast<std::int32_t>(frame - start), note.bytes, 3);
            }
        }
        if (!events.empty()) editor.dispatch(vst2::effProcessEvents, 0, 0, events.events());
        editor.record()->processReplacing(editor.record(), nullptr, outputs, frames);
    }
    editor.dispatch(vst2::effMainsChanged, 0, 0);
    editor.open();
    editor.idle();
    Frame frame = editor.readWindow();
    editor.close();
    return frame;
}

TEST(EditorPicture, EqualsTheLinuxBuildsPictureOfTheSameScene) {
    const Frame ours = sceneOnThisBuild();
    const char *reference = std::getenv("QUORVANE_REFERENCE_EDITOR");
    if (reference == nullptr || *reference == '\0') {
        GTEST_SKIP() << "set QUORVANE_REFERENCE_EDITOR to the Linux build's " << scene::kLinuxPictureDump;
    }
    std::ifstream in(hostPath(reference), std::ios::binary);
    if (!in.good()) GTEST_SKIP() << "the Linux build left no picture at " << reference;
    std::uint32_t size[2] = {};
    in.read(reinterpret_cast<char *>(size), sizeof size);
    Frame theirs;
    theirs.width = static_cast<int>(size[0]);
    theirs.height = static_cast<int>(size[1]);
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);
    theirs.pixels.resize(ours.pixels.size());
    in.read(reinterpret_cast<char *>(theirs.pixels.data()),
            static_cast<std::streamsize>(theirs.pixels.size() * sizeof(std::uint32_t)));
    ASSERT_TRUE(in.good()) << "the Linux picture is cut short";
    EXPECT_TRUE(framesEqual(ours, theirs));
}

}  // namespace
}  // namespace quorvane::testing
