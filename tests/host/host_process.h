// Running quorvane-host as a user does, and looking at what it leaves behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::host::testing {

struct CommandResult {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

enum class StandardError { File, Terminal };

// Runs the command to its end. Its stderr is a file, or the far end of a pseudo-terminal, as
// when a person runs it; what it writes there is returned either way.
CommandResult runHost(const std::vector<std::string> &arguments, StandardError standardError = StandardError::File);
// The same for any program: `words` begins with its path.
CommandResult runProgram(const std::vector<std::string> &words, StandardError standardError = StandardError::File);

// Starts the command with its output thrown away, for a test that stops it; returns its id.
int startHost(const std::vector<std::string> &arguments);

// A fresh directory, removed with everything in it at the end of its scope.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    // The names of the entries in the directory, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

void writeBytes(const std::string &path, const std::string &bytes);
std::string readBytes(const std::string &path);

struct WavContents {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
    std::int64_t frames = 0;
    // One vector per channel.
    std::vector<std::vector<float>> samples;
};

// Reads a sound file through libsndfile; false when it cannot be opened.
bool readWav(const std::string &path, WavContents &contents);

}  // namespace quorvane::host::testing
