// quorvane-host's render: plays a Standard MIDI File through a plug-in into an audio file.
#include "host/render_command.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "files/audio_file.h"
#include "files/midi_file.h"
#include "host/command_line.h"
#include "host/render_progress.h"
#include "host/report.h"
#include "hosting/block_renderer.h"
#if !defined(_WIN32)
#include "hosting/editor_window.h"
#endif
#include "hosting/hosted_instrument.h"
#include "hosting/program_messages.h"
#include "validator/validate_command.h"

namespace {

using namespace quorvane::host;

constexpr int kUsageError = 2;
constexpr int kRunError = 1;

// An interrupted run, or one that a plug-in crashes, must not leave its temporary file behind
// either; the signal handler can only use what is ready before the signal, hence a fixed buffer.
char temporaryToRemove[4096];
#if defined(_WIN32)
// The C runtime raises these for Ctrl-C and for a crash's exception. The file is opened shared
// for deletion, so removing it while it is still open takes effect when the process ends.
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGBREAK, SIGSEGV, SIGFPE, SIGILL, SIGABRT};
#else
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#endif

void removeTemporaryAndDie(int signal) {
    if (temporaryToRemove[0] != '\0') unlink(temporaryToRemove);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchForInterruption(const std::string &temporaryPath) {
    if (temporaryPath.size() >= sizeof temporaryToRemove) return;
    std::memcpy(temporaryToRemove, temporaryPath.c_str(), temporaryPath.size() + 1);
    for (int signal : kFatalSignals) std::signal(signal, removeTemporaryAndDie);
}

void stopWatching() {
    for (int signal : kFatalSignals) std::signal(signal, SIG_DFL);
    temporaryToRemove[0] = '\0';
}

int fail(int code, const std::string &message) {
    printMessage("quorvane-host", message);
    return code;
}

bool isIndex(const std::string &text) {
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A parameter by index, by its exact name, or failing that by its name in any letter case.
std::string noSuchPresetMessage(const std::string &wanted, const std::vector<std::string> &names) {
    if (names.empty()) return "the plug-in has no preset '" + wanted + "': it lists none";
    std::string message = "the plug-in has no preset '" + wanted + "'; it has ";
    for (std::size_t i = 0; i < names.size(); ++i) message += (i == 0 ? "'" : ", '") + names[i] + "'";
    return message;
}

bool findParameter(HostedInstrument &instrument, const std::string &nameOrIndex, std::int32_t &found) {
    const std::int32_t count = instrument.parameterCount();
    if (isIndex(nameOrIndex)) {
        found = std::stoi(nameOrIndex);
        return found < count;
    }
    for (const bool exact : {true, false}) {
        for (std::int32_t index = 0; index < count; ++index) {
            const std::string name = instrument.parameterName(index);
            if (exact ? name == nameOrIndex : strcasecmp(name.c_str(), nameOrIndex.c_str()) == 0) {
                found = index;
                return true;
            }
        }
    }
    return false;
}

// Whether `path` is a regular file that begins as a Standard MIDI File does. Nothing else is
// opened: a FIFO would wait for a writer.
bool beginsAsMidi(const std::string &path) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) return false;
    char header[4] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(header, sizeof header) && std::string_view(header, sizeof header) == "MThd";
}

// The two files the other way round, as a first-time user may give them.
std::string orderRefusal(const CommandOptions &options) {
    if (!beginsAsMidi(options.pluginPath) || beginsAsMidi(options.midiPath)) return {};
    return "the plug-in and the MIDI file are the wrong way round: " + options.pluginPath +
           " is a MIDI file, so give it second (quorvane-host PLUGIN MIDI OUT)";
}

// The parameters a --param could name, for a message: their names, or their indices.
std::string parameterList(HostedInstrument &instrument) {
    // A plug-in may have thousands; the message stays readable.
    constexpr std::int32_t kMostListed = 64;
    const std::int32_t count = instrument.parameterCount();
    if (count == 0) return "it has no parameters";
    std::string list = "its parameters are";
    for (std::int32_t index = 0; index < count && index < kMostListed; ++index) {
        std::string name = instrument.parameterName(index);
        if (name.empty()) name = "(no name)";
        list += (index == 0 ? " " : ", ") + name;
    }
    if (count > kMostListed) list += " and " + std::to_string(count - kMostListed) + " more";
    return list + ", or an index from 0 to " + std::to_string(count - 1);
}

// A render replaces OUT, so OUT must be none of the files it reads: not the MIDI file and not the
// plug-in, by any name (the same path, a hard link, a symbolic link). A bundle's files all count.
std::string inputRefusal(const CommandOptions &options) {
    namespace fs = std::filesystem;
    std::error_code status;
    const auto isOutput = [&options](const fs::path &input) {
        std::error_code unknown;
        return fs::equivalent(options.outputPath, input, unknown);
    };
    const std::string prefix = "cannot write " + options.outputPath + ": it is ";
    if (!fs::exists(options.outputPath, status)) return {};
    if (isOutput(options.midiPath)) return prefix + "the MIDI file " + options.midiPath + ", which the render reads";
    if (fs::is_directory(options.pluginPath, status)) {
        // A bundle is a handful of files; one with thousands is searched no further.
        constexpr int kMostBundleEntries = 10000;
        int entries = 0;
        for (fs::recursive_directory_iterator file(options.pluginPath, status), end; !status && file != end;
             file.increment(status)) {
            if (++entries > kMostBundleEntries) break;
            if (file->is_regular_file(status) && isOutput(file->path()))
                return prefix + file->path().string() + " of the plug-in " + options.pluginPath;
        }
    } else if (isOutput(options.pluginPath)) {
        return prefix + "the plug-in " + options.pluginPath;
    }
    return {};
}

#if defined(_WIN32)
// Taking the editor's picture needs a display server to read the window back from.
bool canPictureEditor(HostedInstrument &, const std::string &, std::string &error) {
    error = "--editor-png works in the Linux build only";
    return false;
}

bool writeEditorPicture(HostedInstrument &, const std::string &, std::string &error) {
    error = "--editor-png works in the Linux build only";
    return false;
}
#else
// The editor in the state the render left, as the display shows it.
bool writeEditorPicture(HostedInstrument &instrument, const std::string &path, std::string &error) {
    constexpr std::chrono::milliseconds kLongestWaitForAFrame{10000};
    auto window = EditorWindow::open(instrument, "quorvane-host", error);
    RgbImage image;
    if (window == nullptr || !window->captureFirstFrame(image, kLongestWaitForAFrame, error)) return false;
    return writePng(image, path, error);
}
#endif

int run(const CommandOptions &options) {
    if (const std::string refusal = orderRefusal(options); !refusal.empty()) return fail(kUsageError, refusal);
    if (const std::string refusal = inputRefusal(options); !refusal.empty()) return fail(kRunError, refusal);
    std::string error;
    MidiSequence sequence;
    if (!readMidiFile(options.midiPath, sequence, error)) return fail(kRunError, error);
    const double seconds = renderSeconds(sequence, options.tailSeconds);
    if (!(seconds <= options.maxSeconds)) return fail(kRunError, tooLongMessage(seconds, options.maxSeconds));
    const std::int64_t frames = renderLength(sequence, options.sampleRate, options.tailSeconds);

    auto instrument = openInstrument(options.pluginPath, options.pluginId,
                                     {static_cast<double>(options.sampleRate), options.blockSize}, error);
    if (instrument == nullptr) return fail(kRunError, error);
    const std::int32_t channels = instrument->outputCount();
    if (channels == 0) return fail(kRunError, "cannot render through " + options.pluginPath + ": it has no outputs");

    if (!options.presetName.empty()) {
        const std::vector<std::string> names = instrument->presetNames();
        const std::string *found = nullptr;
        for (const bool exact : {true, false}) {
            for (const std::string &name : names) {
                if (found == nullptr &&
                    (exact ? name == options.presetName : strcasecmp(name.c_str(), options.presetName.c_str()) == 0))
                    found = &name;
            }
        }
        if (found == nullptr) return fail(kUsageError, noSuchPresetMessage(options.presetName, names));
        if (!instrument->loadPreset(*found)) return fail(kRunError, "the plug-in refused its preset '" + *found + "'");
    }

    for (const ParameterSetting &setting : options.parameters) {
        std::int32_t index = 0;
        if (!findParameter(*instrument, setting.nameOrIndex, index)) {
            return fail(kUsageError,
                        "the plug-in has no parameter '" + setting.nameOrIndex + "': " + parameterList(*instrument));
        }
        instrument->setParameter(index, setting.value);
    }

    if (!options.editorPngPath.empty() && !canPictureEditor(*instrument, options.editorPngPath, error)) {
        return fail(kRunError, error);
    }

    auto output =
        AudioFile::create(options.outputPath, options.outputFormat, options.sampleRate, channels, frames, error);
    if (output == nullptr) return fail(kRunError, error);
    watchForInterruption(output->temporaryPath());

    if (!options.quiet) {
        printIdentity(stdout, options.pluginPath, *instrument);
        printParameters(stdout, *instrument);
    }

    RenderProgress progress(!options.quiet && isatty(STDERR_FILENO) ? stderr : nullptr, frames, options.sampleRate);
    instrument->start();
    RenderResult result;
    const bool rendered = renderSequence(
        *instrument, sequence, frames,
        [&output, &progress](const float *const *buffers, std::int32_t count, std::string &writeError) {
            progress.advance(count);
            return output->write(buffers, count, writeError);
        },
        result, error);
    instrument->stop();
    progress.finish();
    if (!rendered || !output->commit(error)) {
        output.reset();
        stopWatching();
        return fail(kRunError, error);
    }
    stopWatching();

    if (!options.quiet) printHostRequests(stdout, *instrument);
    std::printf(
        "%s\n",
        summaryLine(options.outputPath, result, options.sampleRate, channels, output->clippedSamples()).c_str());
    if (!options.editorPngPath.empty() && !writeEditorPicture(*instrument, options.editorPngPath, error)) {
        return fail(kRunError, error);
    }
    return EXIT_SUCCESS;
}

}  // namespace

namespace quorvane::host {

int runRender(int argc, char **argv) {
    CommandOptions options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) return fail(kUsageError, error);
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        std::fputs(("\n   or: " + validator::validateUsageText()).c_str(), stdout);
        return EXIT_SUCCESS;
    }
    return run(options);
}

}  // namespace quorvane::host
