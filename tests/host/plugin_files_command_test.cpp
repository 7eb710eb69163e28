// quorvane-host given files that are not what they should be: an OUT that is one of its inputs,
// bundles holding FIFOs, truncated modules, damaged LV2 bundles, arguments in the wrong order.
// Each is refused in one line, before anything is written, and nothing given is changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "hosting/vst2/vst2_module.h"
#include "tests/host/host_process.h"
#include "tests/host/midi_fixture.h"
#include "tests/host/test_modules.h"

namespace quorvane::host::testing {
namespace {

namespace fs = std::filesystem;

// Well formed, so that a refusal comes from what the test damaged. It sets 500000 microseconds a
// quarter note, presses note 69 at tick 240 with velocity 100 and releases it at tick 720. Calls
// with different names write equal bytes, which the first test relies on.
std::string goodMidi(const TemporaryDirectory &directory, const std::string &name = "in.mid") {
    const std::string path = directory.file(name);
    writeMidiFile(path, 480, {{{0, tempoEvent(500000)}, {240, {0x90, 69, 100}}, {720, {0x80, 69, 0}}}}, 960);
    return path;
}

// Counts newline characters, so "a\nb" gives 1. A message that does not end its line therefore
// fails the check in expectRefusal.
int lines(const std::string &text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// One line on stderr, beginning with `expected` after the program's name, and an error exit.
void expectRefusal(const CommandResult &result, const std::string &expected) {
    EXPECT_EQ(result.exitCode, 1) << result.standardError;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. Callers may stop `expected` where the rest of the message varies.
    EXPECT_EQ(result.standardError.rfind("quorvane-host: " + expected, 0), 0u) << result.standardError;
    EXPECT_EQ(lines(result.standardError), 1) << result.standardError;
}

// Each run names an output that is the same file as an input, by its own path, a hard link or a
// symbolic link. The refusal must name the input it would overwrite, not just the output.
TEST(PluginFiles, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    TemporaryDirectory directory;
    const std::string midi = goodMidi(directory);
    const std::string midiBytes = readBytes(midi);
    // MIDI read from a name that could be an output's.
    const std::string midiAsWav = goodMidi(directory, "phrase.wav");
    // A copy, so that a run which did write over its input would spoil this file and not the
    // build's own module.
    const std::string plugin = directory.file("plugin.so");
    fs::copy_file(hosting::vst2::moduleNextToExecutable(kQuorvane), plugin);
    const std::string pluginBytes = readBytes(plugin);
    const std::string bundle = directory.file("Copy.vst3");
    fs::copy(QUORVANE_VST3_BUNDLE, bundle, fs::copy_options::recursive);
    const std::string bundleBinary = bundle + "/Contents/x86_64-linux/Copy.so";
    // A VST 3 bundle's binary carries the bundle's own name, so under Copy.vst3 it must be Copy.so
    // before a host can find it.
    fs::rename(bundle + "/Contents/x86_64-linux/Quorvane.so", bundleBinary);
    const std::string bundleBytes = readBytes(bundleBinary);

    // A hard link has a path of its own and nothing to resolve, so comparing resolved paths would
    // miss it; the two names meet only in the file they share.
    fs::create_hard_link(midi, directory.file("hard.wav"));
    fs::create_symlink(midi, directory.file("soft.wav"));
    fs::create_hard_link(plugin, directory.file("plugin-hard.wav"));
    fs::create_symlink("plugin.so", directory.file("plugin-soft.wav"));
    // The path given as the plug-in is the bundle directory, but the file at risk is the binary
    // inside it, so the message has to name both.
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
    // Bytes alone would not show a link that had been replaced by a regular file, so the link
    // itself is checked too.
    EXPECT_TRUE(fs::is_symlink(directory.file("soft.wav")));
    // Nothing was begun beside them.
    for (const std::string &entry : directory.entries()) EXPECT_FALSE(entry.starts_with(".quorvane-")) << entry;
}

// A copy of one of this build's plug-ins in `directory`, to damage.
std::string copyOf(const TemporaryDirectory &directory, const std::string &plugin, const std::string &name) {
    const std::string copy = directory.file(name);
    fs::copy(plugin, copy, fs::copy_options::recursive);
    return copy;
}

// Clears the path first because mkfifo fails with EEXIST when something is there. remove_all
// accepts a file, a directory or a missing path alike. A failed ASSERT returns from this helper
// but not from the test that called it.
void replaceWithFifo(const std::string &path) {
    fs::remove_all(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

// lilv and the system's loader would wait forever for a writer to open each of these FIFOs.
TEST(PluginFiles, AFifoForAFileOfAPluginIsRefusedWithoutWaiting) {
    TemporaryDirectory directory;
    const std::string midi = goodMidi(directory);
    struct Case {
        std::string plugin;
        std::string fifo;  // within the plug-in
        std::string message;
    };
    const std::string lv2 = directory.file("Fifo.lv2");
    // The copied bundle still holds Quorvane.so; the FIFO is added beside it as Fifo.so, the name
    // that goes with Fifo.vst3.
    const std::string vst3 = directory.file("Fifo.vst3");
    const std::string clap = directory.file("Fifo.clap");
    const Case cases[] = {
        {lv2, "manifest.ttl", "cannot load the LV2 bundle " + lv2 + ": its manifest.ttl is a FIFO, not a regular file"},
        {lv2, "quorvane.ttl",
         "cannot load the LV2 plug-in " + lv2 + ": " + lv2 + "/quorvane.ttl: a FIFO, not a regular file"},
        {lv2, "quorvane_dsp.so",
         "cannot load the LV2 plug-in " + lv2 + ": " + lv2 + "/quorvane_dsp.so: a FIFO, not a regular file"},
        {vst3, "Contents/x86_64-linux/Fifo.so",
         "cannot load " + vst3 + "/Contents/x86_64-linux/Fifo.so: a FIFO, not a regular file"},
        {clap, "", "cannot load " + clap + ": a FIFO, not a regular file"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.plugin + "/" + test.fifo);
        // Three cases share the LV2 path, so each round starts from a fresh copy; otherwise the
        // FIFO put in place of manifest.ttl would still be there when quorvane.ttl is the one
        // under test.
        fs::remove_all(test.plugin);
        if (test.plugin == lv2) copyOf(directory, QUORVANE_LV2_BUNDLE, "Fifo.lv2");
        if (test.plugin == vst3) copyOf(directory, QUORVANE_VST3_BUNDLE, "Fifo.vst3");
        // The CLAP case copies nothing: its `fifo` is empty, so the FIFO takes the path of the
        // plug-in itself.
        replaceWithFifo(test.fifo.empty() ? test.plugin : test.plugin + "/" + test.fifo);
        expectRefusal(runHost({test.plugin, midi, directory.file("out.wav")}), test.message);
    }
    EXPECT_FALSE(fs::exists(directory.file("out.wav")));
}

// A module cut short, as an interrupted copy leaves it, in each format: the loader would map it
// whole and die of SIGBUS on the first page past the end.
TEST(PluginFiles, AModuleCutShortIsRefusedBeforeItIsLoaded) {
    TemporaryDirectory directory;
    const std::string midi = goodMidi(directory);
    struct Format {
        std::string plugin;  // a copy of one of this build's
        std::string binary;  // within it, or the plug-in itself
        std::string prefix;
    };
    const std::string lv2 = copyOf(directory, QUORVANE_LV2_BUNDLE, "Cut.lv2");
    const std::string vst3 = copyOf(directory, QUORVANE_VST3_BUNDLE, "Cut.vst3");
    fs::rename(vst3 + "/Contents/x86_64-linux/Quorvane.so", vst3 + "/Contents/x86_64-linux/Cut.so");
    const std::string clap = copyOf(directory, QUORVANE_CLAP_MODULE, "Cut.clap");
    const std::string vst2 = copyOf(directory, hosting::vst2::moduleNextToExecutable(kQuorvane), "Cut.so");
    // For VST 2 and CLAP the plug-in is the binary; for the two bundles the host is given the
    // directory while the file inside it is cut.
    const Format formats[] = {
        {vst2, vst2, "cannot load " + vst2 + ": "},
        {clap, clap, "cannot load " + clap + ": "},
        {vst3, vst3 + "/Contents/x86_64-linux/Cut.so", "cannot load " + vst3 + "/Contents/x86_64-linux/Cut.so: "},
        {lv2, lv2 + "/quorvane_dsp.so", "cannot load the LV2 plug-in " + lv2 + ": " + lv2 + "/quorvane_dsp.so: "},
    };
    for (const Format &format : formats) {
        // Read before the first cut, since the second one is longer: 100000 bytes could not be
        // taken from a file already reduced to 4096.
        const std::string whole = readBytes(format.binary);
        // Within the part the loader maps, in every one of them.
        for (const std::size_t length : {std::size_t{4096}, std::size_t{100000}}) {
            SCOPED_TRACE(format.binary + " cut at " + std::to_string(length));
            writeBytes(format.binary, whole.substr(0, length));
            const CommandResult result = runHost({format.plugin, midi, directory.file("out.wav")});
            expectRefusal(result, format.prefix + "the file is cut short: its segments reach byte ");
            // The newline closes the match, so with a cut at 4096 a longer number beginning with
            // those digits would not pass. The byte the segments reach depends on the build and is
            // left open.
            EXPECT_NE(result.standardError.find(", and it ends at byte " + std::to_string(length) + "\n"),
                      std::string::npos)
                << result.standardError;
        }
    }
    EXPECT_FALSE(fs::exists(directory.file("out.wav")));
}

// What lilv and serd say of a damaged bundle is part of our one line, and a manifest that is no
// file is named as the bundle's fault.
TEST(PluginFiles, ADamagedLv2BundleIsExplainedInOneLine) {
    TemporaryDirectory directory;
    const std::string midi = goodMidi(directory);
    const std::string bundle = directory.file("Damaged.lv2");
    const std::string original = QUORVANE_LV2_BUNDLE;
    const std::string manifest = readBytes(original + "/manifest.ttl");
    const std::string description = readBytes(original + "/quorvane.ttl");
    // Changes the first occurrence in its own copy of the text. If `from` is not there the test
    // fails and the text comes back unchanged, where replace would throw at npos. ASSERT cannot be
    // used in a function that returns a value.
    auto replaced = [](std::string text, const std::string &from, const std::string &to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The little-endian byte-order mark, then each byte of the manifest followed by a zero, so '@'
    // becomes 40 00. That is right for ASCII text.
    std::string utf16 = "\xFF\xFE";
    // Braces make a string of these two characters; parentheses would pick the constructor that
    // takes a count and a fill character.
    for (const char c : manifest) utf16 += std::string{c, '\0'};
    struct Case {
        const char *name;
        std::function<void()> damage;
        std::string message;  // after "quorvane-host: "
    };
    const std::string noPlugin = "no LV2 plug-in in the bundle " + bundle + " (lilv: ";
    const std::string refused =
        "the LV2 plug-in urn:quorvane:lv2:instrument refused to be instantiated at 44100 Hz (lilv: ";
    // A message ending in a newline fixes the whole line; the others fix its beginning and leave
    // the rest of lilv's wording open.
    const Case cases[] = {
        {"empty manifest", [&] { writeBytes(bundle + "/manifest.ttl", ""); }, noPlugin + "Error loading file `file://"},
        {"garbage manifest", [&] { writeBytes(bundle + "/manifest.ttl", "\x8E\x01 garbage {{{\n"); },
         noPlugin + bundle + "/manifest.ttl:1:"},
        {"truncated manifest", [&] { writeBytes(bundle + "/manifest.ttl", manifest.substr(0, manifest.size() / 2)); },
         noPlugin + bundle + "/manifest.ttl:"},
        {"UTF-16 manifest", [&] { writeBytes(bundle + "/manifest.ttl", utf16); },
         noPlugin + bundle + "/manifest.ttl:1:"},
        {"missing description", [&] { fs::remove(bundle + "/quorvane.ttl"); },
         refused + "failed to open file " + bundle + "/quorvane.ttl (No such file or directory); "},
        {"garbage description", [&] { writeBytes(bundle + "/quorvane.ttl", "this is @@@ garbage <\n"); },
         refused + bundle + "/quorvane.ttl:1:"},
        {"missing binary", [&] { fs::remove(bundle + "/quorvane_dsp.so"); },
         "cannot load the LV2 plug-in " + bundle + ": " + bundle + "/quorvane_dsp.so: no such file\n"},
        {"the editor's binary as the instrument's",
         [&] {
             // The target exists in the copy, and copy_file reports an error for that unless told
             // to overwrite. The editor's library lacks the entry points lilv looks for in an
             // instrument.
             fs::copy_file(bundle + "/quorvane_ui.so", bundle + "/quorvane_dsp.so",
                           fs::copy_options::overwrite_existing);
         },
         refused + "No `lv2_descriptor' or `lv2_lib_descriptor' in " + bundle + "/quorvane_dsp.so)\n"},
        {"wrong URI",
         [&] {
             writeBytes(bundle + "/manifest.ttl", replaced(manifest, "<urn:quorvane:lv2:instrument>", "<urn:wrong>"));
         },
         "the LV2 plug-in urn:wrong refused to be instantiated at 44100 Hz (lilv: "},
        {"port index 99",
         [&] { writeBytes(bundle + "/quorvane.ttl", replaced(description, "lv2:index 6 ;", "lv2:index 99 ;")); },
         "the LV2 plug-in urn:quorvane:lv2:instrument has no audio output (lilv: Plugin <urn:quorvane:lv2:instrument> "
         "is missing port 6/100)\n"},
        {"manifest a directory",
         [&] {
             fs::remove(bundle + "/manifest.ttl");
             fs::create_directory(bundle + "/manifest.ttl");
         },
         "cannot load the LV2 bundle " + bundle + ": its manifest.ttl is a directory, not a file\n"},
        {"manifest a FIFO", [&] { replaceWithFifo(bundle + "/manifest.ttl"); },
         "cannot load the LV2 bundle " + bundle + ": its manifest.ttl is a FIFO, not a regular file\n"},
        {"manifest a link in a loop",
         [&] {
             fs::remove(bundle + "/manifest.ttl");
             // The link's target is its own name in its own directory, so resolving it comes back
             // to itself without end.
             fs::create_symlink("manifest.ttl", bundle + "/manifest.ttl");
         },
         "cannot load the LV2 bundle " + bundle + ": its manifest.ttl is a symbolic link in a loop\n"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The order matters: clear the last round's damage, copy the whole bundle, then damage the
        // copy. Removing first also keeps the copy from meeting a directory or link left at
        // manifest.ttl.
        fs::remove_all(bundle);
        copyOf(directory, original, "Damaged.lv2");
        test.damage();
        expectRefusal(runHost({bundle, midi, directory.file("out.wav")}), test.message);
    }
    EXPECT_FALSE(fs::exists(directory.file("out.wav")));
}

TEST(PluginFiles, HelpNamesEveryFormatAndWhatPicksAPluginOfSeveral) {
    const CommandResult result = runHost({"--help"});
    ASSERT_EQ(result.exitCode, 0);
    const std::string &help = result.standardOutput;
    // The first two paragraphs: the inner search finds the first blank line, + 2 steps over it,
    // and the outer finds the next. In "A\n\nB\n\nC" these are 1, 3 and 4, which gives "A\n\nB".
    const std::string opening = help.substr(0, help.find("\n\n", help.find("\n\n") + 2));
    for (const char *format : {"VST 2", "CLAP", "VST 3", "LV2", "LV2 bundle directory", "LV2 plug-in's URI"})
        EXPECT_NE(opening.find(format), std::string::npos) << format << " in: " << opening;
    EXPECT_NE(help.find("bundle a plug-in's URI; an LV2 plug-in given as PLUGIN by its URI\n"), std::string::npos);
    // Line break and indentation are part of the match, so a change in the help's layout must be
    // made here too.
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
    // Each id that is found is paired with one that is not, for a CLAP module and for an LV2
    // bundle. The last message joins string literals, so QUORVANE_LV2_BUNDLE has to be a literal,
    // not a variable.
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
