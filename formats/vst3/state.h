// The processor's state in a host's project: the core's versioned state bytes
// (core/instrument_state.h), through the host's stream. The controller reads the same bytes
// through setComponentState.
#pragma once

#include "core/instrument_state.h"
#include "interfaces/vst3.h"

namespace quorvane::vst3adapter {

bool writeState(vst3::IBStream *stream, const ParameterValues &values);

// Anything but a whole state of a version the core knows, with every value finite, is refused and
// leaves `values` as it was; values outside a parameter's range are brought into it.
bool readState(vst3::IBStream *stream, ParameterValues &values);

}  // namespace quorvane::vst3adapter
