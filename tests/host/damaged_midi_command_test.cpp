// quorvane-host given damaged MIDI files: each run renders or refuses in one line, and a refusal
// leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/midi_file.h"
#include "tests/host/host_process.h"
#include "tests/host/midi_mutations.h"
#include "tests/host/test_modules.h"

namespace quorvane::host::testing {
namespace {

TEST(Command, RendersOrRefusesEachDamagedMidiFileCleanly) {
    // From damaged copies of the demo phrase, the first hundred the reader takes and the first
    // hundred it refuses. A damaged delta time can stretch the phrase to days; bounding a render
    // is the render side's business, and such files are left to the reader's own tests here.
    struct Damaged {
        std::string bytes;
        std::string error;
    };
    std::vector<Damaged> readable;
    std::vector<Damaged> unreadable;
    for (const std::string &copy : mutatedCopies(demoPhrase(), 5000, 7)) {
        MidiSequence sequence;
        std::string error;
        if (parseMidiFile(reinterpret_cast<const unsigned char *>(copy.data()), copy.size(), sequence, error)) {
            if (readable.size() < 100 && sequence.lengthSeconds <= 60.0) readable.push_back({copy, ""});
        } else if (unreadable.size() < 100) {
            unreadable.push_back({copy, error});
        }
    }
    ASSERT_EQ(readable.size(), 100u);
    ASSERT_EQ(unreadable.size(), 100u);

    TemporaryDirectory inputs;
    const std::string quorvane = moduleNextToExecutable(kQuorvane);
    const std::string midi = inputs.file("damaged.mid");
    for (const std::vector<Damaged> *files : {&readable, &unreadable}) {
        for (const Damaged &file : *files) {
            writeBytes(midi, file.bytes);
            TemporaryDirectory output;
            const CommandResult result =
                runHost({quorvane, midi, output.file("out.wav"), "--rate", "8000", "--tail", "0.25", "--quiet"});
            const std::string context = ::testing::PrintToString(file.bytes) + "\n" + result.standardError;
            if (file.error.empty()) {
                EXPECT_EQ(result.exitCode, 0) << context;
                EXPECT_EQ(result.standardError, "") << context;
                EXPECT_EQ(output.entries(), std::vector<std::string>{"out.wav"}) << context;
            } else {
                EXPECT_EQ(result.exitCode, 1) << context;
                EXPECT_EQ(result.standardError,
                          "quorvane-host: cannot read MIDI file " + midi + ": " + file.error + "\n")
                    << context;
                EXPECT_EQ(output.entries(), std::vector<std::string>{}) << context;
            }
        }
    }
}

}  // namespace
}  // namespace quorvane::host::testing
