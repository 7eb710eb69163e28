/*
 * Interleaves float channels and streams them through libsndfile into a hidden temporary file.
 * `create` opens that file, `write` appends blocks to it, and `commit` closes it and then renames
 * it over the target. `commit` gives up the handle whatever its outcome, so no `write` may follow
 * it. Failures reach the caller as a message naming the target, and an object destroyed without a
 * successful commit goes through `discard`.
 */
#include "host/wav_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quorvane::host {
namespace {

SNDFILE *handle(void *sndfile) {
    return static_cast<SNDFILE *>(sndfile);
}

std::string cannotWrite(const std::string &target, const std::string &reason) {
    return "cannot write " + target + ": " + reason;
}

}  // namespace

std::unique_ptr<WavFile> WavFile::create(const std::string &target, int sampleRate, int channels, std::string &error) {
    namespace fs = std::filesystem;
    std::error_code status;
    // The overload taking an error code does not throw, and a target that does not exist yet
    // simply counts as no directory.
    if (fs::is_directory(target, status)) {
        error = cannotWrite(target, "is a directory");
        return nullptr;
    }
    // Next to the target, so the final rename stays within one file system.
    const fs::path targetPath(target);
    // A bare name such as `take.wav` has an empty parent, so the current directory stands in for
    // it.
    const fs::path directory = targetPath.has_parent_path() ? targetPath.parent_path() : fs::path(".");
    std::string temporary = (directory / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the six X's in place, so `temporary` then holds the real name:
    // `out/take.wav` gives something like `out/.take.wav.a1B2c3`.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        error = cannotWrite(target, std::strerror(errno));
        return nullptr;
    }
    // mkstemp makes the file private; the output gets the permissions any new file would.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old value goes straight back; with a mask of
    // 022 the mode becomes 0644.
    umask(mask);
    fchmod(descriptor, static_cast<mode_t>(0666 & ~mask));

    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *sndfile = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (sndfile == nullptr) {
        error = cannotWrite(target, sf_strerror(nullptr));
        close(descriptor);
        unlink(temporary.c_str());
        return nullptr;
    }
    return std::unique_ptr<WavFile>(new WavFile(sndfile, target, std::move(temporary), channels));
}

WavFile::WavFile(void *sndfile, std::string target, std::string temporaryPath, int channels)
    : sndfile_(sndfile), target_(std::move(target)), temporaryPath_(std::move(temporaryPath)), channels_(channels) {}

WavFile::~WavFile() {
    if (!committed_) discard();
}

void WavFile::discard() {
    if (sndfile_ != nullptr) sf_close(handle(sndfile_));
    sndfile_ = nullptr;
    unlink(temporaryPath_.c_str());
}

bool WavFile::write(const float *const *channels, std::int32_t frames, std::string &error) {
    if (frames <= 0) return true;
    const auto width = static_cast<std::size_t>(channels_);
    // libsndfile takes whole frames side by side: in stereo, frame 2 lands at indices 4 and 5. The
    // buffer is a member so its storage is reused between blocks.
    interleaved_.resize(width * static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
        for (std::size_t channel = 0; channel < width; ++channel)
            interleaved_[i * width + channel] = channels[channel][i];
    }
    if (sf_writef_float(handle(sndfile_), interleaved_.data(), frames) != frames) {
        error = cannotWrite(target_, sf_strerror(handle(sndfile_)));
        return false;
    }
    return true;
}

bool WavFile::commit(std::string &error) {
    // Closing writes the final header sizes; only a file closed cleanly is complete.
    const int closed = sf_close(handle(sndfile_));
    // Cleared even when closing failed, so that `discard` does not close the same handle again.
    sndfile_ = nullptr;
    if (closed != 0) {
        error = cannotWrite(target_, sf_error_number(closed));
        discard();
        return false;
    }
    if (std::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
        error = cannotWrite(target_, std::strerror(errno));
        discard();
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace quorvane::host
