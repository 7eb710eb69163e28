// The Windows build's audio file: 32-bit float WAV only, written with the Win32 file calls, in a
// temporary file next to the target that MoveFileExA puts in its place once it is complete.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "files/audio_file.h"
#include "files/float_wav.h"
#include "files/output_format.h"

namespace quorvane::host {
namespace {

std::string cannotWrite(const std::string &target, const std::string &reason) {
    return "cannot write " + target + ": " + reason;
}

// The system's one-line text for an error code, without its closing line break.
std::string systemMessage(DWORD code) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "error " + std::to_string(code);
    return message;
}

bool writeAll(HANDLE file, const void *bytes, std::size_t size) {
    const auto *next = static_cast<const unsigned char *>(bytes);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) return false;
        next += written;
        size -= written;
    }
    return true;
}

// A new file with a short name of its own in `directory`, never one that exists. Shared for
// deletion, so that the render command's crash handler can remove it while it is open.
HANDLE createTemporary(const std::filesystem::path &directory, std::string &path) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 random(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        static_cast<std::uint32_t>(GetCurrentProcessId()));
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".quorvane-";
        for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
        path = (directory / name).string();
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Why the target cannot be replaced by a file, or nothing: only a regular file or no file at all
// may take the render.
std::string refusalOfTarget(const std::string &target) {
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return {};
        return systemMessage(code);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a directory";
    if (attributes & FILE_ATTRIBUTE_DEVICE) return "is a device";
    return {};
}

}  // namespace

bool wavNeedsRf64(std::int64_t frames, int channels) {
    return !floatWavFits(frames, channels);
}

std::string sampleRateRefusal(OutputFormat, int) {
    // The one format written here, WAV, takes every rate the command renders at.
    return {};
}

std::unique_ptr<AudioFile> AudioFile::create(const std::string &target, OutputFormat format, int sampleRate,
                                             int channels, std::int64_t frames, std::string &error) {
    if (channels < 1) {
        error = cannotWrite(target, "a file needs at least one channel");
        return nullptr;
    }
    if (const std::string refusal = formatRefusal(format); !refusal.empty()) {
        error = cannotWrite(target, refusal);
        return nullptr;
    }
    if (!floatWavFits(frames, channels)) {
        error = cannotWrite(target, "the Windows build writes WAV files up to 4 GiB and this render needs " +
                                        gibibytes(frames, channels));
        return nullptr;
    }
    if (const std::string refusal = refusalOfTarget(target); !refusal.empty()) {
        error = cannotWrite(target, refusal);
        return nullptr;
    }
    // Next to the target, so the final move stays within one volume.
    const std::filesystem::path targetPath(target);
    const std::filesystem::path directory =
        targetPath.has_parent_path() ? targetPath.parent_path() : std::filesystem::path(".");
    std::string temporary;
    HANDLE file = createTemporary(directory, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        error = cannotWrite(target, systemMessage(GetLastError()));
        return nullptr;
    }
    // The header with no samples yet; `commit` writes it again with the count written.
    const std::vector<unsigned char> header = floatWavHeader(sampleRate, channels, 0);
    if (!writeAll(file, header.data(), header.size())) {
        error = cannotWrite(target, systemMessage(GetLastError()));
        CloseHandle(file);
        DeleteFileA(temporary.c_str());
        return nullptr;
    }
    return std::unique_ptr<AudioFile>(new AudioFile(file, target, std::move(temporary), sampleRate, channels));
}

AudioFile::AudioFile(void *handle, std::string target, std::string temporaryPath, int sampleRate, int channels)
    : handle_(handle),
      target_(std::move(target)),
      temporaryPath_(std::move(temporaryPath)),
      sampleRate_(sampleRate),
      channels_(channels) {}

AudioFile::~AudioFile() {
    if (!committed_) discard();
}

void AudioFile::discard() {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    DeleteFileA(temporaryPath_.c_str());
}

bool AudioFile::write(const float *const *channels, std::int32_t frames, std::string &error) {
    if (frames <= 0) return true;
    if (!floatWavFits(framesWritten_ + frames, channels_)) {
        error = cannotWrite(target_, "the Windows build writes WAV files up to 4 GiB");
        return false;
    }
    const auto width = static_cast<std::size_t>(channels_);
    const auto count = static_cast<std::size_t>(frames);
    floats_.resize(width * count);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t channel = 0; channel < width; ++channel) floats_[i * width + channel] = channels[channel][i];
    }
    // Little-endian IEEE floats, as Windows' processors store them.
    if (!writeAll(static_cast<HANDLE>(handle_), floats_.data(), floats_.size() * sizeof(float))) {
        error = cannotWrite(target_, systemMessage(GetLastError()));
        return false;
    }
    framesWritten_ += frames;
    return true;
}

bool AudioFile::commit(std::string &error) {
    HANDLE file = static_cast<HANDLE>(handle_);
    const std::vector<unsigned char> header = floatWavHeader(sampleRate_, channels_, framesWritten_);
    LARGE_INTEGER start{};
    // The file reaches the disk before its name does, so a crash cannot leave an empty file in
    // the old one's place.
    const bool complete = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
                          writeAll(file, header.data(), header.size()) && FlushFileBuffers(file);
    const DWORD code = complete ? 0 : GetLastError();
    CloseHandle(file);
    handle_ = nullptr;
    if (!complete) {
        error = cannotWrite(target_, systemMessage(code));
        discard();
        return false;
    }
    // Whatever took the target's name during the render must not be replaced either.
    if (const std::string refusal = refusalOfTarget(target_); !refusal.empty()) {
        error = cannotWrite(target_, refusal);
        discard();
        return false;
    }
    if (!MoveFileExA(temporaryPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = cannotWrite(target_, systemMessage(GetLastError()));
        discard();
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace quorvane::host
