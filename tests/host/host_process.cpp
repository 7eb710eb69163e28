/*
 * Runs programs as child processes for the tests and collects what they leave: exit code, output,
 * directory entries and sound files. runHost puts the command's path before the arguments and
 * hands over to runProgram, which forks, redirects the child's streams and waits for it to end.
 * startHost shares the same launch step but returns at once. Captured output passes through files
 * in a TemporaryDirectory that lasts only for the call.
 */
#include "tests/host/host_process.h"

#include <fcntl.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvane::host::testing {

namespace {

std::vector<std::string> commandLine(const std::vector<std::string> &arguments) {
    std::vector<std::string> words{QUORVANE_HOST_COMMAND};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// Takes the words by value because execv needs writable pointers, which stay valid while the
// vector lives. execv returns only on failure; _exit then ends the child without flushing stdio
// buffers copied from the test process.
[[noreturn]] void execute(std::vector<std::string> words) {
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Everything the terminal's far end receives, until the command's side is closed.
std::string drain(int terminal) {
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            // On Linux, reading a terminal whose other side is fully closed fails with EIO, so an
            // error other than EINTR is the normal end here.
            return received;
        }
    }
}

}  // namespace

CommandResult runHost(const std::vector<std::string> &arguments, StandardError standardError) {
    return runProgram(commandLine(arguments), standardError);
}

CommandResult runProgram(const std::vector<std::string> &words, StandardError standardError) {
    TemporaryDirectory capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    int terminal = -1;
    int commandSide = -1;
    // If no terminal can be opened, nothing is run and the default result, exit code -1, is
    // returned.
    if (standardError == StandardError::Terminal && openpty(&terminal, &commandSide, nullptr, nullptr, nullptr) != 0) {
        return {};
    }

    CommandResult result;
    const pid_t child = fork();
    if (child == 0) {
        if (terminal >= 0) close(terminal);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = commandSide >= 0 ? commandSide : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        execute(words);
    }
    if (terminal >= 0) {
        // The parent's copy must be closed first, or drain would never see the end. Draining comes
        // before waitpid because a child blocked on a full terminal buffer could not exit.
        close(commandSide);
        result.standardError = drain(terminal);
        close(terminal);
    }
    int status = 0;
    // A failed fork or a child killed by a signal leaves exitCode at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.standardOutput = readBytes(outPath);
    if (terminal < 0) result.standardError = readBytes(errPath);
    return result;
}

// Does not wait for the child, so reaping it is left to the caller. Returns -1 when fork fails.
int startHost(const std::vector<std::string> &arguments) {
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0 || dup2(nowhere, STDERR_FILENO) < 0) _exit(126);
        execute(commandLine(arguments));
    }
    return child;
}

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-host-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TemporaryDirectory::entries() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no particular order.
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool readWav(const std::string &path, WavContents &contents) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    contents.sampleRate = info.samplerate;
    contents.channels = info.channels;
    contents.format = info.format;
    contents.frames = info.frames;
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    // A short read also returns false, with the header fields already set but samples untouched.
    if (read != info.frames) return false;
    const auto channels = static_cast<std::size_t>(info.channels);
    contents.samples.assign(channels, std::vector<float>(static_cast<std::size_t>(info.frames)));
    // With two channels, interleaved[5] goes to channel 1, frame 2.
    for (std::size_t i = 0; i < interleaved.size(); ++i) contents.samples[i % channels][i / channels] = interleaved[i];
    return true;
}

}  // namespace quorvane::host::testing
