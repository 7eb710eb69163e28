// The factory presets as VST 3 shows them: one program list on the root unit, selected through a
// program-change parameter of its own beside the seven, and the two units the seven are grouped
// in. The ids are stored in hosts' projects and never change.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/parameter_table.h"
#include "core/presets.h"
#include "interfaces/vst3.h"

namespace quorvane::vst3adapter {

// After the seven, so their ids stay their indices.
inline constexpr vst3::ParamID kProgramChangeId = kNumParameters;
inline constexpr vst3::ProgramListID kFactoryProgramListId = 1;

// The units: the root, then one for each group.
inline constexpr vst3::UnitID kPitchUnitId = 1;
inline constexpr vst3::UnitID kLoudnessUnitId = 2;

constexpr vst3::UnitID unitOf(ParameterGroup group) {
    return group == ParameterGroup::Pitch ? kPitchUnitId : kLoudnessUnitId;
}

inline vst3::int32 programCount() {
    return static_cast<vst3::int32>(factoryPresets().size());
}

// The program a normalized value of the program-change parameter selects: steps of 1 / (count - 1),
// the nearest one taken; not-a-number gives the first.
inline vst3::int32 programOfNormalized(double normalized) {
    const vst3::int32 last = programCount() - 1;
    if (!(normalized >= 0.0)) return 0;
    if (normalized >= 1.0) return last;
    return static_cast<vst3::int32>(std::lround(normalized * last));
}

inline double normalizedOfProgram(vst3::int32 program) {
    const vst3::int32 last = programCount() - 1;
    return last > 0 ? static_cast<double>(program) / last : 0.0;
}

}  // namespace quorvane::vst3adapter
