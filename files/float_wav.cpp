/*
 * Builds in memory the bytes that precede the samples of a 32-bit float WAV file, and tells
 * whether a given length can be counted in them. The limit check and the builder take the header's
 * length from one formula, so they agree on where the samples start. Sizes go into 32-bit fields
 * unchecked, so the limit has to be tested before a header is built.
 */
#include "files/float_wav.h"

namespace quorvane::host {
namespace {

constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFF;

// Low byte first, whatever the processor's own order; bits above the 16th are dropped.
void put16(std::vector<unsigned char> &out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char> &out, std::uint64_t value) {
    put16(out, static_cast<std::uint32_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint32_t>((value >> 16) & 0xFFFF));
}

void putId(std::vector<unsigned char> &out, const char *id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(id[i]));
}

}  // namespace

std::uint64_t floatWavHeaderSize(int channels) {
    return 96 + 8 * static_cast<std::uint64_t>(channels);
}

bool floatWavFits(std::int64_t frames, int channels) {
    if (frames < 0 || channels < 1) return false;
    const std::uint64_t frameBytes = 4 * static_cast<std::uint64_t>(channels);
    // The RIFF size leaves out the file's first 8 bytes, so they are given back here. With two
    // channels the header takes 112 bytes, which leaves 4294967191, or 536870898 whole frames of 8
    // bytes. Dividing the room, not multiplying the frames, keeps a huge count from overflowing.
    const std::uint64_t room = kRiffLimit + 8 - floatWavHeaderSize(channels);
    return static_cast<std::uint64_t>(frames) <= room / frameBytes;
}

std::vector<unsigned char> floatWavHeader(int sampleRate, int channels, std::int64_t frames) {
    const auto width = static_cast<std::uint64_t>(channels);
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * 4 * width;
    const std::uint64_t headerSize = floatWavHeaderSize(channels);
    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(headerSize));
    putId(out, "RIFF");
    put32(out, headerSize - 8 + dataBytes);
    putId(out, "WAVE");

    putId(out, "fmt ");
    put32(out, 18);
    put16(out, kIeeeFloat);
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint64_t>(sampleRate) * 4 * width);  // bytes a second
    put16(out, static_cast<std::uint32_t>(4 * width));               // bytes a frame
    put16(out, 32);                                                  // bits a sample
    put16(out, 0);                                                   // cbSize: no extension

    putId(out, "fact");
    put32(out, 4);
    put32(out, static_cast<std::uint64_t>(frames));

    // Fills what is left before the samples, less its own header and the data chunk's.
    const std::uint64_t filler = headerSize - out.size() - 16;
    // With two channels 50 bytes are out by now, so the filler is 46 bytes and the samples start
    // at 112.
    putId(out, "JUNK");
    put32(out, filler);
    out.resize(out.size() + static_cast<std::size_t>(filler), 0);

    putId(out, "data");
    put32(out, dataBytes);
    return out;
}

}  // namespace quorvane::host
