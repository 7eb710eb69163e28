#include "formats/vst3/state.h"

#include "core/instrument_state.h"

namespace quorvane::vst3adapter {
namespace {

// Reads up to `count` bytes; a stream may hand them over in pieces. What follows a state in the
// host's stream is not ours and stays unread.
std::size_t readUpTo(vst3::IBStream *stream, unsigned char *into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        vst3::int32 got = 0;
        if (stream->read(into + done, static_cast<vst3::int32>(count - done), &got) != vst3::kResultOk || got <= 0 ||
            static_cast<std::size_t>(got) > count - done)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

bool writeState(vst3::IBStream *stream, const ParameterValues &values) {
    if (stream == nullptr) return false;
    auto bytes = encodeState(values);
    vst3::int32 written = 0;
    return stream->write(bytes.data(), static_cast<vst3::int32>(bytes.size()), &written) == vst3::kResultOk &&
           written == static_cast<vst3::int32>(bytes.size());
}

bool readState(vst3::IBStream *stream, ParameterValues &values) {
    if (stream == nullptr) return false;
    unsigned char bytes[kStateSize];
    const std::size_t size = readUpTo(stream, bytes, kStateSize);
    return decodeState(bytes, size, values);
}

}  // namespace quorvane::vst3adapter
