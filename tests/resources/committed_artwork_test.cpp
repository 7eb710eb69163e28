// The committed bitmaps are the generator's output, and the module carries exactly them: the
// resource script and the embedded data name the same files under the same ids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "resources/artwork_layout.h"
#include "resources/embedded_bitmaps.h"
#include "tests/resources/artwork_reader.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;
using resources::ArtworkFile;
using resources::kArtworkFiles;

// The source tree's folder: the tests read the committed files from its artwork subfolder and
// expect the resource scripts to name that same subfolder.
const fs::path kResourcesDir = fs::path(QUORVANE_SOURCE_DIR) / "resources";

// A folder of the test's own, removed by the destructor, so it also goes when a failed ASSERT
// leaves the test early.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        // Two random numbers make it unlikely that two runs share a folder. That matters because
        // the test compares the folder's whole listing, where another run's files would count as
        // extra.
        path_ = fs::temp_directory_path() / ("quorvane-artwork-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code reports a failed removal there instead of throwing, and
        // an exception leaving a destructor would end the process.
        fs::remove_all(path_, ignored);
    }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be read comes back empty, the same as an empty file. Callers must rule that
// out themselves, or two missing files would compare as equal.
std::vector<unsigned char> bytesOf(const fs::path &path) {
    return readFileBytes(path.string()).value_or(std::vector<unsigned char>{});
}

TEST(CommittedArtwork, GeneratorRepaintsTheCommittedFilesByteForByte) {
    ScratchFolder scratch;
    const std::string command =
        std::string("\"") + QUORVANE_ARTWORK_GENERATOR + "\" \"" + scratch.path().string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::set<std::string> written;
    for (const auto &entry : fs::directory_iterator(scratch.path())) written.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const ArtworkFile &file : kArtworkFiles) expected.insert(file.fileName);
    // Comparing whole sets catches both a file the generator no longer writes and one the artwork
    // table does not know.
    EXPECT_EQ(written, expected);

    for (const ArtworkFile &file : kArtworkFiles) {
        const auto generated = bytesOf(scratch.path() / file.fileName);
        const auto committed = bytesOf(kResourcesDir / "artwork" / file.fileName);
        ASSERT_FALSE(committed.empty()) << "resources/artwork/" << file.fileName << " is missing";
        // Comparing inside EXPECT_TRUE keeps the bytes themselves out of the failure message.
        EXPECT_TRUE(generated == committed)
            << "resources/artwork/" << file.fileName << " differs from the generator's; build regenerate-artwork";
    }
}

TEST(CommittedArtwork, ModuleEmbedsEachFileWithoutItsFileHeader) {
    for (const ArtworkFile &file : kArtworkFiles) {
        SCOPED_TRACE(file.fileName);
        const auto committed = bytesOf(kResourcesDir / "artwork" / file.fileName);
        std::string error;
        // Decoding first proves that the file is a whole bitmap, so the 14 bytes skipped below are
        // there to skip.
        ASSERT_TRUE(decodeBmpFile(committed, PixelForm::Colour, &error)) << error;
        const resources::EmbeddedBitmap *embedded = resources::findEmbeddedBitmap(file.id);
        ASSERT_NE(embedded, nullptr);
        // A BITMAPFILEHEADER is 14 bytes long; what the module carries starts right after it, at
        // the BITMAPINFOHEADER.
        const std::vector<unsigned char> dib(committed.begin() + 14, committed.end());
        EXPECT_TRUE(std::vector<unsigned char>(embedded->dib, embedded->dib + embedded->size) == dib);
    }
}

// The Windows build compiles the resource scripts made from the artwork table; they are made on
// every machine, so reading them here catches a fault of that step anywhere. The VST 2 DLL's
// script lists the seven 1x bitmaps, the CLAP and VST 3 DLLs' every bitmap, 2x too.
void expectScriptLists(const char *path, bool withDoubleSize) {
    SCOPED_TRACE(path);
    std::ifstream script(path);
    // In a helper, ASSERT returns from the helper only, so a script that cannot be opened does not
    // keep the other from being checked.
    ASSERT_TRUE(script);
    // The groups are the id, the folder and the file name, split at the last slash. The pattern
    // itself contains a parenthesis followed by a quote, which would end a plain raw string, hence
    // the `re` delimiter.
    const std::regex bitmapLine(R"re(^\s*(\d+)\s+BITMAP\s+"(.*)/([^"/]+)"\s*$)re");
    const std::regex languageLine(R"(^\s*LANGUAGE\s+(\d+)\s*,\s*(\d+)\s*$)");
    std::set<std::pair<int, std::string>> listed;
    std::string language;
    int statements = 0;
    for (std::string line; std::getline(script, line);) {
        if (line.empty() || line.starts_with("//")) continue;
        std::smatch match;
        if (std::regex_match(line, match, bitmapLine)) {
            // LANGUAGE applies to the statements after it, so each bitmap is checked against the
            // last one read. Before the first, `language` is empty and the check fails.
            EXPECT_EQ(language, "9,2") << "bitmap " << match[1] << " before LANGUAGE 9, 2";
            // Asks whether both paths lead to the same folder, so a different spelling of the path
            // does no harm.
            EXPECT_TRUE(fs::equivalent(fs::path(match[2].str()), kResourcesDir / "artwork")) << match[2];
            listed.emplace(std::stoi(match[1]), match[3]);
        } else if (std::regex_match(line, match, languageLine)) {
            language = match[1].str() + "," + match[2].str();
        } else {
            ADD_FAILURE() << "unexpected line in the resource script: " << line;
        }
        // Counts each line that is neither empty nor a comment, whichever branch it took.
        ++statements;
    }
    std::set<std::pair<int, std::string>> expected;
    for (const ArtworkFile &file : kArtworkFiles)
        if (withDoubleSize || file.id < resources::kDoubleSizeIdOffset) expected.emplace(file.id, file.fileName);
    EXPECT_EQ(listed, expected);
    // One LANGUAGE line plus 14 or 7 bitmaps. The set above would hide a bitmap listed twice; this
    // count does not.
    EXPECT_EQ(statements, withDoubleSize ? 15 : 8);
}

TEST(CommittedArtwork, ResourceScriptsListTheCommittedBitmapsInBritishEnglish) {
    expectScriptLists(QUORVANE_RESOURCE_SCRIPT, false);
    expectScriptLists(QUORVANE_SCALED_RESOURCE_SCRIPT, true);
}

}  // namespace
}  // namespace quorvane::testing
