// The bytes a CLAP host stores for Quorvane: a tag, a version and the seven parameter values.
//
// Layout, all little-endian: the four characters "Quor", the version (32 bits, 1), the number of
// values (32 bits, 7), then each value's 32-bit float in parameter order. 40 bytes in all. A
// later version may add values after these; this one reads its own version only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane::clap_format {

inline constexpr std::uint32_t kStateVersion = 1;
inline constexpr std::size_t kStateValues = 7;
inline constexpr std::size_t kStateSize = 12 + 4 * kStateValues;

using StateBytes = std::array<std::uint8_t, kStateSize>;
using StateValues = std::array<float, kStateValues>;

StateBytes encodeState(const StateValues &values);

// True and `values` set only for exactly one state of this version whose values all lie from 0
// to their upper limit; anything else (short, long, another tag or version, a value out of range
// or not a number) leaves `values` untouched.
bool decodeState(const std::uint8_t *bytes, std::size_t size, const StateValues &upperLimits, StateValues &values);

}  // namespace quorvane::clap_format
