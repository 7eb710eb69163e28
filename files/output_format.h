// The audio file formats quorvane-host writes, chosen by the output file's extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::host {

enum class OutputFormat {
    // 32-bit float; RF64 when the file would pass the 4 GiB that a RIFF header can count.
    Wav,
    // 32-bit float RF64, whatever the length.
    Rf64,
    // 32-bit float Sony Wave64.
    Wave64,
    // 32-bit float AIFF-C.
    Aiff,
    // 24-bit integer FLAC, which has no float samples.
    Flac,
};

// The format a file name's extension asks for, in any letter case; none for any other name.
std::optional<OutputFormat> outputFormatForPath(std::string_view path);

// The extensions accepted, for messages: ".wav, .flac, .aiff, .aif, .w64 or .rf64".
std::string acceptedExtensions();

// Why this build cannot write `format`, in one phrase for "cannot write OUT: ...", or nothing
// when it can. The Windows build has no audio file library and writes 32-bit float WAV only.
std::string formatRefusal(OutputFormat format);

// The format's usual name, for messages: "WAV", "AIFF-C", ...
const char *formatName(OutputFormat format);

// The size of `frames` frames of 32-bit samples, for messages: "2.5 GiB".
std::string gibibytes(std::int64_t frames, int channels);

}  // namespace quorvane::host
