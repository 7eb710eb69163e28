// Writing a render to a 32-bit float WAV file that appears only when it is complete.
//
// The samples go to a temporary file next to the target, which `commit` renames into place; a
// file that is never committed is removed, so a failed run leaves no half-written output behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::host {

class WavFile {
public:
    // Creates the temporary file. On failure returns null and sets `error` to one line.
    static std::unique_ptr<WavFile> create(const std::string &target, int sampleRate, int channels, std::string &error);

    // Removes the temporary file unless it was committed.
    ~WavFile();
    WavFile(const WavFile &) = delete;
    WavFile &operator=(const WavFile &) = delete;

    // Appends `frames` frames from one buffer per channel.
    bool write(const float *const *channels, std::int32_t frames, std::string &error);
    // Completes the file and moves it to the target's name.
    bool commit(std::string &error);

    const std::string &temporaryPath() const { return temporaryPath_; }

private:
    WavFile(void *sndfile, std::string target, std::string temporaryPath, int channels);
    void discard();

    void *sndfile_;
    std::string target_;
    std::string temporaryPath_;
    int channels_;
    bool committed_ = false;
    std::vector<float> interleaved_;
};

}  // namespace quorvane::host
