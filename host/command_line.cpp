/*
 * Turns the argument list into CommandOptions, or into one error sentence, and builds the help
 * text. The parser walks the arguments once, gathering file arguments aside while the small
 * helpers convert and range-check the numeric option values. Only after that walk does it assign
 * the three files and check the output's format and sample rate, so options may stand before,
 * between or after the files. Parsing stops at the first problem, and the options are then only
 * partly filled, so a caller should use them only when the result is true.
 */
#include "host/command_line.h"

#include <cmath>
#include <string_view>

#include "files/audio_file.h"
#include "hosting/option_parsing.h"

namespace quorvane::host {
namespace {

// The number lands in `rate` before its range is checked, so a false result can leave an
// out-of-range number there. The caller passes the option's own field, which is why a failed parse
// must end the whole run through the arguments.
bool parseSampleRate(std::string_view text, int &rate) {
    return parseNumber(text, rate) && rate >= kLowestRenderRate && rate <= kHighestRenderRate;
}

bool parseBlockSize(std::string_view text, std::int32_t &size) {
    return parseNumber(text, size) && size >= 1 && size <= kLargestBlockSize;
}

// Zero is accepted and means no time after the end of the MIDI file. Infinity and not-a-number are
// refused even if the number parser lets them through.
bool parseTail(std::string_view text, double &seconds) {
    return parseNumber(text, seconds) && std::isfinite(seconds) && seconds >= 0.0 && seconds <= kLongestTailSeconds;
}

bool parseMaxSeconds(std::string_view text, double &seconds) {
    return parseNumber(text, seconds) && std::isfinite(seconds) && seconds >= 0.0 && seconds <= kLongestMaxSeconds;
}

// Splits NAME_OR_INDEX=VALUE and fills `setting` only once both halves are accepted, so a refusal
// leaves it untouched. Whether the left half is a name or an index is not decided here; it is kept
// as text.
bool parseParameter(std::string_view text, ParameterSetting &setting) {
    // The last equals sign divides the two, so a name may itself contain one: "a=b=0.5" gives the
    // name "a=b" and the value 0.5. A sign at position 0 would mean an empty name and is refused.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    double value = 0.0;
    // Written as a negated range test so that not-a-number, which fails both comparisons, is
    // refused too. The check is made on the double, before it is narrowed to float.
    if (!parseNumber(text.substr(equals + 1), value) || !(value >= 0.0 && value <= 1.0)) return false;
    setting.nameOrIndex = std::string(text.substr(0, equals));
    setting.value = static_cast<float>(value);
    return true;
}

}  // namespace

// Returns true either with a full set of checked options or, after --help, with `help` set and the
// files possibly missing, so the caller must look at `help` before using the paths. A
// single-valued option given twice keeps its last value, while --param settings add up in the
// order given.
bool parseCommandLine(int argc, const char *const *argv, CommandOptions &options, std::string &error) {
    // Starts from the defaults, so nothing from an earlier use of the same object survives.
    options = CommandOptions{};
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Only a leading double dash marks an option: "-" and "-x" count as file arguments. Once
        // optionsEnded is set, even "--odd.mid" does.
        if (optionsEnded || argument.size() < 2 || argument.substr(0, 2) != "--") {
            positional.emplace_back(argument);
            continue;
        }
        // Must come before the value options are looked up, as a bare "--" is a separator and
        // names no option.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Leaves at once, skipping the file count and format checks, so --help works without
        // files. A bad option standing before it is still reported first.
        if (argument == "--help") {
            options.help = true;
            return true;
        }
        if (argument == "--quiet") {
            options.quiet = true;
            continue;
        }
        std::string_view name;
        std::string_view value;
        // These are the options that carry a value; --help and --quiet are dealt with above
        // because they have none. A new one needs both its name in this list and a branch below
        // that stores its value.
        if (!host::takeOptionValue(
                argument,
                {"--rate", "--block", "--tail", "--max-seconds", "--param", "--preset", "--editor-png", "--plugin-id"},
                argc, argv, i, name, value, error))
            return false;
        if (name == "--rate" && !parseSampleRate(value, options.sampleRate)) {
            error = "--rate must be a whole number of hertz from " + std::to_string(kLowestRenderRate) + " to " +
                    std::to_string(kHighestRenderRate) + ", not " + quoted(value);
            return false;
        }
        if (name == "--block" && !parseBlockSize(value, options.blockSize)) {
            error = "--block must be a whole number of frames from 1 to " + std::to_string(kLargestBlockSize) +
                    ", not " + quoted(value);
            return false;
        }
        if (name == "--tail" && !parseTail(value, options.tailSeconds)) {
            // The cast drops the six decimals std::to_string gives a double (60.0 would read
            // "60.000000"). The message therefore matches the limit only while the limit is a
            // whole number.
            error = "--tail must be a number of seconds from 0 to " +
                    std::to_string(static_cast<int>(kLongestTailSeconds)) + ", not " + quoted(value);
            return false;
        }
        if (name == "--max-seconds" && !parseMaxSeconds(value, options.maxSeconds)) {
            error = "--max-seconds must be a number of seconds from 0 to " +
                    std::to_string(static_cast<long long>(kLongestMaxSeconds)) + ", not " + quoted(value);
            return false;
        }
        if (name == "--editor-png") {
            if (value.empty()) {
                error = "--editor-png needs a file name";
                return false;
            }
            options.editorPngPath = std::string(value);
        }
        if (name == "--preset") {
            if (value.empty()) {
                error = "--preset needs a preset's name";
                return false;
            }
            options.presetName = std::string(value);
        }
        if (name == "--plugin-id") {
            if (value.empty()) {
                error = "--plugin-id needs a plug-in's id";
                return false;
            }
            options.pluginId = std::string(value);
        }
        if (name == "--param") {
            ParameterSetting setting;
            if (!parseParameter(value, setting)) {
                error = "--param must be NAME_OR_INDEX=VALUE with a value from 0 to 1, not " + quoted(value);
                return false;
            }
            options.parameters.push_back(setting);
        }
    }
    // Counted after the loop, since files and options may be mixed. The plural follows the count:
    // "1 file argument", but "0 file arguments" and "2 file arguments".
    if (positional.size() != 3) {
        error = "expected PLUGIN MIDI OUT, got " + std::to_string(positional.size()) + " file argument" +
                (positional.size() == 1 ? "" : "s") + " (see --help)";
        return false;
    }
    options.pluginPath = positional[0];
    options.midiPath = positional[1];
    options.outputPath = positional[2];
    // The format comes from the output's name alone, and both checks below depend on it, so an
    // unknown extension has to be refused first.
    const std::optional<OutputFormat> format = outputFormatForPath(options.outputPath);
    if (!format) {
        error = "cannot write " + options.outputPath + ": the name must end in " + acceptedExtensions() +
                ", which choose the file's format";
        return false;
    }
    options.outputFormat = *format;
    // An empty string from either refusal function means there is no objection; otherwise its text
    // becomes the end of the error message.
    if (const std::string refusal = formatRefusal(*format); !refusal.empty()) {
        error = "cannot write " + options.outputPath + ": " + refusal;
        return false;
    }
    // Has to wait until the loop is over, because --rate may follow OUT on the command line and
    // the rate is judged together with the format.
    if (const std::string refusal = sampleRateRefusal(*format, options.sampleRate); !refusal.empty()) {
        error = "cannot write " + options.outputPath + ": " + refusal;
        return false;
    }
    return true;
}

// Neighbouring literals are joined by the compiler, and the platform branches sit inside such
// runs, so each branch must leave a valid expression on both sides. The bounds of --rate and
// --block and their defaults follow the constants, but the defaults shown for --tail and
// --max-seconds are typed into the text and must be edited by hand if they change.
std::string usageText() {
    return "usage: quorvane-host PLUGIN MIDI OUT [--rate HZ] [--block N] [--tail SECONDS]\n"
           "                     [--max-seconds S] [--preset NAME] [--param NAME_OR_INDEX=VALUE ...]\n"
           "                     [--editor-png FILE] [--plugin-id ID] [--quiet]\n"
           "\n"
#if defined(_WIN32)
           "Plays a Standard MIDI File through a VST 2, CLAP or VST 3 plug-in (PLUGIN a .dll, a .clap\n"
           "file or a .vst3 bundle) and writes what it renders to an audio file, one channel per\n"
           "plug-in output. The extension of OUT, in any letter case, chooses the file's format:\n"
#else
           "Plays a Standard MIDI File through a VST 2, CLAP, VST 3 or LV2 plug-in (PLUGIN a .so, a\n"
           ".clap file, a .vst3 bundle, an LV2 bundle directory, or an installed LV2 plug-in's URI)\n"
           "and writes what it renders to an audio file, one channel per plug-in output. The\n"
           "extension of OUT, in any letter case, chooses the file's format:\n"
#endif
           "\n"
           "  .wav          32-bit float WAV, or RF64 when the render passes 4 GiB\n"
           "  .rf64         32-bit float RF64\n"
           "  .w64          32-bit float Sony Wave64\n"
           "  .aiff, .aif   32-bit float AIFF-C, up to 2 GiB\n"
           "  .flac         24-bit FLAC, up to 8 channels, at any rate up to 65535 Hz and above\n"
           "                that at multiples of 10 Hz up to 655350 Hz; samples beyond full\n"
           "                scale are clipped to it and counted in the summary, and samples that\n"
           "                are not finite numbers are written as silence\n"
           "\n"
           "OUT appears only once it is complete. It may replace a regular file (through a symbolic\n"
           "link, the file the link names), never a directory, a device, a FIFO or a socket, and never\n"
           "the MIDI file or the plug-in the render reads, by any name. A render that takes more than a\n"
           "second shows its progress on stderr when that is a terminal.\n"
           "\n"
           "  --rate HZ        sample rate, " +
           std::to_string(kLowestRenderRate) + " to " + std::to_string(kHighestRenderRate) + " (default " +
           std::to_string(kDefaultSampleRate) +
           ")\n"
           "  --block N        frames per render call, 1 to " +
           std::to_string(kLargestBlockSize) + " (default " + std::to_string(kDefaultBlockSize) +
           ")\n"
           "  --tail SECONDS   time rendered after the end of the MIDI file (default 2)\n"
           "  --max-seconds S  refuses, before writing anything, a render longer than S seconds,\n"
           "                   the MIDI file and the tail together (default 3600)\n"
           "  --preset NAME    loads the plug-in's preset NAME (in any letter case) before playing,\n"
           "                   as a host's preset menu does: a CLAP module's preset discovery, a\n"
           "                   VST 3 program list, an LV2 plug-in's presets; --param settings\n"
           "                   come after it\n"
           "  --param P=V      sets parameter P (an index or a name) to V, from 0 to 1, before\n"
           "                   playing; may be given more than once\n"
           "  --editor-png FILE  after rendering, opens the plug-in's editor on the current display\n"
           "                   and writes a picture of it to FILE (PNG); a missing display or\n"
           "                   editor, or a FILE that cannot be written, is refused before rendering\n"
           "  --plugin-id ID   the plug-in to play from a file that holds several (default: its\n"
           "                   first): a CLAP plug-in's id, a VST 3 class's name"
#if defined(_WIN32)
           "\n"
#else
           ", or in an LV2\n"
           "                   bundle a plug-in's URI; an LV2 plug-in given as PLUGIN by its URI\n"
           "                   needs none\n"
#endif
           "  --quiet          prints only the summary line, and no progress\n"
           "  --version        prints the version, and exits\n";
}

}  // namespace quorvane::host
