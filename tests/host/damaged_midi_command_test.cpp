// quorvane-host given damaged MIDI files: each run renders or refuses in one line, and a refusal
// leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/midi_file.h"
#include "tests/host/host_process.h"
#include "tests/host/midi_mutations.h"
#include "tests/host/test_modules.h"

namespace quorvane::host::testing {
namespace {

TEST(Command, RendersOrRefusesEachDamagedMidiFileCleanly) {
    TemporaryDirectory inputs;
    const std::string quorvane = moduleNextToExecutable(kQuorvane);
    const std::string midi = inputs.file("damaged.mid");
    std::size_t rendered = 0;
    std::size_t refused = 0;
    for (const std::string &copy : mutatedCopies(demoPhrase(), 200, 7)) {
        // A damaged delta time can stretch the phrase to days; bounding a render is the render
        // side's business, and such files are left to the reader's own tests here.
        MidiSequence sequence;
        std::string error;
        const bool readable =
            parseMidiFile(reinterpret_cast<const unsigned char *>(copy.data()), copy.size(), sequence, error);
        if (readable && sequence.lengthSeconds > 60.0) continue;

        writeBytes(midi, copy);
        TemporaryDirectory output;
        const CommandResult result =
            runHost({quorvane, midi, output.file("out.wav"), "--rate", "8000", "--tail", "0.25", "--quiet"});
        const std::string context = ::testing::PrintToString(copy) + "\n" + result.standardError;
        if (result.exitCode == 0) {
            ++rendered;
            EXPECT_TRUE(readable) << context;
            EXPECT_EQ(result.standardError, "") << context;
            EXPECT_EQ(output.entries(), std::vector<std::string>{"out.wav"}) << context;
        } else {
            ++refused;
            EXPECT_FALSE(readable) << context;
            EXPECT_EQ(result.exitCode, 1) << context;
            EXPECT_EQ(result.standardError, "quorvane-host: cannot read MIDI file " + midi + ": " + error + "\n")
                << context;
            EXPECT_EQ(output.entries(), std::vector<std::string>{}) << context;
        }
    }
    EXPECT_GT(rendered, 5u);
    EXPECT_GT(refused, 20u);
}

}  // namespace
}  // namespace quorvane::host::testing
