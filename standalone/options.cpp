/*
 * Turns the command line into an Options value and builds the usage text. parseOptions goes
 * through the arguments from left to right, handling plain flags itself and leaving options with a
 * value to host::takeOptionValue, then checks each value before the next argument. The first
 * mistake ends the parsing with a one-line error. Preset names in both the errors and the usage
 * text come from factoryPresets, so they follow that table.
 */
#include "standalone/options.h"

#include <string_view>

#include "core/presets.h"
#include "hosting/option_parsing.h"

namespace quorvane::standalone {

using host::parseNumber;
using host::quoted;

namespace {

// Quoted and separated by commas, for the error about an unknown preset.
std::string presetList() {
    std::string names;
    for (const Preset &preset : factoryPresets()) names += (names.empty() ? "" : ", ") + quoted(preset.name);
    return names;
}

// The names as lines of the usage text, each indented under its option.
std::string presetLines(std::size_t indent, std::size_t width) {
    std::string lines(indent, ' ');
    std::size_t column = indent;
    const auto presets = factoryPresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // The comma counts as part of the word, so a line break cannot leave it at the start of
        // the next line.
        const std::string word = std::string(presets[i].name) + (i + 1 < presets.size() ? "," : "");
        // The extra 1 is the space before the word. With a width of 88 and the column at 80, a
        // word of 7 still fits and one of 8 moves to a new line. The first test keeps a word wider
        // than the line from leaving an empty line before it.
        if (column > indent && column + 1 + word.size() > width) {
            lines += "\n" + std::string(indent, ' ');
            column = indent;
        }
        if (column > indent) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
    }
    return lines + "\n";
}

}  // namespace

// Starts from the defaults, so nothing is left from an earlier call. An option given again
// overwrites its field. After a false return the options may be partly filled in and are not to be
// used.
bool parseOptions(int argc, const char *const *argv, Options &options, std::string &error) {
    options = Options{};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Returns at once, so arguments after it are not checked: "--help --rate x" shows the
        // usage, while "--rate x --help" is an error. The flags below go on to the next argument
        // instead, so a mistake after --list is still reported.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return true;
        }
        if (argument == "--list") {
            options.list = true;
            continue;
        }
        if (argument == "--no-connect") {
            options.noConnect = true;
            continue;
        }
        if (argument == "--reset") {
            options.reset = true;
            continue;
        }
        std::string_view name;
        std::string_view value;
        // Each name in this list needs a branch below. The last branch takes whatever is left as
        // --block without testing the name, so a name added here alone would be read as a block
        // size.
        if (!host::takeOptionValue(argument,
                                   {"--audio-api", "--device", "--midi-in", "--rate", "--block", "--scale", "--preset"},
                                   argc, argv, i, name, value, error))
            return false;
        if (name == "--scale") {
            // Compared as text, so "2.0" or "02" is refused. A scale left at 0 makes the program
            // ask the desktop, which may answer with a fraction that this option does not accept.
            if (value != "1" && value != "2") {
                error = "--scale must be 1 or 2, not " + quoted(value);
                return false;
            }
            options.scale = value == "1" ? 1 : 2;
        } else if (name == "--audio-api") {
            if (value == "jack") {
                options.audioApi = AudioApi::Jack;
            } else if (value == "pulse") {
                options.audioApi = AudioApi::Pulse;
            } else if (value == "alsa") {
                options.audioApi = AudioApi::Alsa;
            } else {
                error = "--audio-api must be jack, pulse or alsa, not " + quoted(value);
                return false;
            }
        } else if (name == "--device" || name == "--midi-in") {
            // Whether a device or input of that name exists is not checked here; that comes out
            // when the audio output is opened.
            if (value.empty()) {
                error = std::string(name) + " needs a name (see --list)";
                return false;
            }
            (name == "--device" ? options.device : options.midiIn) = std::string(value);
        } else if (name == "--preset") {
            // Checked here so that a misspelt name stops the program before a window or a stream
            // is opened. The name is what is kept, and the preset is looked up again when it is
            // applied.
            if (findPreset(value) == nullptr) {
                error = "--preset must be one of " + presetList() + ", not " + quoted(value);
                return false;
            }
            options.preset = std::string(value);
        } else if (name == "--rate") {
            // The number is parsed straight into the options, so one outside the range may already
            // be stored when it is refused. Both limits are themselves allowed.
            if (!parseNumber(value, options.sampleRate) || options.sampleRate < kLowestRate ||
                options.sampleRate > kHighestRate) {
                error = "--rate must be a whole number of hertz from " + std::to_string(kLowestRate) + " to " +
                        std::to_string(kHighestRate) + ", not " + quoted(value);
                return false;
            }
        } else if (!parseNumber(value, options.blockSize) || options.blockSize < kSmallestBlock ||
                   options.blockSize > kLargestBlock) {
            // Reached both for text that is not a number and for a number out of range; the one
            // message covers both.
            error = "--block must be a whole number of frames from " + std::to_string(kSmallestBlock) + " to " +
                    std::to_string(kLargestBlock) + ", not " + quoted(value);
            return false;
        }
    }
    return true;
}

// Written by hand apart from the preset names, so a change to the options above has to be made
// here too. The 20 given to presetLines is the column where the descriptions start, which lines
// the names up under them. Its result ends in a line break, so the --version line starts on a line
// of its own.
std::string usageText() {
    return "usage: quorvane [--audio-api jack|pulse|alsa] [--device NAME] [--midi-in NAME]\n"
           "                [--rate HZ] [--block N] [--scale 1|2] [--preset NAME] [--no-connect] [--reset]\n"
           "                [--list]\n"
           "\n"
           "Plays Quorvane on its own: its editor in a window, the sound through the sound card.\n"
           "Drag on the pad to play; MIDI notes play it too. Page Down and Page Up (or + and -)\n"
           "step through the factory presets, whose name the window's title shows.\n"
           "\n"
           "  --list            shows the audio outputs and MIDI inputs there are, and exits\n"
           "  --audio-api API   jack, pulse or alsa (default: JACK where a server runs, else\n"
           "                    PulseAudio, else ALSA)\n"
           "  --device NAME     the output device (on JACK: the client whose playback ports\n"
           "                    to connect to), by name or number as --list shows it\n"
           "  --midi-in NAME    the MIDI input to play from (default: every one there is)\n"
           "  --rate HZ         sample rate (on JACK it must be the server's)\n"
           "  --block N         frames per block (on JACK it must be the server's)\n"
           "  --scale 1|2       draws the editor at 1x or 2x (default: as the desktop asks,\n"
           "                    by GDK_SCALE or the Xft.dpi resource)\n"
           "  --no-connect      on JACK, makes no connections of its own\n"
           "  --reset           starts from the default settings instead of the saved ones\n"
           "  --preset NAME     starts from a factory preset's knobs (the pad's targets stay):\n" +
           presetLines(20, 88) +
           "  --version         prints the version, and exits\n"
           "\n"
           "The knob settings are kept in $XDG_CONFIG_HOME/quorvane/settings (or\n"
           "~/.config/quorvane/settings) and restored at the next start.\n";
}

}  // namespace quorvane::standalone
