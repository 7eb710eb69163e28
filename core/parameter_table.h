// The seven parameters as every format describes them: one table that the format adapters, the
// editor, the standalone and the tests all read instead of repeating it.
//
// The values themselves live in the engine's ParameterBlock (engine/parameters.h), indexed as
// here. Each row gives what a host shows (name, the common label, the display text of
// core/parameter_text.h), what a format that names its controls by identifier needs (the symbol:
// a lower-case identifier, stable for ever as hosts store it), the default and the range.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/parameters.h"

namespace quorvane {

// A note's pitch target: note 69 (A4) lies at 0.5, each octave 12/96 further; notes up to 21 (A0)
// all give the lowest pitch, and notes above 117 reach past 1. The one mapping from note numbers
// to the pitch target, which also sets that parameter's upper limit.
constexpr float pitchTargetOfNote(int note) {
    const auto pitch = static_cast<float>((note - 21) / 96.0);
    return pitch < 0.0f ? 0.0f : pitch;
}

inline constexpr int kHighestNote = 127;
inline constexpr float kHighestPitchTarget = pitchTargetOfNote(kHighestNote);

// Who moves a parameter, which decides how each format presents it.
// - Knob: only the user moves it (a knob, or the host). Knob moves reach the host as changes it
//   records (VST 2 automation, CLAP and VST 3 parameter gestures), and formats that flag
//   automatable parameters flag these.
// - Targets: the instrument moves it itself while it plays (the pad, notes, the loudness decay),
//   and never tells the host. A format that lets a plug-in say so marks these as not automatable,
//   since an automation lane would fight the player; VST 2 has no such mark and answers that every
//   parameter can be automated.
enum class ParameterWriter { Targets, Knob };

// The two groups the parameters fall into, for formats that group them (CLAP modules, VST 3
// units, LV2 port groups): one spring each.
enum class ParameterGroup { Pitch, Loudness };

inline constexpr std::string_view kPitchGroupName = "Pitch";
inline constexpr std::string_view kLoudnessGroupName = "Loudness";

constexpr std::string_view groupName(ParameterGroup group) {
    return group == ParameterGroup::Pitch ? kPitchGroupName : kLoudnessGroupName;
}

struct ParameterInfo {
    ParameterIndex index;
    std::string_view name;    // shown to the user, at most eight characters
    std::string_view symbol;  // identifier for formats that need one
    ParameterWriter writer;
    float defaultValue;
    float lowerLimit;
    float upperLimit;
    // What formats that can say more than eight characters show: the group's name and the role.
    std::string_view fullName;
    ParameterGroup group;
};

inline constexpr std::string_view kParameterLabel = "Units";

inline constexpr std::array<ParameterInfo, kNumParameters> kParameters{{
    {kFrqTarg, "FrqTarg", "frq_targ", ParameterWriter::Targets, kInitialParameterValue, 0.0f, kHighestPitchTarget,
     "Pitch target", ParameterGroup::Pitch},
    {kFrqOSht, "FrqOSht", "frq_osht", ParameterWriter::Knob, kInitialParameterValue, 0.0f, 1.0f, "Pitch overshoot",
     ParameterGroup::Pitch},
    {kFrqRate, "FrqRate", "frq_rate", ParameterWriter::Knob, kInitialParameterValue, 0.0f, 1.0f, "Pitch rate",
     ParameterGroup::Pitch},
    {kAmpDcy, "AmpDcy", "amp_dcy", ParameterWriter::Knob, kInitialParameterValue, 0.0f, 1.0f, "Loudness decay",
     ParameterGroup::Loudness},
    {kAmpTarg, "AmpTarg", "amp_targ", ParameterWriter::Targets, kInitialParameterValue, 0.0f, 1.0f, "Loudness target",
     ParameterGroup::Loudness},
    {kAmpOSht, "AmpOSht", "amp_osht", ParameterWriter::Knob, kInitialParameterValue, 0.0f, 1.0f, "Loudness overshoot",
     ParameterGroup::Loudness},
    {kAmpRate, "AmpRate", "amp_rate", ParameterWriter::Knob, kInitialParameterValue, 0.0f, 1.0f, "Loudness rate",
     ParameterGroup::Loudness},
}};

constexpr bool isAutomatable(const ParameterInfo &parameter) {
    return parameter.writer == ParameterWriter::Knob;
}

// A value as the instrument keeps it: within the parameter's range, a not-a-number at the lower limit.
constexpr float limitToRange(ParameterIndex index, float value) {
    return limitTo(value, kParameters[index].lowerLimit, kParameters[index].upperLimit);
}

static_assert([] {
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
        if (kParameters[i].index != static_cast<ParameterIndex>(i)) return false;
    }
    return true;
}());

}  // namespace quorvane
