/*
 * Turns the parameter values into a fixed-size block of bytes and back. Both directions share one
 * pair of word helpers and the same offsets, and decoding checks size, tag and version before it
 * looks at a value.
 */
#include "core/instrument_state.h"

#include <bit>
#include <cmath>

#include "core/identity.h"
#include "core/parameter_table.h"

namespace quorvane {
namespace {

void putWord(unsigned char *at, std::uint32_t word) {
    // Shifting instead of copying memory gives the same bytes whatever the machine's byte order: 1
    // becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(word >> (8 * i));
}

std::uint32_t getWord(const unsigned char *at) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return word;
}

}  // namespace

std::array<unsigned char, kStateSize> encodeState(const ParameterValues &values) {
    std::array<unsigned char, kStateSize> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(identity::kFourCharacterCode[i]);
    putWord(&bytes[4], kStateVersion);
    for (std::size_t i = 0; i < values.size(); ++i) putWord(&bytes[8 + 4 * i], std::bit_cast<std::uint32_t>(values[i]));
    return bytes;
}

bool decodeState(const unsigned char *bytes, std::size_t size, ParameterValues &values) {
    if (bytes == nullptr || size != kStateSize) return false;
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != static_cast<unsigned char>(identity::kFourCharacterCode[i])) return false;
    }
    if (getWord(&bytes[4]) != kStateVersion) return false;
    // A local copy, since the loop can still fail after some values are read.
    ParameterValues read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
        const float value = std::bit_cast<float>(getWord(&bytes[8 + 4 * i]));
        // Tested before limiting, which would turn not-a-number into the lower limit instead of
        // refusing the state.
        if (!std::isfinite(value)) return false;
        read[i] = limitToRange(static_cast<ParameterIndex>(i), value);
    }
    values = read;
    return true;
}

}  // namespace quorvane
