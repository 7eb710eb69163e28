// The command line of the standalone instrument.
#pragma once

#include <cstdint>
#include <string>

namespace quorvane::standalone {

enum class AudioApi { Automatic, Jack, Pulse, Alsa };

struct Options {
    bool list = false;
    bool help = false;
    AudioApi audioApi = AudioApi::Automatic;
    // Empty: the default device, or on JACK the first two physical playback ports.
    std::string device;
    // Empty: every MIDI input there is (on JACK, every physical MIDI capture port).
    std::string midiIn;
    // 0: the device's or server's own.
    int sampleRate = 0;
    std::int32_t blockSize = 0;
    bool noConnect = false;
    bool reset = false;
    // The editor's scale, 1 or 2; 0: the desktop's (standalone/desktop_scale.h).
    int scale = 0;
    // A factory preset to start from, by its name or id; empty for the saved knobs.
    std::string preset;
};

inline constexpr int kLowestRate = 8000;
inline constexpr int kHighestRate = 384000;
inline constexpr std::int32_t kSmallestBlock = 16;
inline constexpr std::int32_t kLargestBlock = 8192;

// Returns false with `error` set to one line when the arguments are unusable.
bool parseOptions(int argc, const char *const *argv, Options &options, std::string &error);

std::string usageText();

}  // namespace quorvane::standalone
