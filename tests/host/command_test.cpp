// quorvane-host run as a program: its failures, its scheduling, and a real render.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/presets.h"
#include "hosting/vst2/vst2_module.h"
#include "tests/host/host_process.h"
#include "tests/host/midi_fixture.h"
#include "tests/host/test_modules.h"

namespace quorvane::host::testing {
namespace {

// Files the cases refer to by placeholder, made once for the whole suite.
class Fixtures {
public:
    // The function-local static is built on the first call, which comes from inside a running
    // test, and then lasts until the program exits. The case table therefore holds only
    // placeholders and touches no files itself.
    static Fixtures &get() {
        static Fixtures fixtures;
        return fixtures;
    }

    // Replaces each {name} in `text` by the path it stands for.
    std::string expand(std::string text, const std::string &outputDirectory) const {
        // Works on a copy, so the two names that depend on the case's own output directory never
        // enter the shared map.
        std::map<std::string, std::string> names = paths_;
        names["out"] = outputDirectory + "/out.wav";
        names["outdir"] = outputDirectory;
        for (const auto &[name, path] : names) {
            // The closing brace is part of what is searched for, so {out} does not match the start
            // of {outdir}, nor {folder} the start of {folderwav}. A placeholder with no entry in
            // the map stays in the text as it is.
            const std::string placeholder = "{" + name + "}";
            for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
                text.replace(at, placeholder.size(), path);
                // The search resumes after the inserted path. A path that happened to contain its
                // own placeholder would otherwise be expanded without end.
                at += path.size();
            }
        }
        return text;
    }

    // An unknown name throws std::out_of_range here, where operator[] would need a non-const map
    // and would add an empty path.
    const std::string &path(const std::string &name) const { return paths_.at(name); }

private:
    // The order matters in places: good.mid has to be written before it is read back, because
    // truncated.mid and headeronly.mid are both cut from its bytes.
    Fixtures() {
        paths_["fixtures"] = directory_.path().string();
        paths_["quorvane"] = hosting::vst2::moduleNextToExecutable(kQuorvane);
        paths_["recorder"] = hosting::vst2::moduleNextToExecutable(kRecorder);
        paths_["null"] = hosting::vst2::moduleNextToExecutable("null_entry_fixture");
        paths_["noentry"] = hosting::vst2::moduleNextToExecutable("no_entry_fixture");

        // A quarter note at 120 beats per minute, ending at one second.
        paths_["good"] = directory_.file("good.mid");
        // With 480 pulses to a quarter note of 500000 microseconds, one second is 960 pulses. The
        // note sounds from pulse 240 (0.25 s) to 720 (0.75 s), and the end of the track at 960
        // makes the music last exactly 1 s. The lengths expected in the render cases rest on that
        // second.
        writeMidiFile(paths_["good"], 480, {{{0, tempoEvent(500000)}, {240, {0x90, 69, 100}}, {720, {0x80, 69, 0}}}},
                      960);
        const std::string whole = readBytes(paths_["good"]);
        paths_["truncated"] = directory_.file("truncated.mid");
        writeBytes(paths_["truncated"], whole.substr(0, whole.size() / 2));
        paths_["headeronly"] = directory_.file("headeronly.mid");
        // The header chunk of a MIDI file takes 14 bytes: a four-byte tag, a four-byte length and
        // six bytes of data. The cut leaves a whole header that declares one track and nothing
        // after it.
        writeBytes(paths_["headeronly"], whole.substr(0, 14));
        // A file whose header announces three tracks but holds two.
        paths_["missingtrack"] = directory_.file("missingtrack.mid");
        // The file comes to 51 bytes, the offset named in the expected message: 14 for the header,
        // 20 for the tempo track (8 of chunk header, 7 for the tempo event, 5 for the end marker)
        // and 17 for the note track (8, 4 and 5).
        writeMidiFile(paths_["missingtrack"], 480, {{{0, tempoEvent(500000)}}, {{0, {0x90, 69, 100}}}}, 960);
        std::string missing = readBytes(paths_["missingtrack"]);
        // Bytes 10 and 11 of the header hold the number of tracks, high byte first, so this
        // changes the count from 2 to 3 and leaves the tracks themselves intact.
        missing[11] = 3;
        writeBytes(paths_["missingtrack"], missing);
        paths_["text"] = directory_.file("text.mid");
        writeBytes(paths_["text"], "this is no MIDI file at all\n");
        paths_["notmodule"] = directory_.file("notmodule.so");
        writeBytes(paths_["notmodule"], "not a shared object\n");
        paths_["folder"] = directory_.file("folder.mid");
        // A directory whose name ends in .mid, which also stands in for a plug-in path in one
        // case. It must really exist, or the host would report a missing file instead.
        std::filesystem::create_directory(paths_["folder"]);
        paths_["folderwav"] = directory_.file("folder.wav");
        // The .wav ending gets this name past the check of the output's extension, which fails
        // with exit code 2, so that the case reaches the check for a directory, which fails with
        // 1.
        std::filesystem::create_directory(paths_["folderwav"]);
        // The longest time one delta can hold, 0x0FFFFFFF pulses: over three days at this tempo.
        paths_["longdelta"] = directory_.file("longdelta.mid");
        // At 960 pulses a second, 268435455 pulses last 279620.3 s. The expected message says
        // 279622.3 s because the run gives no --tail and the default adds 2 s.
        writeMidiFile(paths_["longdelta"], 480, {{{0, tempoEvent(500000)}}}, 0x0FFFFFFF);
    }

    // Held as a member so that the files last as long as the singleton whose paths point into it.
    TemporaryDirectory directory_;
    // Keyed by the placeholder's name without its braces.
    std::map<std::string, std::string> paths_;
};

// One run that must fail. The arguments and the message may both hold placeholders, which are
// expanded only when the case runs, since its output directory does not exist before then.
struct FailureCase {
    const char *name;
    std::vector<std::string> arguments;
    // In the table, 2 goes with a command line that cannot be carried out as given, such as a bad
    // option value, an unknown parameter or an unsupported output format. 1 goes with a plug-in,
    // MIDI file or output path that fails when it is used, and with a render over the length
    // limit.
    int exitCode;
    // The start of the message after "quorvane-host: ".
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const FailureCase &test, std::ostream *out) {
    *out << test.name;
}

class CommandFailure : public ::testing::TestWithParam<FailureCase> {};

// Every failure: a non-zero exit, one line on stderr saying why, and no file left in the
// output's directory, neither the output nor its temporary.
TEST_P(CommandFailure, ExplainsInOneLineAndLeavesNoFile) {
    const FailureCase &test = GetParam();
    // A fresh directory for each case, so that whatever is found in it afterwards was left by this
    // run.
    TemporaryDirectory output;
    const std::string outdir = output.path().string();
    std::vector<std::string> arguments;
    for (const std::string &argument : test.arguments) arguments.push_back(Fixtures::get().expand(argument, outdir));

    const CommandResult result = runHost(arguments);
    EXPECT_EQ(result.exitCode, test.exitCode);
    // The message is expanded with the same directory as the arguments, because the host repeats
    // the paths it was given.
    const std::string expected = "quorvane-host: " + Fixtures::get().expand(test.message, outdir);
    // Only the start is compared, so a case can leave open a reason that it does not want to pin
    // down, as TruncatedMidi does. A message that ends in a newline fixes the whole line, given
    // the count of newlines checked next.
    EXPECT_EQ(result.standardError.substr(0, expected.size()), expected) << result.standardError;
    // One newline in total, together with the newline required at the end, means exactly one
    // complete line.
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
    EXPECT_TRUE(result.standardError.ends_with("\n"));
    // The listing includes names that begin with a dot, so a leftover temporary, which is named
    // .quorvane- and more, would fail this too.
    EXPECT_EQ(output.entries(), std::vector<std::string>{});
}

// The three file arguments of a run that succeeds when nothing is added to it. {out} lies in the
// case's own directory.
const std::vector<std::string> kGood{"{quorvane}", "{good}", "{out}"};

// The options go after the files, so an option given alone ends the command line. That is how
// goodWith({"--rate"}) tests a missing value: nothing follows that could be taken for one.
std::vector<std::string> goodWith(std::vector<std::string> options) {
    std::vector<std::string> arguments = kGood;
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

// The last argument turns each case's name into the end of its test's name, so the names must be
// unique and made of letters, digits or underscores. The lengths in the messages come from the
// one-second good.mid: 1 + 3600 gives 3601.0 s with --tail 3600, and 1 + 2 gives 3.0 s with the
// default tail. Limits are tried just past their edge where that is possible, as with 65537 for
// --block.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandFailure,
    ::testing::Values(
        FailureCase{"MissingPlugin",
                    {"{fixtures}/absent.so", "{good}", "{out}"},
                    1,
                    "cannot load {fixtures}/absent.so: no such file"},
        FailureCase{"PluginIsADirectory",
                    {"{folder}", "{good}", "{out}"},
                    1,
                    "cannot load {folder}: a directory, not a VST 2 module file\n"},
        FailureCase{"PluginIsNoModule",
                    {"{notmodule}", "{good}", "{out}"},
                    1,
                    "cannot load {notmodule}: not a loadable module"},
        FailureCase{"ModuleWithoutEntry",
                    {"{noentry}", "{good}", "{out}"},
                    1,
                    "cannot load {noentry}: not a VST 2 module (no VSTPluginMain or main entry point)"},
        FailureCase{"EntryReturnsNull",
                    {"{null}", "{good}", "{out}"},
                    1,
                    "cannot load {null}: its entry point returned no effect"},
        FailureCase{"MissingMidi",
                    {"{quorvane}", "{fixtures}/absent.mid", "{out}"},
                    1,
                    "cannot read MIDI file {fixtures}/absent.mid: no such file"},
        FailureCase{"MidiIsADirectory",
                    {"{quorvane}", "{folder}", "{out}"},
                    1,
                    "cannot read MIDI file {folder}: not a regular file"},
        FailureCase{"MalformedMidi",
                    {"{quorvane}", "{text}", "{out}"},
                    1,
                    "cannot read MIDI file {text}: not a Standard MIDI File: no MThd header at byte 0"},
        FailureCase{"TruncatedMidi", {"{quorvane}", "{truncated}", "{out}"}, 1, "cannot read MIDI file {truncated}: "},
        FailureCase{"MidiWithHeaderOnly",
                    {"{quorvane}", "{headeronly}", "{out}"},
                    1,
                    "cannot read MIDI file {headeronly}: truncated: the file ends at byte 14 after 0 of the 1 "
                    "tracks its header declares"},
        FailureCase{
            "MidiWithMissingTrack",
            {"{quorvane}", "{missingtrack}", "{out}"},
            1,
            "cannot read MIDI file {missingtrack}: truncated: the file ends at byte 51 after 2 of the 3 tracks its "
            "header declares"},
        FailureCase{"OutputInMissingDirectory",
                    {"{quorvane}", "{good}", "{outdir}/absent/out.wav"},
                    1,
                    "cannot write {outdir}/absent/out.wav: No such file or directory"},
        FailureCase{"OutputIsADirectory",
                    {"{quorvane}", "{good}", "{folderwav}"},
                    1,
                    "cannot write {folderwav}: is a directory"},
        FailureCase{"OutputOfUnknownFormat",
                    {"{quorvane}", "{good}", "{outdir}/out.mp3"},
                    2,
                    "cannot write {outdir}/out.mp3: the name must end in .wav, .flac, .aiff, .aif, .w64 or .rf64, "
                    "which choose the file's format"},
        FailureCase{"OutputWithoutExtension",
                    {"{quorvane}", "{good}", "{outdir}/out"},
                    2,
                    "cannot write {outdir}/out: the name must end in "},
        FailureCase{"RenderLongerThanTheDefaultLimit", goodWith({"--tail", "3600"}), 1,
                    "the render would last 1 h 0 min (3601.0 s), longer than --max-seconds allows (3600 s)\n"},
        FailureCase{"RenderOfOneLongDelta",
                    {"{quorvane}", "{longdelta}", "{out}"},
                    1,
                    "the render would last 3 days 6 h (279622.3 s), longer than --max-seconds allows (3600 s)\n"},
        FailureCase{"RenderLongerThanAGivenLimit", goodWith({"--max-seconds=2.5"}), 1,
                    "the render would last 3.0 s, longer than --max-seconds allows (2.5 s)\n"},
        FailureCase{"MaxSecondsNegative", goodWith({"--max-seconds", "-1"}), 2, "--max-seconds must be a number"},
        FailureCase{"MaxSecondsNotANumber", goodWith({"--max-seconds", "nan"}), 2, "--max-seconds must be a number"},
        FailureCase{"MaxSecondsTooLarge", goodWith({"--max-seconds", "1e10"}), 2, "--max-seconds must be a number"},
        FailureCase{"TooFewFiles", {"{quorvane}", "{good}"}, 2, "expected PLUGIN MIDI OUT, got 2 file arguments"},
        FailureCase{"UnknownOption", goodWith({"--loud"}), 2, "unknown option '--loud'"},
        FailureCase{"RateNotANumber", goodWith({"--rate", "fast"}), 2, "--rate must be a whole number"},
        FailureCase{"RateFractional", goodWith({"--rate=44100.5"}), 2, "--rate must be a whole number"},
        FailureCase{"RateZero", goodWith({"--rate", "0"}), 2, "--rate must be a whole number"},
        FailureCase{"RateTooHigh", goodWith({"--rate", "10000000"}), 2, "--rate must be a whole number"},
        FailureCase{"RateWithoutValue", goodWith({"--rate"}), 2, "--rate needs a value"},
        FailureCase{"BlockZero", goodWith({"--block", "0"}), 2, "--block must be a whole number of frames"},
        FailureCase{"BlockNegative", goodWith({"--block", "-64"}), 2, "--block must be a whole number of frames"},
        FailureCase{"BlockTooLarge", goodWith({"--block", "65537"}), 2, "--block must be a whole number of frames"},
        FailureCase{"TailNegative", goodWith({"--tail", "-1"}), 2, "--tail must be a number of seconds"},
        FailureCase{"TailNotANumber", goodWith({"--tail", "nan"}), 2, "--tail must be a number of seconds"},
        FailureCase{"TailInfinite", goodWith({"--tail", "inf"}), 2, "--tail must be a number of seconds"},
        FailureCase{"ParamWithoutValue", goodWith({"--param", "FrqTarg"}), 2, "--param must be NAME_OR_INDEX=VALUE"},
        FailureCase{"ParamOutOfRange", goodWith({"--param", "FrqTarg=1.5"}), 2, "--param must be NAME_OR_INDEX=VALUE"},
        FailureCase{"ParamUnknownName", goodWith({"--param", "Volume=0.5"}), 2,
                    "the plug-in has no parameter 'Volume': its parameters are FrqTarg, FrqOSht, FrqRate, AmpDcy, "
                    "AmpTarg, AmpOSht, AmpRate, or an index from 0 to 6\n"},
        FailureCase{"ParamIndexOutOfRange", goodWith({"--param", "7=0.5"}), 2,
                    "the plug-in has no parameter '7': its parameters are FrqTarg, "},
        FailureCase{"PluginAndMidiSwapped",
                    {"{good}", "{quorvane}", "{out}"},
                    2,
                    "the plug-in and the MIDI file are the wrong way round: {good} is a MIDI file, so give it "
                    "second (quorvane-host PLUGIN MIDI OUT)\n"},
        FailureCase{"PresetOfAVst2", goodWith({"--preset", "Chirp"}), 2,
                    "the plug-in has no preset 'Chirp': it lists none\n"},
        FailureCase{"PresetWithoutName", goodWith({"--preset="}), 2, "--preset needs a preset's name"},
        // Refused at once, before the MIDI file is even looked for.
        FailureCase{"FlacRateJustAboveSixteenBits",
                    {"{quorvane}", "{fixtures}/absent.mid", "{outdir}/out.flac", "--rate", "65537"},
                    2,
                    "cannot write {outdir}/out.flac: FLAC takes sample rates up to 65535 Hz, and above that "
                    "multiples of 10 Hz up to 655350, not 65537\n"},
        FailureCase{"FlacRateNotAMultipleOfTen",
                    {"{quorvane}", "{good}", "{outdir}/out.flac", "--rate=96001"},
                    2,
                    "cannot write {outdir}/out.flac: FLAC takes sample rates"},
        FailureCase{"FlacRateJustBelowTheHighest",
                    {"{quorvane}", "{good}", "{outdir}/out.FLAC", "--rate", "655349"},
                    2,
                    "cannot write {outdir}/out.FLAC: FLAC takes sample rates"},
        FailureCase{"ValidateSeedFractional",
                    {"validate", "--seed", "1.5", "{quorvane}"},
                    2,
                    "--seed takes a whole number from 0 to 4294967295\n"},
        FailureCase{"ValidateSeedNegative",
                    {"validate", "--seed=-1", "{quorvane}"},
                    2,
                    "--seed takes a whole number from 0 to 4294967295\n"},
        FailureCase{"ValidateTimeoutNotANumber",
                    {"validate", "--timeout=soon", "{quorvane}"},
                    2,
                    "--timeout takes a number of seconds from "},
        FailureCase{"ValidateVst2WithPluginId",
                    {"validate", "--plugin-id", "Quor", "{quorvane}"},
                    2,
                    "a VST 2 module holds one plug-in and takes no --plugin-id\n"},
        FailureCase{"ValidateUnknownOption", {"validate", "--fast", "{quorvane}"}, 2, "unknown option '--fast'"},
        FailureCase{"ValidateCheckWithoutValue", {"validate", "{quorvane}", "--check"}, 2, "--check needs a value"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// Whatever the point where a file is cut off, the reader refuses it cleanly.
TEST(Command, RefusesEveryTruncationOfAMidiFile) {
    const std::string whole = readBytes(Fixtures::get().path("good"));
    TemporaryDirectory output;
    const std::string cut = output.file("cut.mid");
    // Runs from an empty file to one that lacks only its last byte. The full length is left out
    // because that file is valid.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        writeBytes(cut, whole.substr(0, length));
        const CommandResult result = runHost({Fixtures::get().path("quorvane"), cut, output.file("out.wav")});
        EXPECT_EQ(result.exitCode, 1) << "cut at " << length << ": " << result.standardError;
        // The reason after the path is left open, since it changes with the place of the cut.
        EXPECT_TRUE(result.standardError.starts_with("quorvane-host: cannot read MIDI file " + cut + ": "))
            << "cut at " << length << ": " << result.standardError;
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1);
    }
    // The input shares this directory with the output, so it is the one entry that may remain. One
    // look after the loop is enough, because a file left by an earlier run would still be there
    // unless a later run removed it.
    EXPECT_EQ(output.entries(), std::vector<std::string>{"cut.mid"});
}

// Returns false when the file cannot be read, for the caller to stop on. A wrong format is
// recorded as a failure but still returns true. It uses EXPECT because ASSERT can only be used in
// functions that return void.
bool readOutput(const std::string &path, WavContents &wav) {
    if (!readWav(path, wav)) return false;
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    return true;
}

std::string lastLine(const std::string &text) {
    // For a text that is empty or all newlines, find_last_not_of returns npos, and adding 1 wraps
    // it to 0, which gives an empty string. The next line relies on the same wrap when there is no
    // newline left, and then returns the whole text. So "a\nb\n" gives "b".
    const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

TEST(Command, RendersQuorvaneIntoAFloatWavOfTheRightLength) {
    TemporaryDirectory output;
    const std::string out = output.file("note.wav");
    // The rate differs from the default of 44100, so the length below also shows that --rate took
    // effect.
    const CommandResult result = runHost({Fixtures::get().path("quorvane"), Fixtures::get().path("good"), out, "--rate",
                                          "48000", "--block", "100", "--tail", "0.5"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    // The number is the four letters as bytes: Q is 0x51, u is 0x75, o is 0x6F and r is 0x72.
    EXPECT_NE(result.standardOutput.find("unique id     'Quor' (0x51756F72)"), std::string::npos);
    EXPECT_NE(result.standardOutput.find("FrqTarg"), std::string::npos);
    const std::string summary = lastLine(result.standardOutput);
    EXPECT_TRUE(summary.starts_with(out + ": 1.500 s at 48000 Hz, 2 channels, peak ")) << summary;
    EXPECT_TRUE(summary.ends_with(" times faster than real time")) << summary;

    WavContents wav;
    ASSERT_TRUE(readOutput(out, wav));
    EXPECT_EQ(wav.sampleRate, 48000);
    // This has to stop the test on failure, because both channels are indexed below.
    ASSERT_EQ(wav.channels, 2);
    // One second of music, the end-of-track marker included, and half a second of tail.
    EXPECT_EQ(wav.frames, 72000);
    // Checked ahead of the peak, since a NaN compares false with everything and would make the
    // result of max_element meaningless.
    EXPECT_TRUE(std::all_of(wav.samples[0].begin(), wav.samples[0].end(), [](float s) { return std::isfinite(s); }));
    EXPECT_EQ(wav.samples[0], wav.samples[1]);
    // Compares magnitudes, so a peak on the negative side counts as well.
    const float peak = std::fabs(*std::max_element(wav.samples[0].begin(), wav.samples[0].end(),
                                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    // A silent file of the right length would pass the checks above; this one shows that the note
    // was heard.
    EXPECT_GT(peak, 0.1f);
    EXPECT_EQ(output.entries(), std::vector<std::string>{"note.wav"});
}

TEST(Command, QuietPrintsOnlyTheSummaryAndReplacesAnExistingFile) {
    TemporaryDirectory output;
    const std::string out = output.file("out.wav");
    // The old text is no WAV file, so reading the output back successfully proves that it was
    // replaced.
    writeBytes(out, "old contents");
    const CommandResult result =
        runHost({Fixtures::get().path("quorvane"), Fixtures::get().path("good"), out, "--quiet", "--tail=0"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // A single newline means that the plug-in's description, which a run without --quiet prints
    // first, is absent.
    EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 1) << result.standardOutput;
    EXPECT_TRUE(result.standardOutput.starts_with(out + ": 1.000 s at 44100 Hz")) << result.standardOutput;
    WavContents wav;
    ASSERT_TRUE(readOutput(out, wav));
    EXPECT_EQ(wav.frames, 44100);
}

TEST(Command, WritesANameOfTheLongestLegalLengthInTheFormatItsExtensionNames) {
    TemporaryDirectory output;
    // 250 letters and the five of the extension make 255 bytes, the longest name that common Linux
    // file systems take. A temporary file named by adding to this name would be too long to
    // create. The capitals also check that the extension is matched in any case.
    const std::string name = std::string(250, 'n') + ".FLAC";
    const CommandResult result = runHost(
        {Fixtures::get().path("quorvane"), Fixtures::get().path("good"), output.file(name), "--quiet", "--tail=0"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(output.entries(), std::vector<std::string>{name});
    WavContents flac;
    ASSERT_TRUE(readWav(output.file(name), flac));
    // FLAC stores whole-number samples, so the float format of the WAV output cannot be used here.
    // readWav is called directly for the same reason, as readOutput expects a float WAV.
    EXPECT_EQ(flac.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ(flac.channels, 2);
    EXPECT_EQ(flac.frames, 44100);
}

// Returns the file type bits alone, or 0 when stat fails, which equals none of the types compared
// with it. stat follows symbolic links, so a link reports the kind of its target.
mode_t kindOf(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

TEST(Command, RefusesADeviceOrAFifoAndLeavesItAsItIs) {
    TemporaryDirectory output;
    const std::string fifo = output.file("pipe.wav");
    // Nothing ever reads from this FIFO. A host that simply opened it for writing would wait for a
    // reader and the test would hang, so the kind must be found out before the file is opened.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const std::string device = output.file("null.wav");
    std::filesystem::create_symlink("/dev/null", device);
    // std::pair deduces the literals as const char pointers, which gives both pairs the same type
    // despite the different lengths of the texts. The loop over a braced list needs that.
    for (const auto &[target, reason] : {std::pair{fifo, "is a FIFO"}, std::pair{device, "is a character device"}}) {
        const CommandResult result = runHost({Fixtures::get().path("quorvane"), Fixtures::get().path("good"), target});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "quorvane-host: cannot write " + target + ": " + reason + "\n");
    }
    EXPECT_EQ(kindOf(fifo), S_IFIFO);
    // Looks at the device itself, because a host that replaced the link's target would have put a
    // regular file there.
    EXPECT_EQ(kindOf("/dev/null"), S_IFCHR);
    // The names are in alphabetical order, not in the order of creation. The extra parentheses
    // keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(output.entries(), (std::vector<std::string>{"null.wav", "pipe.wav"}));
}

// Fifteen seconds in blocks of a tenth of a second, each of which takes the plug-in 10 ms.
std::vector<std::string> slowRender(const std::string &out, const std::vector<std::string> &options = {}) {
    // One second of music and 14 of tail are 661500 frames at 44100 Hz, or 150 blocks of 4410. At
    // 10 ms each the render takes at least 1.5 s, long enough for progress to be shown and for a
    // signal to arrive midway.
    std::vector<std::string> arguments{hosting::vst2::moduleNextToExecutable("slow_recorder_fixture"),
                                       Fixtures::get().path("good"), out, "--block=4410", "--tail=14"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

std::vector<std::string> split(const std::string &text, char separator) {
    // Starting with one empty part means that n separators give n + 1 parts, with empty ones kept
    // at both ends: "\ra\r" gives "", "a" and "". The progress test counts on those two ends.
    std::vector<std::string> parts{""};
    for (char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

TEST(Command, ShowsTheProgressOfASlowRenderOnATerminalAndClearsIt) {
    TemporaryDirectory output;
    const CommandResult result = runHost(slowRender(output.file("out.wav")), StandardError::Terminal);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    // "\r" and a line, as often as it is shown; then "\r", spaces over the longest, "\r".
    const std::vector<std::string> lines = split(result.standardError, '\r');
    // Four parts are the least that hold one progress line: the empty part before the first "\r",
    // the line, the blanks, and the empty part after the last "\r". Stopping here also keeps the
    // index of the blank line below in range.
    ASSERT_GE(lines.size(), 4u) << result.standardError;
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines.back(), "");
    std::size_t longest = 0;
    // Skips the empty first part and the last two, which are the blanks and the empty end. Writing
    // i + 2 on the left avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with("rendering ")) << lines[i];
        EXPECT_NE(lines[i].find(" s of 15.0 s, "), std::string::npos) << lines[i];
        // Measures up to the last visible character, so spaces that pad a line over a longer one
        // before it do not count.
        longest = std::max(longest, lines[i].find_last_not_of(' ') + 1);
    }
    const std::string &blank = lines[lines.size() - 2];
    // The blanks must be spaces only and at least as wide as the longest line. If that line has 40
    // characters, 38 spaces fail against the 40 expected, while 45 pass because they are compared
    // with 45.
    EXPECT_EQ(blank, std::string(std::max(blank.size(), longest), ' '));
}

TEST(Command, ShowsNoProgressWhenQuiet) {
    TemporaryDirectory output;
    // Standard error is a terminal here and the render is the slow one, the same conditions that
    // show progress in the test above, so only --quiet can account for the silence.
    const CommandResult result = runHost(slowRender(output.file("out.wav"), {"--quiet"}), StandardError::Terminal);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
}

TEST(Command, ShowsNoProgressWhenStandardErrorIsNoTerminal) {
    TemporaryDirectory output;
    // The same slow render with runHost's default for standard error, so it is not too short a run
    // that explains the missing progress.
    const CommandResult result = runHost(slowRender(output.file("out.wav")));
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
}

TEST(Command, AnInterruptedRenderLeavesNoFile) {
    TemporaryDirectory output;
    // Returns while the host is still running, unlike runHost, so the test itself has to signal it
    // and wait for it.
    const pid_t host = startHost(slowRender(output.file("out.wav")));
    ASSERT_GT(host, 0);
    // Polls every 10 ms for at most 5 s, until the host has created its first file. A fixed pause
    // would be either too short on a busy machine or needlessly long.
    for (int wait = 0; wait < 500 && output.entries().empty(); ++wait) usleep(10000);
    const std::vector<std::string> during = output.entries();
    // During the render only the temporary exists; the output's own name must not appear yet.
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].starts_with(".quorvane-")) << during[0];
    // Well into the render, after the command has begun watching for signals.
    usleep(200000);
    kill(host, SIGTERM);
    int status = 0;
    // Waits for the process to end before the directory is looked at, so that its cleanup has
    // either happened or never will. This also reaps the child.
    ASSERT_EQ(waitpid(host, &status, 0), host);
    // The host must die of the signal itself and not exit with a code of its own, so that whoever
    // started it can tell that it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(output.entries(), std::vector<std::string>{});
}

// A two-track file: tempo 120 with a tempo change to 240 at beat 2 in the first track, channel
// messages, a system exclusive message and a text event in the second.
std::string writeScheduleFile(const TemporaryDirectory &directory) {
    const std::string path = directory.file("schedule.mid");
    // The times are pulses from the start of the track, not deltas. The text event at 0 and the
    // system exclusive message at 600 are there to be left out of what the plug-in receives; the
    // other four events in the second track must arrive.
    writeMidiFile(path, 480,
                  {{{0, tempoEvent(500000)}, {960, tempoEvent(250000)}},
                   {{0, {0xFF, 0x01, 0x04, 'n', 'o', 't', 'e'}},
                    {480, {0x90, 60, 100}},
                    {600, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
                    {1000, {0xC3, 5}},
                    {1440, {0xB0, 7, 64}},
                    {1920, {0x80, 60, 0}}}},
                  1920);
    return path;
}

float code(unsigned a, unsigned b, unsigned c) {
    // Three bytes make at most 24 bits, which a float holds exactly, so the values can be compared
    // with ==. Note-on 60 at 100 becomes 0x903C64, or 9452644. A status byte is at least 0x80, so
    // no message can be mistaken for the 0 that means none.
    return static_cast<float>(a << 16 | b << 8 | c);
}

TEST(Command, SchedulesChannelMessagesByTheTempoMapAndSendsNothingElse) {
    TemporaryDirectory output;
    const std::string midi = writeScheduleFile(output);
    // Both recorders must produce the same file contents, so the expectations below are shared and
    // the trace names the one that failed.
    for (const std::string recorder : {kRecorder, kAccumulatingRecorder}) {
        SCOPED_TRACE(recorder);
        const std::string out = output.file(recorder + ".wav");
        const CommandResult result = runHost({hosting::vst2::moduleNextToExecutable(recorder), midi, out, "--block",
                                              "256", "--tail", "0.1", "--param", "Level=0.75"});
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        // The one automation change is the single --param on the command line.
        EXPECT_NE(result.standardOutput.find("host requests 1 for MIDI, 1 automation changes"), std::string::npos)
            << result.standardOutput;

        WavContents wav;
        ASSERT_TRUE(readOutput(out, wav));
        // The recorder's channels are read as the message that arrived at a frame, its place
        // within the block plus one, and the value of Level.
        ASSERT_EQ(wav.channels, 3);
        // Beat 1 at 0.5 s; pulse 1000 is 40 pulses into the faster tempo, 1.0208333 s; beat 3
        // at 1.25 s; beat 4 at 1.5 s, which is also where the music ends.
        const std::map<std::int64_t, float> expected{{22050, code(0x90, 60, 100)},
                                                     {45019, code(0xC3, 5, 0)},
                                                     {55125, code(0xB0, 7, 64)},
                                                     {66150, code(0x80, 60, 0)}};
        // The last message falls on the very frame where the music ends, so it is the tail of 0.1
        // s, 4410 frames, that gives it a place in the file.
        EXPECT_EQ(wav.frames, 66150 + 4410);
        std::map<std::int64_t, float> delivered;
        for (std::int64_t frame = 0; frame < wav.frames; ++frame) {
            const auto i = static_cast<std::size_t>(frame);
            if (wav.samples[0][i] != 0.0f) {
                delivered[frame] = wav.samples[0][i];
                // The offset is counted from the start of the block: frame 22050 is 34 frames into
                // its block of 256, so 35 is expected. The added 1 tells a message at the start of
                // a block from the 0 of no message.
                EXPECT_EQ(wav.samples[1][i], static_cast<float>(frame % 256 + 1)) << "frame " << frame;
            }
            // Level must hold from the first frame to the last. 0.75 is exact in a float, and
            // stopping at the first mismatch avoids reporting up to 70560 of them.
            ASSERT_EQ(wav.samples[2][i], 0.75f) << "frame " << frame;
        }
        // Comparing whole maps also catches extra messages and ones that moved by a single frame.
        // Pulse 1000 falls at 45018.75 frames and is expected at 45019, the nearest frame.
        EXPECT_EQ(delivered, expected);
    }
}

TEST(Command, FindsParametersByIndexOrByNameInAnyCase) {
    TemporaryDirectory output;
    // The first setting picks the parameter by its index and the others by name in different
    // cases. All four must reach the same parameter.
    for (const std::string setting : {"0=0.5", "level=0.5", "LEVEL=0.5", "Level=0.5"}) {
        const std::string out = output.file("out.wav");
        const CommandResult result = runHost(
            {Fixtures::get().path("recorder"), Fixtures::get().path("good"), out, "--param", setting, "--quiet"});
        ASSERT_EQ(result.exitCode, 0) << setting << ": " << result.standardError;
        WavContents wav;
        ASSERT_TRUE(readOutput(out, wav));
        // Looks at the very first frame, so the value has to be in place before rendering begins.
        EXPECT_EQ(wav.samples[2].front(), 0.5f) << setting;
    }
}

// A preset by name in any case, through the CLAP module, renders what the VST 2 build renders
// with the preset's knob values set one by one, and a --param after it overrides it; a name it does not list is refused
// with the list.
TEST(Command, LoadsAPresetByNameBeforeTheParametersAsTheKnobsWouldSoundSetByHand) {
    TemporaryDirectory output;
    // The CLAP module is expected in the same directory as the VST 2 one.
    const std::string clap =
        (std::filesystem::path(Fixtures::get().path("quorvane")).parent_path() / "Quorvane.clap").string();
    // The preset's name is given in mixed case, and the --param for index 6, which is AmpRate,
    // must override what the preset sets.
    const CommandResult loaded = runHost({clap, Fixtures::get().path("good"), output.file("preset.wav"), "--preset",
                                          "lazy PORTAMENTO", "--param", "6=0.9", "--quiet"});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.standardError;
    std::vector<std::string> byHand{Fixtures::get().path("quorvane"), Fixtures::get().path("good"),
                                    output.file("by-hand.wav"), "--quiet"};
    // The library finds the preset by its hyphenated identifier, while the command line above uses
    // the name with a space. The result is dereferenced unchecked, so renaming the preset means
    // changing both.
    const Preset &preset = *findPreset("lazy-portamento");
    for (std::size_t i = 0; i < kPresetKnobs.size(); ++i) {
        byHand.push_back("--param");
        // kPresetKnobs gives the parameter's index and preset.knobs the value at the same
        // position. std::to_string writes a floating-point value with six decimals, so a preset
        // value that needs more would be rounded here and could break the exact comparison below.
        byHand.push_back(std::to_string(static_cast<int>(kPresetKnobs[i])) + "=" + std::to_string(preset.knobs[i]));
    }
    // The setting after the preset wins over it.
    byHand.insert(byHand.end(), {"--param", "6=0.9"});
    ASSERT_EQ(runHost(byHand).exitCode, 0);
    WavContents fromPreset;
    WavContents fromKnobs;
    ASSERT_TRUE(readOutput(output.file("preset.wav"), fromPreset));
    ASSERT_TRUE(readOutput(output.file("by-hand.wav"), fromKnobs));
    // An exact comparison of each sample in each channel, so the two plug-in formats have to
    // compute the same thing and not merely sound alike.
    EXPECT_EQ(fromPreset.samples, fromKnobs.samples);

    const CommandResult refused =
        runHost({clap, Fixtures::get().path("good"), output.file("refused.wav"), "--preset", "Loud"});
    EXPECT_EQ(refused.exitCode, 2);
    // Only the start of the list is pinned, so presets can be added after the first two without
    // changing this test.
    EXPECT_TRUE(
        refused.standardError.starts_with("quorvane-host: the plug-in has no preset 'Loud'; it has 'Initial', "
                                          "'Slow swell', "))
        << refused.standardError;
}

}  // namespace
}  // namespace quorvane::host::testing
