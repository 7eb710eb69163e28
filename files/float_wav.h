// The header of a 32-bit float WAV file, laid out as the Linux build's files are after their
// format chunk is made plain: "RIFF" and "WAVE", the 18-byte format chunk (WAVEFORMATEX with a
// cbSize of 0, which SoX and every other reader take), a "fact" chunk with the frame count, a
// "JUNK" chunk that keeps the samples where libsndfile puts them, then the "data" chunk's header.
// Portable, so that the Linux tests read it back with libsndfile and compare it with that
// library's own files byte for byte; the Windows build writes its renders with it.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvane::host {

// Bytes before the first sample: 96 and 8 a channel. The JUNK chunk keeps the room of
// libsndfile's 40-byte extensible format chunk and of the padding it leaves where a peak chunk
// would go (16 bytes and 8 a channel).
std::uint64_t floatWavHeaderSize(int channels);

// Whether a file of this many frames stays within the 4 GiB that a RIFF header counts.
bool floatWavFits(std::int64_t frames, int channels);

// The header of a file that holds `frames` frames of `channels` channels; the caller keeps to
// what `floatWavFits` allows.
std::vector<unsigned char> floatWavHeader(int sampleRate, int channels, std::int64_t frames);

}  // namespace quorvane::host
