/*
 * Picks an output format from the suffix of a path's last component and words the texts that
 * messages about formats need. One table drives both the lookup and the list of accepted
 * extensions, so an entry added there reaches both, while the names and refusals go by the enum
 * value.
 */
#include "files/output_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace quorvane::host {
namespace {

struct Extension {
    std::string_view text;
    OutputFormat format;
};

// No two texts are equal, so the order shows only in the list that acceptedExtensions builds.
constexpr std::array<Extension, 6> kExtensions{{
    {".wav", OutputFormat::Wav},
    {".flac", OutputFormat::Flac},
    {".aiff", OutputFormat::Aiff},
    {".aif", OutputFormat::Aiff},
    {".w64", OutputFormat::Wave64},
    {".rf64", OutputFormat::Rf64},
}};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, which a non-ASCII char
               // can be without the cast.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<OutputFormat> outputFormatForPath(std::string_view path) {
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    // Dots in directory names must not count: "out.wav/mix" leaves "mix", which has no extension.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A name that is nothing but its extension (".wav") is a hidden file without one.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    // The dot stays in, as in the table: "mix.old.WAV" gives ".WAV", which matches ".wav".
    const std::string_view extension = name.substr(dot);
    for (const Extension &known : kExtensions) {
        if (equalIgnoringCase(extension, known.text)) return known.format;
    }
    return std::nullopt;
}

std::string acceptedExtensions() {
    std::string list;
    for (std::size_t i = 0; i < kExtensions.size(); ++i) {
        // With six entries, indices 1 to 4 are preceded by a comma and index 5 by "or".
        if (i > 0) list += i + 1 == kExtensions.size() ? " or " : ", ";
        list += kExtensions[i].text;
    }
    return list;
}

std::string formatRefusal(OutputFormat format) {
#if defined(_WIN32)
    if (format != OutputFormat::Wav) {
        return std::string("the Windows build writes 32-bit float WAV (.wav) only, not ") + formatName(format);
    }
#else
    static_cast<void>(format);
#endif
    return {};
}

const char *formatName(OutputFormat format) {
    switch (format) {
    case OutputFormat::Wav:
        return "WAV";
    case OutputFormat::Rf64:
        return "RF64";
    case OutputFormat::Wave64:
        return "Wave64";
    case OutputFormat::Aiff:
        return "AIFF-C";
    case OutputFormat::Flac:
        return "FLAC";
    }
    return "";
}

std::string gibibytes(std::int64_t frames, int channels) {
    char text[32];
    // The frame count becomes a double before multiplying, so no integer can overflow. 335544320
    // stereo frames at 4 bytes a sample come to 2.5 GiB.
    std::snprintf(text, sizeof text, "%.1f GiB",
                  static_cast<double>(frames) * channels * 4.0 / (1024.0 * 1024.0 * 1024.0));
    return text;
}

}  // namespace quorvane::host
