// The command line of quorvane-host: what to play, through what, into which file, and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/output_format.h"
#include "hosting/hosted_instrument.h"

namespace quorvane::host {

struct ParameterSetting {
    // A parameter's index or its name as the plug-in gives it.
    std::string nameOrIndex;
    float value = 0.0f;
};

struct CommandOptions {
    std::string pluginPath;
    // Which plug-in of a file that holds several (a CLAP module); empty for its first or only one.
    std::string pluginId;
    std::string midiPath;
    std::string outputPath;
    OutputFormat outputFormat = OutputFormat::Wav;
    int sampleRate = kDefaultSampleRate;
    std::int32_t blockSize = kDefaultBlockSize;
    double tailSeconds = 2.0;
    // The longest render accepted, the MIDI file's length and the tail together.
    double maxSeconds = 3600.0;
    // A preset to load, by the name the plug-in lists it under, before the parameters are set.
    std::string presetName;
    std::vector<ParameterSetting> parameters;
    // Where to write a picture of the plug-in's editor after the render; empty for none.
    std::string editorPngPath;
    bool quiet = false;
    bool help = false;
};

// The rates the command renders at, from 1 kHz to the highest any audio interface offers. The host
// plays any plug-in, so this is its own choice: a plug-in may still ignore some of these rates.
inline constexpr int kLowestRenderRate = 1000;
inline constexpr int kHighestRenderRate = 768000;
inline constexpr std::int32_t kLargestBlockSize = 65536;
inline constexpr double kLongestTailSeconds = 3600.0;
// Far beyond any render, and small enough that a frame count of it never overflows.
inline constexpr double kLongestMaxSeconds = 1.0e9;

// Returns false with `error` set to one line when the arguments are unusable.
bool parseCommandLine(int argc, const char *const *argv, CommandOptions &options, std::string &error);

std::string usageText();

}  // namespace quorvane::host
