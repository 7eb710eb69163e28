// quorvane-host given files that are not what they should be: an OUT that is one of its inputs,
// bundles holding FIFOs, truncated modules, damaged LV2 bundles, arguments in the wrong order.
// Each is refused in one line, before anything is written, and nothing given is changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

}  // namespace
}  // namespace quorvane::host::testing
