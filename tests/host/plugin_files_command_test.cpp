// quorvane-host given files that are not what they should be: an OUT that is one of its inputs,
// bundles holding FIFOs, truncated modules, damaged LV2 bundles, arguments in the wrong order.
// Each is refused in one line, before anything is written, and nothing given is changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "hosting/vst2/plugin_module.h"
#include "tests/host/host_process.h"
#include "tests/host/midi_fixture.h"
#include "tests/host/test_modules.h"

namespace quorvane::host::testing {
namespace {

namespace fs = std::filesystem;

std::string goodMidi(const TemporaryDirectory &directory, const std::string &name = "in.mid") {
    const std::string path = directory.file(name);
    writeMidiFile(path, 480, {{{0, tempoEvent(500000)}, {240, {0x90, 69, 100}}, {720, {0x80, 69, 0}}}}, 960);
    return path;
}

int lines(const std::string &text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// One line on stderr, beginning with `expected` after the program's name, and an error exit.
void expectRefusal(const CommandResult &result, const std::string &expected) {
    EXPECT_EQ(result.exitCode, 1) << result.standardError;
    EXPECT_EQ(result.standardError.rfind("quorvane-host: " + expected, 0), 0u) << result.standardError;
    EXPECT_EQ(lines(result.standardError), 1) << result.standardError;
}

TEST(PluginFiles, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    TemporaryDirectory directory;
    const std::string midi = goodMidi(directory);
    const std::string midiBytes = readBytes(midi);
    // MIDI read from a name that could be an output's.
    const std::string midiAsWav = goodMidi(directory, "phrase.wav");
    const std::string plugin = directory.file("plugin.so");
    fs::copy_file(moduleNextToExecutable(kQuorvane), plugin);
    const std::string pluginBytes = readBytes(plugin);
    const std::string bundle = directory.file("Copy.vst3");
    fs::copy(QUORVANE_VST3_BUNDLE, bundle, fs::copy_options::recursive);
    const std::string bundleBinary = bundle + "/Contents/x86_64-linux/Copy.so";
    fs::rename(bundle + "/Contents/x86_64-linux/Quorvane.so", bundleBinary);
    const std::string bundleBytes = readBytes(bundleBinary);

    fs::create_hard_link(midi, directory.file("hard.wav"));
    fs::create_symlink(midi, directory.file("soft.wav"));
    fs::create_hard_link(plugin, directory.file("plugin-hard.wav"));
    fs::create_symlink("plugin.so", directory.file("plugin-soft.wav"));
    fs::create_symlink(bundleBinary, directory.file("binary.wav"));
    struct Case {
        std::string plugin;
        std::string midi;
        std::string out;
        std::string message;
    };
    const Case cases[] = {
        {plugin, midiAsWav, midiAsWav, "the MIDI file " + midiAsWav},
        {plugin, midi, directory.file("hard.wav"), "the MIDI file " + midi},
        {plugin, midi, directory.file("soft.wav"), "the MIDI file " + midi},
        {plugin, midi, directory.file("plugin-hard.wav"), "the plug-in " + plugin},
        {plugin, midi, directory.file("plugin-soft.wav"), "the plug-in " + plugin},
        {bundle, midi, directory.file("binary.wav"), bundleBinary + " of the plug-in " + bundle},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.out);
        expectRefusal(runHost({test.plugin, test.midi, test.out}),
                      "cannot write " + test.out + ": it is " + test.message);
    }
    EXPECT_EQ(readBytes(midi), midiBytes);
    EXPECT_EQ(readBytes(midiAsWav), midiBytes);
    EXPECT_EQ(readBytes(plugin), pluginBytes);
    EXPECT_EQ(readBytes(bundleBinary), bundleBytes);
    EXPECT_TRUE(fs::is_symlink(directory.file("soft.wav")));
    // Nothing was begun beside them.
    for (const std::string &entry : directory.entries()) EXPECT_FALSE(entry.starts_with(".quorvane-")) << entry;
}

TEST(PluginFiles, HelpNamesEveryFormatAndWhatPicksAPluginOfSeveral) {
    const CommandResult result = runHost({"--help"});
    ASSERT_EQ(result.exitCode, 0);
    const std::string &help = result.standardOutput;
    const std::string opening = help.substr(0, help.find("\n\n", help.find("\n\n") + 2));
    for (const char *format : {"VST 2", "CLAP", "VST 3", "LV2", "LV2 bundle directory", "LV2 plug-in's URI"})
        EXPECT_NE(opening.find(format), std::string::npos) << format << " in: " << opening;
    EXPECT_NE(help.find("bundle a plug-in's URI; an LV2 plug-in given as PLUGIN by its URI\n"), std::string::npos);
    EXPECT_NE(help.find("validate [--check NAME[,NAME]] [--timeout SECONDS] [--seed N] [--strict]\n"
                        "                       [--plugin-id ID] PLUGIN"),
              std::string::npos)
        << help;
}

// validate's --plugin-id picks the plug-in as the render's does: a CLAP id, an LV2 URI in a bundle.
TEST(PluginFiles, ValidateChecksThePluginItsIdNames) {
    struct Case {
        std::string plugin;
        std::string check;
        std::string id;
        int exitCode;
        std::string report;
    };
    const Case cases[] = {
        {QUORVANE_CLAP_MODULE, "descriptor", "org.quorvane.instrument", 0, "PASS descriptor"},
        {QUORVANE_CLAP_MODULE, "descriptor", "org.quorvane.other", 1,
         "FAIL descriptor (0 ms): the factory lists no plug-in with id org.quorvane.other"},
        {QUORVANE_LV2_BUNDLE, "events", "urn:quorvane:lv2:instrument", 0, "PASS events"},
        {QUORVANE_LV2_BUNDLE, "events", "urn:quorvane:lv2:other", 1,
         "FAIL events (0 ms): no LV2 plug-in urn:quorvane:lv2:other in the bundle " QUORVANE_LV2_BUNDLE},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.id);
        const CommandResult result = runHost({"validate", "--check", test.check, "--plugin-id", test.id, test.plugin});
        EXPECT_EQ(result.exitCode, test.exitCode) << result.standardOutput << result.standardError;
        // The time a check took varies.
        const std::string report = std::regex_replace(result.standardOutput, std::regex("\\([0-9]+ ms\\)"), "(0 ms)");
        EXPECT_NE(report.find(test.report), std::string::npos) << result.standardOutput;
    }
}

}  // namespace
}  // namespace quorvane::host::testing
