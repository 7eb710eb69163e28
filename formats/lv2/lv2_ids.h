// The names the LV2 build uses beside its identity (core/identity.h): the URIs of its messages
// and state, its files and its ports. Hosts store projects under these, so none of them may
// change once released.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/identity.h"
#include "core/parameter_table.h"

namespace quorvane::lv2 {

inline constexpr std::string_view kPluginUri = identity::kLv2PluginUri;
inline constexpr std::string_view kEditorUri = identity::kLv2EditorUri;

// The editor's pad gesture, sent to the plug-in as one atom object per press, move and release.
inline constexpr std::string_view kPadMessageUri = "urn:quorvane:lv2:pad";
inline constexpr std::string_view kPadHeldUri = "urn:quorvane:lv2:pad#held";
inline constexpr std::string_view kPadPitchUri = "urn:quorvane:lv2:pad#pitch";
inline constexpr std::string_view kPadLoudnessUri = "urn:quorvane:lv2:pad#loudness";

// The targets notes and the pad set, which no control port carries: kept by the state extension.
inline constexpr std::string_view kStatePitchTargetUri = "urn:quorvane:lv2:state#pitchTarget";
inline constexpr std::string_view kStateLoudnessTargetUri = "urn:quorvane:lv2:state#loudnessTarget";

inline constexpr std::string_view kBundleName = "Quorvane.lv2";
inline constexpr std::string_view kPluginBinary = "quorvane_dsp.so";
inline constexpr std::string_view kEditorBinary = "quorvane_ui.so";
inline constexpr std::string_view kPluginTurtle = "quorvane.ttl";
inline constexpr std::string_view kEditorTurtle = "quorvane_ui.ttl";
inline constexpr std::string_view kPresetTurtle = "presets.ttl";

// A factory preset is this prefix and its id (core/presets.h); the parameter groups likewise.
inline constexpr std::string_view kPresetUriPrefix = "urn:quorvane:lv2:preset:";
inline constexpr std::string_view kGroupUriPrefix = "urn:quorvane:lv2:group:";

// Port indices. The seven parameters come first, each at its parameter index, so a control
// port's index is the parameter's everywhere.
enum Port : std::uint32_t {
    kFirstParameterPort = 0,
    kLeftOutputPort = kNumParameters,
    kRightOutputPort,
    kEventsPort,
    // What the editor draws and no input carries: where the voice is, and the targets as notes,
    // the pad and the loudness decay have left them.
    kPitchPositionPort,
    kLoudnessPositionPort,
    kPitchTargetPort,
    kLoudnessTargetPort,
    kNumPorts,
};

}  // namespace quorvane::lv2
