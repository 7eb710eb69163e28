#include "files/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::host {
namespace {

SNDFILE *handle(void *sndfile) {
    return static_cast<SNDFILE *>(sndfile);
}

std::string cannotWrite(const std::string &target, const std::string &reason) {
    return "cannot write " + target + ": " + reason;
}

// What libsndfile's headers take around the samples, a peak chunk of eight bytes per channel
// included, with room to spare.
std::uint64_t headerAllowance(int channels) {
    return 4096 + 8 * static_cast<std::uint64_t>(channels);
}

// Whether the samples and their header stay within `limit` bytes.
bool fitsIn(std::uint64_t limit, std::int64_t frames, int channels, int bytesPerSample) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(bytesPerSample);
    return frames >= 0 && static_cast<std::uint64_t>(frames) <= (limit - headerAllowance(channels)) / frameBytes;
}

// IFF counts a chunk's size in a signed 32-bit number.
constexpr std::uint64_t kAiffLimit = 0x7FFFFFFF;
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFF;
// FLAC's stream header counts frames in 36 bits; libFLAC and libsndfile take these at most.
constexpr std::int64_t kFlacFrameLimit = (std::int64_t{1} << 36) - 1;
constexpr int kFlacChannelLimit = 8;
// A FLAC frame header names its rate in hertz up to 65535, above that in tens of hertz.
constexpr int kFlacHertzLimit = 65535;
constexpr int kFlacRateLimit = 655350;

// Why this format cannot hold the render, or nothing when it can.
std::string refusalOfFormat(OutputFormat format, int sampleRate, int channels, std::int64_t frames) {
    if (format == OutputFormat::Aiff && !fitsIn(kAiffLimit, frames, channels, 4)) {
        return "an AIFF file holds at most 2 GiB and this render needs " + gibibytes(frames, channels) +
               " (.wav, .w64 and .rf64 have no such limit)";
    }
    if (format == OutputFormat::Flac) {
        if (channels > kFlacChannelLimit) {
            return "FLAC holds at most " + std::to_string(kFlacChannelLimit) + " channels, and the plug-in has " +
                   std::to_string(channels);
        }
        if (std::string refusal = sampleRateRefusal(format, sampleRate); !refusal.empty()) return refusal;
        if (frames > kFlacFrameLimit) return "a FLAC file holds at most 2^36 - 1 frames";
    }
    return {};
}

// ---- The format chunk of float WAV and RF64 files ----
//
// A format other than integer PCM carries cbSize, the length of its extension, even when that is
// 0: the 18-byte WAVEFORMATEX that readers such as SoX look for (they warn about a 16-byte one).
// libsndfile is asked for the 40-byte extensible form, for WAV as for RF64, and for no PEAK
// chunk, whose room it keeps as a PAD chunk; the extensible chunk says no more than the 18-byte
// one, which takes its place once the file is closed. Every other chunk before the samples keeps
// its order; a JUNK chunk takes the room of the padding and of the longer format chunk, so the
// samples stay where they are and only the header is rewritten.

constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

std::uint32_t little32(const unsigned char *bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint16_t little16(const unsigned char *bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void putLittle32(std::vector<unsigned char> &out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void appendChunk(std::vector<unsigned char> &out, const char *id, const unsigned char *payload, std::uint32_t size) {
    out.insert(out.end(), id, id + 4);
    putLittle32(out, size);
    out.insert(out.end(), payload, payload + size);
    if (size % 2 != 0) out.push_back(0);
}

// Rewrites the header of a closed float WAV or RF64 file as described above; leaves any other
// layout as it is. False only when the file cannot be read or written.
bool givePlainFloatFormat(int descriptor) {
    constexpr std::size_t kHeaderRoom = 4096;
    unsigned char header[kHeaderRoom];
    const ssize_t got = pread(descriptor, header, sizeof header, 0);
    if (got < 0) return false;
    const auto size = static_cast<std::size_t>(got);
    if (size < 12 || (std::memcmp(header, "RIFF", 4) != 0 && std::memcmp(header, "RF64", 4) != 0) ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return true;

    std::vector<unsigned char> chunks;
    std::size_t position = 12;
    bool plain = false;
    for (;;) {
        if (size - position < 8) return true;
        const unsigned char *chunk = header + position;
        const std::uint32_t length = little32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) break;
        if (length > size - position - 8) return true;
        const unsigned char *payload = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            const std::uint16_t tag = length >= 16 ? little16(payload) : 0;
            const bool floatFormat = (tag == kIeeeFloat && length == 16) ||
                                     (tag == kExtensible && length == 40 && little16(payload + 24) == kIeeeFloat);
            if (!floatFormat) return true;
            unsigned char format[18];
            std::memcpy(format, payload, 16);
            format[0] = kIeeeFloat;
            format[1] = 0;
            format[16] = format[17] = 0;  // cbSize: no extension
            appendChunk(chunks, "fmt ", format, sizeof format);
            plain = true;
        } else if (std::memcmp(chunk, "PEAK", 4) != 0 && std::memcmp(chunk, "JUNK", 4) != 0 &&
                   std::memcmp(chunk, "PAD ", 4) != 0) {
            appendChunk(chunks, reinterpret_cast<const char *>(chunk), payload, length);
        }
        position += 8 + length + length % 2;
    }
    const std::size_t room = position - 12;
    if (!plain || chunks.size() + 8 > room) return true;
    const std::vector<unsigned char> filler(room - chunks.size() - 8, 0);
    appendChunk(chunks, "JUNK", filler.data(), static_cast<std::uint32_t>(filler.size()));
    return pwrite(descriptor, chunks.data(), chunks.size(), 12) == static_cast<ssize_t>(chunks.size());
}

int sndfileFormat(OutputFormat format, bool rf64) {
    switch (format) {
    case OutputFormat::Wav:
        // The extensible form, whose longer format chunk leaves room for the plain one that
        // replaces it at the end (see givePlainFloatFormat), so that no PEAK chunk is needed for it.
        return (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAVEX) | SF_FORMAT_FLOAT;
    case OutputFormat::Rf64:
        return SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    case OutputFormat::Wave64:
        return SF_FORMAT_W64 | SF_FORMAT_FLOAT;
    case OutputFormat::Aiff:
        // libsndfile writes float AIFF as AIFF-C with the 'fl32' compression type.
        return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    case OutputFormat::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    }
    return 0;
}

const char *kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

struct Destination {
    // The file the render replaces or creates, with every symbolic link followed.
    std::string path;
    bool exists = false;
    mode_t permissions = 0;
};

bool findDestination(const std::string &target, Destination &destination, std::string &error) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            error = cannotWrite(target, std::strerror(errno));
            return false;
        }
        destination = {target, false, 0};
        return true;
    }
    destination.path = target;
    if (S_ISLNK(status.st_mode)) {
        if (stat(target.c_str(), &status) != 0) {
            error = cannotWrite(target, errno == ENOENT ? "is a symbolic link to nothing" : std::strerror(errno));
            return false;
        }
        std::error_code failure;
        destination.path = std::filesystem::canonical(target, failure).string();
        if (failure) {
            error = cannotWrite(target, failure.message());
            return false;
        }
    }
    if (!S_ISREG(status.st_mode)) {
        error = cannotWrite(target, kindOf(status.st_mode));
        return false;
    }
    destination.exists = true;
    destination.permissions = status.st_mode & 0777;
    return true;
}

// A new file with a short name of its own in `directory`, so that a target name of any legal
// length still leaves room for it. Created as any new file is (mode 0666 less the umask, and
// the directory's default ACL), never opening one that exists.
int createTemporary(const std::filesystem::path &directory, std::string &path) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // O_EXCL, not the name, keeps another file from being opened; the seed only spreads the names.
    std::mt19937 random(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        static_cast<std::uint32_t>(getpid()));
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".quorvane-";
        for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
        path = (directory / name).string();
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// 24-bit full scale is 2^23: -1 is the lowest code and 1 - 2^-23 the highest. Louder samples
// are clipped to these; a non-finite sample, which no code stands for, becomes silence (the
// render already counts those). libsndfile takes 24-bit samples in the top bits of an int.
int toPcm24(float sample, std::int64_t &clipped) {
    if (!std::isfinite(sample)) return 0;
    const double code = std::nearbyint(static_cast<double>(sample) * 8388608.0);
    if (code > 8388607.0) {
        ++clipped;
        return 8388607 * 256;
    }
    if (code < -8388608.0) {
        ++clipped;
        return -8388608 * 256;
    }
    return static_cast<int>(code) * 256;
}

}  // namespace

bool wavNeedsRf64(std::int64_t frames, int channels) {
    return !fitsIn(kRiffLimit, frames, channels, 4);
}

std::string sampleRateRefusal(OutputFormat format, int sampleRate) {
    if (format != OutputFormat::Flac) return {};
    if (sampleRate <= kFlacHertzLimit || (sampleRate <= kFlacRateLimit && sampleRate % 10 == 0)) return {};
    return "FLAC takes sample rates up to " + std::to_string(kFlacHertzLimit) +
           " Hz, and above that multiples of 10 Hz up to " + std::to_string(kFlacRateLimit) + ", not " +
           std::to_string(sampleRate);
}

std::unique_ptr<AudioFile> AudioFile::create(const std::string &target, OutputFormat format, int sampleRate,
                                             int channels, std::int64_t frames, std::string &error) {
    if (channels < 1) {
        error = cannotWrite(target, "a file needs at least one channel");
        return nullptr;
    }
    if (const std::string refusal = refusalOfFormat(format, sampleRate, channels, frames); !refusal.empty()) {
        error = cannotWrite(target, refusal);
        return nullptr;
    }
    Destination destination;
    if (!findDestination(target, destination, error)) return nullptr;

    // Next to the destination, so the final rename stays within one file system.
    const std::filesystem::path destinationPath(destination.path);
    const std::filesystem::path directory =
        destinationPath.has_parent_path() ? destinationPath.parent_path() : std::filesystem::path(".");
    std::string temporary;
    const int descriptor = createTemporary(directory, temporary);
    if (descriptor < 0) {
        error = cannotWrite(target, std::strerror(errno));
        return nullptr;
    }
    // A file that is replaced keeps its permissions, as it would if it were written over.
    if (destination.exists) static_cast<void>(fchmod(descriptor, destination.permissions));

    // Plain WAV whenever it fits, which is what every reader knows. A longer render goes out as
    // RF64; libsndfile would still write it as WAV if it ended small after all.
    const bool rf64 = format == OutputFormat::Wav && wavNeedsRf64(frames, channels);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = sndfileFormat(format, rf64);
    SNDFILE *sndfile = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (sndfile == nullptr) {
        error = cannotWrite(target, sf_strerror(nullptr));
        close(descriptor);
        unlink(temporary.c_str());
        return nullptr;
    }
    if (rf64) sf_command(sndfile, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // libsndfile would track every channel's peak at every sample for a chunk that the plain
    // format chunk then replaces; the extensible format chunk gives that chunk its room instead.
    const bool wave = format == OutputFormat::Wav || format == OutputFormat::Rf64;
    if (wave) sf_command(sndfile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::unique_ptr<AudioFile>(new AudioFile(sndfile, descriptor, target, destination.path, std::move(temporary),
                                                    channels, format == OutputFormat::Flac, wave));
}

AudioFile::AudioFile(void *sndfile, int descriptor, std::string target, std::string destination,
                     std::string temporaryPath, int channels, bool integer, bool wave)
    : sndfile_(sndfile),
      descriptor_(descriptor),
      target_(std::move(target)),
      destination_(std::move(destination)),
      temporaryPath_(std::move(temporaryPath)),
      channels_(channels),
      integer_(integer),
      wave_(wave) {}

AudioFile::~AudioFile() {
    if (!committed_) discard();
}

void AudioFile::discard() {
    if (sndfile_ != nullptr) sf_close(handle(sndfile_));
    sndfile_ = nullptr;
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    unlink(temporaryPath_.c_str());
}

namespace {

// Frames are gathered into about this many bytes before they go to libsndfile, which writes
// each call's samples with a system call of their own: at a host's usual blocks that would be a
// call for every few kilobytes, costing more than the render itself.
constexpr std::size_t kGatheredBytes = std::size_t{1} << 20;

// Float samples as they are.
struct KeepFloat {
    float operator()(float sample) const { return sample; }
};

// Appends `frames` frames, interleaved, to `out` after its first `pending` frames.
template <typename Sample, typename Convert>
void interleave(const float *const *channels, std::size_t width, std::size_t frames, std::size_t pending,
                std::vector<Sample> &out, Convert convert) {
    const std::size_t needed = (pending + frames) * width;
    if (out.size() < needed) out.resize(std::max(needed, kGatheredBytes / sizeof(Sample)));
    Sample *frame = out.data() + pending * width;
    // Stereo, nearly every render, without the loop over channels inside each frame, and float
    // stereo four frames at a time.
    if (width == 2) {
        const float *left = channels[0], *right = channels[1];
        std::size_t i = 0;
#if defined(__SSE2__)
        if constexpr (std::is_same_v<Sample, float> && std::is_same_v<Convert, KeepFloat>) {
            for (; i + 4 <= frames; i += 4, frame += 8) {
                const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
                _mm_storeu_ps(frame, _mm_unpacklo_ps(l, r));
                _mm_storeu_ps(frame + 4, _mm_unpackhi_ps(l, r));
            }
        }
#endif
        for (; i < frames; ++i, frame += 2) {
            frame[0] = convert(left[i]);
            frame[1] = convert(right[i]);
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i, frame += width) {
        for (std::size_t channel = 0; channel < width; ++channel) frame[channel] = convert(channels[channel][i]);
    }
}

}  // namespace

bool AudioFile::write(const float *const *channels, std::int32_t frames, std::string &error) {
    if (frames <= 0) return true;
    const auto width = static_cast<std::size_t>(channels_);
    const auto count = static_cast<std::size_t>(frames);
    const std::size_t sampleBytes = integer_ ? sizeof(int) : sizeof(float);
    if (pendingFrames_ > 0 && (pendingFrames_ + count) * width * sampleBytes > kGatheredBytes && !flush(error))
        return false;
    if (integer_) {
        interleave(channels, width, count, pendingFrames_, integers_,
                   [this](float sample) { return toPcm24(sample, clippedSamples_); });
    } else {
        interleave(channels, width, count, pendingFrames_, floats_, KeepFloat{});
    }
    pendingFrames_ += count;
    return true;
}

bool AudioFile::flush(std::string &error) {
    if (pendingFrames_ == 0) return true;
    const auto frames = static_cast<sf_count_t>(pendingFrames_);
    const sf_count_t written = integer_ ? sf_writef_int(handle(sndfile_), integers_.data(), frames)
                                        : sf_writef_float(handle(sndfile_), floats_.data(), frames);
    pendingFrames_ = 0;
    if (written != frames) {
        error = cannotWrite(target_, sf_strerror(handle(sndfile_)));
        return false;
    }
    return true;
}

bool AudioFile::commit(std::string &error) {
    if (!flush(error)) {
        discard();
        return false;
    }
    // Closing writes the final header sizes; only a file closed cleanly is complete. It reaches
    // the disk before its name does, so a crash cannot leave an empty file in the old one's place.
    const int closed = sf_close(handle(sndfile_));
    sndfile_ = nullptr;
    if (closed != 0) {
        error = cannotWrite(target_, sf_error_number(closed));
        discard();
        return false;
    }
    int failure = !wave_ || givePlainFloatFormat(descriptor_) ? 0 : errno;
    if (failure == 0 && fsync(descriptor_) != 0) failure = errno;
    if (close(descriptor_) != 0 && failure == 0) failure = errno;
    descriptor_ = -1;
    if (failure != 0) {
        error = cannotWrite(target_, std::strerror(failure));
        discard();
        return false;
    }
    // Whatever took the destination's name during the render must not be replaced either.
    struct stat status {};
    if (lstat(destination_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = cannotWrite(target_, kindOf(status.st_mode));
        discard();
        return false;
    }
    if (std::rename(temporaryPath_.c_str(), destination_.c_str()) != 0) {
        error = cannotWrite(target_, std::strerror(errno));
        discard();
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace quorvane::host
