// Writing a render to an audio file that appears only when it is complete.
//
// The samples go to a temporary file next to the target, which `commit` renames into place; a
// file that is never committed is removed, so a failed run leaves no half-written output behind.
// The target must be a regular file or not exist: a device, a FIFO, a socket or a directory of
// that name is refused, never replaced. A symbolic link to a regular file is followed, so the
// link stays and the file it names receives the render, as any program writing through the link
// would have it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/output_format.h"

namespace quorvane::host {

// Whether a WAV file of this many frames passes what a RIFF header can count (4 GiB), so that it
// has to be written as RF64.
bool wavNeedsRf64(std::int64_t frames, int channels);

// Why `format` cannot store `sampleRate`, in one phrase for "cannot write OUT: ...", or nothing
// when it can. FLAC takes every rate up to 65535 Hz and, above that, multiples of 10 up to 655350.
std::string sampleRateRefusal(OutputFormat format, int sampleRate);

class AudioFile {
public:
    // Creates the temporary file for a render of `frames` frames, refusing a format that cannot
    // hold it. On failure returns null and sets `error` to one line.
    static std::unique_ptr<AudioFile> create(const std::string &target, OutputFormat format, int sampleRate,
                                             int channels, std::int64_t frames, std::string &error);

    // Removes the temporary file unless it was committed.
    ~AudioFile();
    AudioFile(const AudioFile &) = delete;
    AudioFile &operator=(const AudioFile &) = delete;

    // Appends `frames` frames from one buffer per channel.
    bool write(const float *const *channels, std::int32_t frames, std::string &error);
    // Completes the file and moves it to the target's name.
    bool commit(std::string &error);

    const std::string &temporaryPath() const { return temporaryPath_; }
    // Samples an integer format could not hold, written at its full scale instead.
    std::int64_t clippedSamples() const { return clippedSamples_; }

private:
#if defined(_WIN32)
    // Windows has no build of libsndfile: the file is a 32-bit float WAV of our own writing
    // (files/float_wav.h), through the file's handle.
    AudioFile(void *handle, std::string target, std::string temporaryPath, int sampleRate, int channels);
    void discard();

    void *handle_;
    std::string target_;
    std::string temporaryPath_;
    int sampleRate_;
    int channels_;
    std::int64_t framesWritten_ = 0;
    bool committed_ = false;
    std::int64_t clippedSamples_ = 0;
    std::vector<float> floats_;
#else
    AudioFile(void *sndfile, int descriptor, std::string target, std::string destination, std::string temporaryPath,
              int channels, bool integer, bool wave);
    void discard();
    // Hands the frames gathered so far to libsndfile.
    bool flush(std::string &error);

    void *sndfile_;
    int descriptor_;
    // The name the user gave, for messages, and the file it names once links are followed.
    std::string target_;
    std::string destination_;
    std::string temporaryPath_;
    int channels_;
    bool integer_;
    bool wave_;  // WAV or RF64, whose format chunk is made plain at the end
    bool committed_ = false;
    std::int64_t clippedSamples_ = 0;
    // Interleaved frames not yet handed on, in one of the two (the other stays empty).
    std::vector<float> floats_;
    std::vector<int> integers_;
    std::size_t pendingFrames_ = 0;
#endif
};

}  // namespace quorvane::host
