// What quorvane-host's render costs as a whole process, in every format, against its floor: what
// the plug-in itself spends rendering the same blocks plus what plain writes of the same bytes to
// the same disk cost. The phrase is ten minutes of a note changing every second, so that the
// voice glides most of the time, rendered at blocks of 512 into a 32-bit float WAV file.
//
// The render's figure is the child process's CPU time, user and system, as the operating system
// accounts it when the child is reaped; the plain writes' is this thread's, and the plug-in's the
// time spent inside its calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/midi_sequence.h"
#include "hosting/block_renderer.h"
#include "hosting/hosted_instrument.h"
#include "hosting/vst2/vst2_module.h"

extern char **environ;

namespace quorvane::bench {
namespace {

constexpr int kSeconds = 600;
constexpr double kSampleRate = 44100.0;
constexpr std::int32_t kBlockFrames = 512;
constexpr double kTailSeconds = 2.0;  // quorvane-host's default

double seconds(const timeval &time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string besideExecutable(const std::string &name) {
    const std::string vst2 = hosting::vst2::moduleNextToExecutable("Quorvane");
    return vst2.substr(0, vst2.rfind('/') + 1) + name;
}

void putVariableLength(std::vector<unsigned char> &out, std::uint32_t value) {
    unsigned char bytes[5];
    int count = 0;
    do {
        bytes[count++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(bytes[--count] | 0x80);
    out.push_back(bytes[0]);
}

// A folder of its own with the phrase in it, removed at the end of the run.
class Workspace {
public:
    Workspace() {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quorvane-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        writePhrase(folder_ + "/phrase.mid");
    }
    ~Workspace() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    bool usable() const { return !folder_.empty(); }
    std::string path(const std::string &name) const { return folder_ + "/" + name; }

    // The phrase as quorvane-host reads it, for the floor's render of the same blocks.
    static host::MidiSequence phrase() {
        host::MidiSequence sequence;
        for (int second = 0; second < kSeconds; ++second) {
            const auto note = static_cast<unsigned char>(kNotes[second % 4]);
            if (second > 0) {
                const auto previous = static_cast<unsigned char>(kNotes[(second - 1) % 4]);
                sequence.messages.push_back({static_cast<double>(second), {0x80, previous, 0}, 3});
            }
            sequence.messages.push_back({static_cast<double>(second), {0x90, note, 100}, 3});
        }
        sequence.messages.push_back({static_cast<double>(kSeconds), {0x80, kNotes[(kSeconds - 1) % 4], 0}, 3});
        sequence.lengthSeconds = kSeconds;
        return sequence;
    }

private:
    static constexpr unsigned char kNotes[4] = {57, 64, 69, 76};
    static constexpr std::uint32_t kTicksPerSecond = 960;  // 480 a beat at the default 120 a minute

    std::string folder_;

    static void writePhrase(const std::string &file) {
        std::vector<unsigned char> track;
        for (int second = 0; second < kSeconds; ++second) {
            putVariableLength(track, second == 0 ? 0 : kTicksPerSecond);
            if (second > 0) {
                track.insert(track.end(), {0x80, kNotes[(second - 1) % 4], 0});
                putVariableLength(track, 0);
            }
            track.insert(track.end(), {0x90, kNotes[second % 4], 100});
        }
        putVariableLength(track, kTicksPerSecond);
        track.insert(track.end(), {0x80, kNotes[(kSeconds - 1) % 4], 0, 0, 0xFF, 0x2F, 0});
        std::vector<unsigned char> bytes = {'M', 'T', 'h', 'd',      0,          0,   0,   6,   0,
                                            0,   0,   1,   480 >> 8, 480 & 0xFF, 'M', 'T', 'r', 'k'};
        const auto size = static_cast<std::uint32_t>(track.size());
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(size >> shift));
        bytes.insert(bytes.end(), track.begin(), track.end());
        if (std::FILE *out = std::fopen(file.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
};

Workspace &workspace() {
    static Workspace shared;
    return shared;
}

// The whole render command, as a user runs it.
void renderCommand(benchmark::State &state, const std::string &plugin) {
    if (!workspace().usable()) return state.SkipWithError("no temporary folder");
    const std::string host = besideExecutable("quorvane-host");
    const std::string midi = workspace().path("phrase.mid"), out = workspace().path("render.wav");
    std::vector<std::string> arguments = {host, besideExecutable(plugin), midi, out, "--quiet"};
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        // Freeing the last render's pages is no part of this one's cost, nor of the floor's.
        state.PauseTiming();
        unlink(out.c_str());
        state.ResumeTiming();
        pid_t child = 0;
        if (posix_spawn(&child, host.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("quorvane-host did not start");
            break;
        }
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("quorvane-host failed");
            break;
        }
        state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    }
    posix_spawn_file_actions_destroy(&actions);
}

// The first part of the floor: the plug-in rendering the same blocks, with nothing else done.
void pluginAlone(benchmark::State &state, const std::string &plugin) {
    std::string error;
    auto instrument = host::openInstrument(besideExecutable(plugin), {}, {kSampleRate, kBlockFrames}, error);
    if (instrument == nullptr) return state.SkipWithError(error.c_str());
    const host::MidiSequence phrase = Workspace::phrase();
    const std::int64_t frames = host::renderLength(phrase, kSampleRate, kTailSeconds);
    const host::BlockSink nothing = [](const float *const *, std::int32_t, std::string &) { return true; };
    instrument->start();
    for (auto _ : state) {
        host::RenderResult result;
        if (!host::renderSequence(*instrument, phrase, frames, nothing, result, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // The time inside the plug-in's calls alone: the renderer's scan of the samples is the
        // host's own cost.
        state.SetIterationTime(result.processingSeconds);
    }
    instrument->stop();
}

// The second part: the same bytes written with plain writes of a megabyte into a new file, made
// durable and renamed to the output's name, as the render's output is.
void plainWrites(benchmark::State &state) {
    if (!workspace().usable()) return state.SkipWithError("no temporary folder");
    const std::int64_t frames = host::renderLength(Workspace::phrase(), kSampleRate, kTailSeconds);
    const std::int64_t total = frames * 2 * static_cast<std::int64_t>(sizeof(float)) + 80;
    const std::vector<char> chunk(std::size_t{1} << 20, 1);
    const std::string temporary = workspace().path("plain.tmp"), out = workspace().path("plain.wav");
    for (auto _ : state) {
        unlink(out.c_str());
        const double start = threadCpuSeconds();
        const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool written = file >= 0;
        for (std::int64_t left = total; written && left > 0;) {
            const auto size = static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t(chunk.size())));
            written = write(file, chunk.data(), size) == static_cast<ssize_t>(size);
            left -= static_cast<std::int64_t>(size);
        }
        written = written && fsync(file) == 0;
        if (file >= 0) close(file);
        written = written && std::rename(temporary.c_str(), out.c_str()) == 0;
        if (!written) {
            state.SkipWithError("the plain writes failed");
            break;
        }
        state.SetIterationTime(threadCpuSeconds() - start);
    }
}

#define QUORVANE_WHOLE(function, group, name, ...) \
    BENCHMARK_CAPTURE(function, name, __VA_ARGS__) \
        ->Name(group "/" #name)                    \
        ->UseManualTime()                          \
        ->Unit(benchmark::kMillisecond)            \
        ->Iterations(1)
QUORVANE_WHOLE(renderCommand, "render_command", vst2, std::string("Quorvane.so"));
QUORVANE_WHOLE(renderCommand, "render_command", clap, std::string("Quorvane.clap"));
QUORVANE_WHOLE(renderCommand, "render_command", vst3, std::string("Quorvane.vst3"));
QUORVANE_WHOLE(renderCommand, "render_command", lv2, std::string("Quorvane.lv2"));
QUORVANE_WHOLE(pluginAlone, "render_floor/plugin", vst2, std::string("Quorvane.so"));
QUORVANE_WHOLE(pluginAlone, "render_floor/plugin", clap, std::string("Quorvane.clap"));
QUORVANE_WHOLE(pluginAlone, "render_floor/plugin", vst3, std::string("Quorvane.vst3"));
QUORVANE_WHOLE(pluginAlone, "render_floor/plugin", lv2, std::string("Quorvane.lv2"));
BENCHMARK(plainWrites)
    ->Name("render_floor/plain_writes")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace quorvane::bench
