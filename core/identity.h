// Who the instrument is, to every host in every format: written here once.
//
// The version comes from the project's version in the build (CMakeLists.txt at the top). Each
// format's adapter takes its own ids from here; an id a format fixes for ever (a host stores it in
// its projects) must never change once released.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/version.h"

namespace quorvane::identity {

inline constexpr std::string_view kName = "Quorvane";

// Who makes it, where formats have a field for that (VST 2 has none filled, as it always had):
// hosts list the instrument as "Quorvane by Quorvane". The build reads these three lines too, for
// the descriptions hosts read without loading a binary.
inline constexpr std::string_view kVendor = "Quorvane";
inline constexpr std::string_view kVendorUrl = "https://quorvane.org";
inline constexpr std::string_view kVendorEmail = "mailto:info@quorvane.org";

// The four-character code that identifies the instrument, the first character in the most
// significant byte where a format packs it into one number.
inline constexpr char kFourCharacterCode[5] = "Quor";

constexpr std::int32_t packFourCharacters(const char (&text)[5]) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])));
}

struct Version {
    int major;
    int minor;
    int patch;
};

inline constexpr Version kVersion{QUORVANE_VERSION_MAJOR, QUORVANE_VERSION_MINOR, QUORVANE_VERSION_PATCH};
inline constexpr std::string_view kVersionText = QUORVANE_VERSION_TEXT;

// No inputs; one stereo pair out, left first.
inline constexpr int kNumInputs = 0;
inline constexpr int kNumOutputs = 2;
inline constexpr std::array<std::string_view, kNumOutputs> kOutputNames{"Quorvane L", "Quorvane R"};

// VST 2: the unique id is the packed four-character code, and the version is the project's major
// version as one whole number (1 since the first release, which hosts keyed their projects on).
inline constexpr std::int32_t kVst2UniqueId = packFourCharacters(kFourCharacterCode);
inline constexpr std::int32_t kVst2Version = kVersion.major;

// CLAP: the plug-in's id in reverse-domain form, which hosts store in their projects; it stays
// as it is for ever.
inline constexpr std::string_view kClapId = "org.quorvane.instrument";

// VST 3: the class ids of the audio module and of its edit controller, as the four numbers hosts
// print. Hosts keep them in their projects, so they never change.
inline constexpr std::array<std::uint32_t, 4> kVst3ProcessorId{0x2E727F68, 0xAB024C6A, 0x9DEE6BDE, 0x47E0F4D4};
inline constexpr std::array<std::uint32_t, 4> kVst3ControllerId{0x28F7ADB4, 0x074A4F18, 0xBBE9370D, 0xE9DCD031};

// LV2: the plug-in's and its editor's URIs, under which hosts store projects.
inline constexpr std::string_view kLv2PluginUri = "urn:quorvane:lv2:instrument";
inline constexpr std::string_view kLv2EditorUri = "urn:quorvane:lv2:editor";

// Further formats add their ids here, beside the ones above.

}  // namespace quorvane::identity
