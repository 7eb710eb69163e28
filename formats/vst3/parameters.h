// The seven parameters as VST 3 shows them: ids are the table's indices, and a normalized value
// runs linearly over the parameter's range (0 to 1 for the knobs, 0 to the highest note's pitch
// for FrqTarg, which notes above 117 push past 1).
#pragma once

#include <cmath>

#include "core/parameter_table.h"
#include "interfaces/vst3.h"

namespace quorvane::vst3adapter {

inline bool isParameterId(vst3::ParamID id) {
    return id < static_cast<vst3::ParamID>(kNumParameters);
}

inline double toNormalized(ParameterIndex index, double plain) {
    const ParameterInfo &info = kParameters[index];
    const double normalized = (plain - info.lowerLimit) / (static_cast<double>(info.upperLimit) - info.lowerLimit);
    if (normalized > 1.0) return 1.0;
    return normalized >= 0.0 ? normalized : 0.0;
}

// A normalized value as the instrument keeps it, rounded once to 32 bits; not-a-number and values
// outside 0 to 1 fall to the range's ends first. Within 0 to 1 the value lands inside the range
// (its ends are floats and each rounding keeps the order), so this is the path's only clamp: the
// instrument's setParameter, which limits whatever any format sends, finds nothing to change.
inline float toPlain(ParameterIndex index, double normalized) {
    const ParameterInfo &info = kParameters[index];
    if (normalized > 1.0) normalized = 1.0;
    if (!(normalized >= 0.0)) normalized = 0.0;
    return static_cast<float>(info.lowerLimit + normalized * (static_cast<double>(info.upperLimit) - info.lowerLimit));
}

}  // namespace quorvane::vst3adapter
