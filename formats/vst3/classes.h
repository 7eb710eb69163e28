// The two classes the factory makes: the audio module (the processor, which plays) and its edit
// controller (parameters, state for the host's generic view, and the editor).
#pragma once

#include "core/identity.h"
#include "interfaces/vst3.h"

namespace quorvane::vst3adapter {

inline constexpr vst3::Uid kProcessorId =
    vst3::Uid::fromNumbers(identity::kVst3ProcessorId[0], identity::kVst3ProcessorId[1], identity::kVst3ProcessorId[2],
                           identity::kVst3ProcessorId[3]);
inline constexpr vst3::Uid kControllerId =
    vst3::Uid::fromNumbers(identity::kVst3ControllerId[0], identity::kVst3ControllerId[1],
                           identity::kVst3ControllerId[2], identity::kVst3ControllerId[3]);

// Each answers a new object with one reference, seen as FUnknown, or null when out of memory.
vst3::FUnknown *createProcessor();
vst3::FUnknown *createController();

}  // namespace quorvane::vst3adapter
