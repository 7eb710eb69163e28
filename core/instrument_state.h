// The instrument's whole state as the bytes a format stores in a host's project: the seven
// values, versioned, the same bytes on every platform and in every format that keeps a state of
// its own (VST 2 hosts keep the seven values through the parameter interface instead).
//
// Layout, 36 bytes: the four characters "Quor", the layout's version (1) as a 32-bit little-endian
// number, then the seven values in table order, each an IEEE 754 single in little-endian order.
//
// Any thread; nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/parameters.h"

namespace quorvane {

inline constexpr std::uint32_t kStateVersion = 1;
inline constexpr std::size_t kStateSize = 4 + 4 + 4 * kNumParameters;

std::array<unsigned char, kStateSize> encodeState(const ParameterValues &values);

// False, with `values` untouched, for anything but a whole state of this version: a wrong size,
// other leading characters, another version, or a value that is not finite. Finite values are
// held to their parameters' ranges.
bool decodeState(const unsigned char *bytes, std::size_t size, ParameterValues &values);

}  // namespace quorvane
