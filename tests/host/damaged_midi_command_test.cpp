// quorvane-host given damaged MIDI files: each run renders or refuses in one line, and a refusal
// leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/midi_file.h"
#include "hosting/block_renderer.h"
#include "tests/host/host_process.h"
#include "tests/host/midi_mutations.h"
#include "tests/host/test_modules.h"

namespace quorvane::host::testing {
namespace {

TEST(Command, RendersOrRefusesEachDamagedMidiFileCleanly) {
    // From damaged copies of the demo phrase, the first hundred the reader takes and the first
    // hundred it refuses. A damaged delta time can stretch the phrase to days: those copies are
    // refused by the length limit, before anything is written, so they are kept too.
    // As given on the command line, and as the host reads them.
    const std::string maxSeconds = "60";
    const std::string tailSeconds = "0.25";
    enum class Outcome { kRendered, kTooLong, kUnreadable };
    struct Damaged {
        std::string bytes;
        Outcome outcome;
        std::string error;
    };
    std::vector<Damaged> files;
    int readable = 0;
    int unreadable = 0;
    int tooLong = 0;
    for (const std::string &copy : mutatedCopies(demoPhrase(), 5000, 7)) {
        MidiSequence sequence;
        std::string error;
        if (parseMidiFile(reinterpret_cast<const unsigned char *>(copy.data()), copy.size(), sequence, error)) {
            if (readable == 100) continue;
            ++readable;
            const bool fits = renderSeconds(sequence, std::stod(tailSeconds)) <= std::stod(maxSeconds);
            if (!fits) ++tooLong;
            files.push_back({copy, fits ? Outcome::kRendered : Outcome::kTooLong, ""});
        } else if (unreadable < 100) {
            ++unreadable;
            files.push_back({copy, Outcome::kUnreadable, error});
        }
    }
    ASSERT_EQ(readable, 100);
    ASSERT_EQ(unreadable, 100);
    // The mutations stretch some copies past the limit; if none did, that path went untried.
    ASSERT_GT(tooLong, 0);

    TemporaryDirectory inputs;
    const std::string quorvane = hosting::vst2::moduleNextToExecutable(kQuorvane);
    const std::string midi = inputs.file("damaged.mid");
    for (const Damaged &file : files) {
        writeBytes(midi, file.bytes);
        TemporaryDirectory output;
        const CommandResult result = runHost({quorvane, midi, output.file("out.wav"), "--rate", "8000", "--tail",
                                              tailSeconds, "--max-seconds", maxSeconds, "--quiet"});
        const std::string context = ::testing::PrintToString(file.bytes) + "\n" + result.standardError;
        switch (file.outcome) {
        case Outcome::kRendered:
            EXPECT_EQ(result.exitCode, 0) << context;
            EXPECT_EQ(result.standardError, "") << context;
            EXPECT_EQ(output.entries(), std::vector<std::string>{"out.wav"}) << context;
            break;
        case Outcome::kTooLong:
            EXPECT_EQ(result.exitCode, 1) << context;
            EXPECT_TRUE(result.standardError.starts_with("quorvane-host: the render would last ")) << context;
            EXPECT_TRUE(result.standardError.ends_with(", longer than --max-seconds allows (" + maxSeconds + " s)\n"))
                << context;
            EXPECT_EQ(output.entries(), std::vector<std::string>{}) << context;
            break;
        case Outcome::kUnreadable:
            EXPECT_EQ(result.exitCode, 1) << context;
            EXPECT_EQ(result.standardError, "quorvane-host: cannot read MIDI file " + midi + ": " + file.error + "\n")
                << context;
            EXPECT_EQ(output.entries(), std::vector<std::string>{}) << context;
            break;
        }
    }
}

}  // namespace
}  // namespace quorvane::host::testing
