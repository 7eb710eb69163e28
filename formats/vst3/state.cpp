#include "formats/vst3/state.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/parameter_table.h"

namespace quorvane::vst3adapter {
namespace {

constexpr char kMagic[4] = {'Q', 'u', 'o', 'r'};

void putNumber(unsigned char *at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t number(const unsigned char *at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Reads exactly `count` bytes; a stream may hand them over in pieces.
bool readAll(vst3::IBStream *stream, unsigned char *into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        vst3::int32 got = 0;
        if (stream->read(into + done, static_cast<vst3::int32>(count - done), &got) != vst3::kResultOk || got <= 0 ||
            static_cast<std::size_t>(got) > count - done)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool writeState(vst3::IBStream *stream, const StateValues &values) {
    if (stream == nullptr) return false;
    unsigned char bytes[kStateBytes];
    std::memcpy(bytes, kMagic, 4);
    putNumber(bytes + 4, kStateVersion);
    for (std::size_t i = 0; i < values.size(); ++i)
        putNumber(bytes + 8 + 4 * i, std::bit_cast<std::uint32_t>(values[i]));
    vst3::int32 written = 0;
    return stream->write(bytes, static_cast<vst3::int32>(kStateBytes), &written) == vst3::kResultOk &&
           written == static_cast<vst3::int32>(kStateBytes);
}

bool readState(vst3::IBStream *stream, StateValues &values) {
    if (stream == nullptr) return false;
    unsigned char bytes[kStateBytes];
    if (!readAll(stream, bytes, kStateBytes)) return false;
    if (std::memcmp(bytes, kMagic, 4) != 0 || number(bytes + 4) != kStateVersion) return false;
    StateValues read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
        const float value = std::bit_cast<float>(number(bytes + 8 + 4 * i));
        if (!std::isfinite(value)) return false;
        read[i] = limitToRange(static_cast<ParameterIndex>(i), value);
    }
    values = read;
    return true;
}

}  // namespace quorvane::vst3adapter
