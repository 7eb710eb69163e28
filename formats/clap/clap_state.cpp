/*
 * Packs parameter values into a fixed-size byte block and unpacks them again, both ways through
 * shift-based helpers, so the bytes do not depend on the machine's byte order.
 */
#include "formats/clap/clap_state.h"

#include <bit>
#include <cstring>

namespace quorvane::clap_format {
namespace {

constexpr std::uint8_t kTag[4] = {'Q', 'u', 'o', 'r'};

void put32(std::uint8_t *out, std::uint32_t value) {
    for (int byte = 0; byte < 4; ++byte) out[byte] = static_cast<std::uint8_t>(value >> (8 * byte));
}

std::uint32_t get32(const std::uint8_t *in) {
    std::uint32_t value = 0;
    for (int byte = 0; byte < 4; ++byte) value |= static_cast<std::uint32_t>(in[byte]) << (8 * byte);
    return value;
}

}  // namespace

StateBytes encodeState(const StateValues &values) {
    StateBytes bytes{};
    std::memcpy(bytes.data(), kTag, sizeof kTag);
    put32(bytes.data() + 4, kStateVersion);
    put32(bytes.data() + 8, static_cast<std::uint32_t>(kStateValues));
    // Value i starts at byte 12 + 4 * i, so the last one (i = 6) fills bytes 36 to 39.
    for (std::size_t i = 0; i < kStateValues; ++i)
        put32(bytes.data() + 12 + 4 * i, std::bit_cast<std::uint32_t>(values[i]));
    return bytes;
}

bool decodeState(const std::uint8_t *bytes, std::size_t size, const StateValues &upperLimits, StateValues &values) {
    // The size is compared before any byte is read, which keeps the fixed offsets inside the
    // buffer.
    if (bytes == nullptr || size != kStateSize || std::memcmp(bytes, kTag, sizeof kTag) != 0 ||
        get32(bytes + 4) != kStateVersion || get32(bytes + 8) != kStateValues)
        return false;
    StateValues read{};
    for (std::size_t i = 0; i < kStateValues; ++i) {
        read[i] = std::bit_cast<float>(get32(bytes + 12 + 4 * i));
        // Negated on purpose: NaN fails both comparisons and is refused here.
        if (!(read[i] >= 0.0f && read[i] <= upperLimits[i])) return false;
    }
    values = read;
    return true;
}

}  // namespace quorvane::clap_format
