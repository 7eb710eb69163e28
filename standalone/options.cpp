#include "standalone/options.h"

#include <string_view>

#include "hosting/option_parsing.h"

namespace quorvane::standalone {

using host::parseNumber;
using host::quoted;

bool parseOptions(int argc, const char *const *argv, Options &options, std::string &error) {
    options = Options{};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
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
        if (!host::takeOptionValue(argument, {"--audio-api", "--device", "--midi-in", "--rate", "--block", "--scale"},
                                   argc, argv, i, name, value, error))
            return false;
        if (name == "--scale") {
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
            if (value.empty()) {
                error = std::string(name) + " needs a name (see --list)";
                return false;
            }
            (name == "--device" ? options.device : options.midiIn) = std::string(value);
        } else if (name == "--rate") {
            if (!parseNumber(value, options.sampleRate) || options.sampleRate < kLowestRate ||
                options.sampleRate > kHighestRate) {
                error = "--rate must be a whole number of hertz from " + std::to_string(kLowestRate) + " to " +
                        std::to_string(kHighestRate) + ", not " + quoted(value);
                return false;
            }
        } else if (!parseNumber(value, options.blockSize) || options.blockSize < kSmallestBlock ||
                   options.blockSize > kLargestBlock) {
            error = "--block must be a whole number of frames from " + std::to_string(kSmallestBlock) + " to " +
                    std::to_string(kLargestBlock) + ", not " + quoted(value);
            return false;
        }
    }
    return true;
}

std::string usageText() {
    return "usage: quorvane [--audio-api jack|pulse|alsa] [--device NAME] [--midi-in NAME]\n"
           "                [--rate HZ] [--block N] [--scale 1|2] [--no-connect] [--reset] [--list]\n"
           "\n"
           "Plays Quorvane on its own: its editor in a window, the sound through the sound card.\n"
           "Drag on the pad to play; MIDI notes play it too.\n"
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
           "  --version         prints the version, and exits\n"
           "\n"
           "The knob settings are kept in $XDG_CONFIG_HOME/quorvane/settings (or\n"
           "~/.config/quorvane/settings) and restored at the next start.\n";
}

}  // namespace quorvane::standalone
