// The saved state of the instrument: the seven parameter values, versioned, so a later build can
// read what this one saved and refuse what it cannot understand.
//
// Layout (little-endian): the four characters "Quor", the format version as a 32-bit number (1),
// then the seven values as 32-bit floats in parameter order. The processor and the controller
// both read it (the controller through setComponentState).
#pragma once

#include <array>
#include <cstdint>

#include "engine/parameters.h"
#include "formats/vst3/vst3.h"

namespace quorvane::vst3adapter {

inline constexpr std::uint32_t kStateVersion = 1;
inline constexpr std::size_t kStateBytes = 8 + 4 * kNumParameters;

using StateValues = std::array<float, kNumParameters>;

bool writeState(vst3::IBStream *stream, const StateValues &values);

// Reads a state. Anything but a whole state of a version we know, with every value finite, is
// refused and leaves `values` as it was; values outside a parameter's range are brought into it.
bool readState(vst3::IBStream *stream, StateValues &values);

}  // namespace quorvane::vst3adapter
