// quorvane: the instrument on its own. Its editor in a window, the sound through JACK, or through
// PulseAudio or ALSA where no JACK server runs, played from the pad and from MIDI.
//
// The plug-in is the same Quorvane.so a host loads, loaded from next to this program the way a
// host loads it, so the sound is the host's sound sample for sample. The main thread is the
// user-interface thread: it idles the editor about 60 times a second and waits for a signal or a
// failed stream in between. The audio thread only runs `BlockPlayer`.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/identity.h"
#include "core/presets.h"
#include "hosting/display_connection.h"
#include "hosting/editor_window.h"
#include "hosting/program_messages.h"
#include "hosting/vst2/vst2_instance.h"
#include "hosting/vst2/vst2_instrument.h"
#include "hosting/vst2/vst2_module.h"
#include "interfaces/vst2_editor_scale.h"
#include "standalone/audio_output.h"
#include "standalone/block_player.h"
#include "standalone/desktop_scale.h"
#include "standalone/options.h"
#include "standalone/settings.h"

namespace {

using namespace quorvane;
using namespace quorvane::standalone;

int fail(const std::string &message) {
    host::printMessage("quorvane", message);
    return EXIT_FAILURE;
}

void warn(const std::string &message) {
    host::printMessage("quorvane", message);
}

// Ctrl-C, SIGTERM and a closed terminal reach the loop through a descriptor instead of a
// handler: they are blocked here, before any library starts a thread, so every thread inherits
// the mask and none is interrupted.
int watchSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// Answers whether the settings may be saved at the end: a file that could not be read is never
// replaced, since it may be of a later version or edited by hand. It is set aside, or, where that
// cannot be done, left alone.
bool restoreSettings(hosting::vst2::Vst2Instance &instance, const std::string &path) {
    if (path.empty()) return true;
    ParameterValues values{};
    std::string why;
    switch (loadSettings(path, values, why)) {
    case LoadResult::Loaded:
        for (std::int32_t index = 0; index < kNumParameters; ++index) instance.setParameter(index, values[index]);
        return true;
    case LoadResult::Missing:
        return true;
    case LoadResult::Unusable:
        break;
    }
    std::error_code status;
    // A folder in the settings file's place; a link to one is set aside below like any unusable link.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, status))) {
        warn("ignoring " + path + " (" + why + "); starting from the defaults");
        return true;  // a save cannot replace a folder: it fails and says so
    }
    std::string error;
    const std::string aside = setAsideSettings(path, error);
    if (aside.empty()) {
        warn("ignoring " + path + " (" + why + "), which cannot be set aside (" + error +
             "); starting from the defaults, which will not be kept");
        return false;
    }
    warn("ignoring " + path + " (" + why + "); set aside as " + aside + ", starting from the defaults");
    return true;
}

bool keepSettings(hosting::vst2::Vst2Instance &instance, const std::string &path) {
    if (path.empty()) return true;
    ParameterValues values{};
    for (std::int32_t index = 0; index < kNumParameters; ++index) values[index] = instance.parameter(index);
    std::string error;
    if (saveSettings(path, values, error)) return true;
    warn(error);
    return false;
}

// Together with the rest of the way out, well within the second a user waits after Ctrl-C.
constexpr std::chrono::milliseconds kStopWaitLimit{600};

// Stops and closes the stream on a thread of its own, and answers whether that was done within
// `limit`. If not, the thread is left waiting, and the process must end without unwinding: the
// output is not destroyed under that thread.
bool closeWithin(std::unique_ptr<AudioOutput> &output, std::chrono::milliseconds limit) {
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    const auto progress = std::make_shared<Progress>();
    std::thread closing([progress, &output] {
        output->stop();
        output.reset();
        const std::lock_guard lock(progress->mutex);
        progress->done = true;
        progress->changed.notify_one();
    });
    std::unique_lock lock(progress->mutex);
    if (!progress->changed.wait_for(lock, limit, [&] { return progress->done; })) {
        closing.detach();
        return false;
    }
    lock.unlock();
    closing.join();
    return true;
}

// The factory presets, stepped through from the window's keys, the one chosen named in its title.
// Only the five knobs change; the pad's targets stay where the player left them.
class PresetChooser {
public:
    PresetChooser(hosting::vst2::Vst2Instance &instance, host::EditorWindow &window, const Preset *chosen)
        : instance_(instance), window_(window), presets_(factoryPresets()) {
        if (chosen != nullptr) show(static_cast<std::ptrdiff_t>(chosen - presets_.data()));
    }

    static void apply(hosting::vst2::Vst2Instance &instance, const Preset &preset) {
        for (std::size_t i = 0; i < kPresetKnobs.size(); ++i) instance.setParameter(kPresetKnobs[i], preset.knobs[i]);
    }

    void take(const std::vector<std::string> &keys) {
        for (const std::string &key : keys) {
            if (key == "Next" || key == "plus" || key == "KP_Add" || key == "equal") step(1);
            if (key == "Prior" || key == "minus" || key == "KP_Subtract") step(-1);
        }
    }

private:
    // The first step from no preset goes to the first (or the last) of them.
    void step(std::ptrdiff_t by) {
        const auto count = static_cast<std::ptrdiff_t>(presets_.size());
        const std::ptrdiff_t next = current_ < 0 ? (by > 0 ? 0 : count - 1) : ((current_ + by) % count + count) % count;
        apply(instance_, presets_[static_cast<std::size_t>(next)]);
        show(next);
    }

    void show(std::ptrdiff_t index) {
        current_ = index;
        window_.setTitle("Quorvane: " + std::string(presets_[static_cast<std::size_t>(index)].name));
    }

    hosting::vst2::Vst2Instance &instance_;
    host::EditorWindow &window_;
    std::span<const Preset> presets_;
    std::ptrdiff_t current_ = -1;
};

enum class Ending { Closed, Signal, StreamFailed };

Ending runInterface(host::EditorWindow &window, PresetChooser &presets, const AudioOutput &output, int signals) {
    using Clock = std::chrono::steady_clock;
    auto nextIdle = Clock::now();
    while (true) {
        const auto now = Clock::now();
        if (now >= nextIdle) {
            window.idle();
            if (window.closeRequested()) return Ending::Closed;
            presets.take(window.takeKeys());
            // A loop that fell far behind (a suspended process) picks up the beat, not the backlog.
            nextIdle =
                now - nextIdle > 4 * host::kIdleInterval ? now + host::kIdleInterval : nextIdle + host::kIdleInterval;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextIdle - Clock::now());
        pollfd watched[2] = {{signals, POLLIN, 0}, {output.failureFd(), POLLIN, 0}};
        if (poll(watched, 2, static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0))) > 0) {
            if ((watched[0].revents & POLLIN) != 0) return Ending::Signal;
            if ((watched[1].revents & POLLIN) != 0) return Ending::StreamFailed;
        }
    }
}

// Next to this program in a build tree or an unpacked archive; installed, the program sits in
// <prefix>/bin and the module in <prefix>/lib/vst, where VST 2 hosts look for it.
std::string instrumentModulePath() {
    const std::filesystem::path beside = hosting::vst2::moduleNextToExecutable(std::string(identity::kName));
    std::error_code ignored;
    if (std::filesystem::exists(beside, ignored)) return beside.string();
    const std::filesystem::path installed = beside.parent_path().parent_path() / "lib" / "vst" / beside.filename();
    return std::filesystem::exists(installed, ignored) ? installed.string() : beside.string();
}

int run(const Options &options) {
    const int signals = watchSignals();
    if (signals < 0) return fail("cannot watch for signals");

    std::string error;
    if (!host::displayAvailable(error)) return fail(error);

    BlockPlayer player;
    auto output = openAudioOutput(options, player, error);
    if (output == nullptr) return fail(error);

    auto module = hosting::vst2::Vst2Module::load(instrumentModulePath(), error);
    if (module == nullptr) return fail(error);
    auto instance = hosting::vst2::Vst2Instance::create(*module, {output->sampleRate(), output->blockSize()}, error);
    if (instance == nullptr) return fail(error);
    if (instance->identity().numOutputs != 2) return fail("the plug-in next to quorvane is not a stereo instrument");

    const std::string settings = settingsPath();
    if (settings.empty()) warn("no home folder: the settings will not be kept");
    const bool keep = options.reset || restoreSettings(*instance, settings);
    // A preset asked for at the start goes over the saved knobs.
    const Preset *preset = options.preset.empty() ? nullptr : findPreset(options.preset);
    if (preset != nullptr) PresetChooser::apply(*instance, *preset);

    // The plug-in draws at 1x for every VST 2 host; this program asks for the desktop's scale with
    // a request of our own, before the editor's size is read.
    const double scale = options.scale != 0 ? options.scale : desktopScale();
    instance->dispatch(vst2::effVendorSpecific, kVst2EditorScaleRequest, 0, nullptr, static_cast<float>(scale));
    hosting::vst2::Vst2Instrument hosted(*instance);
    auto window = host::EditorWindow::open(hosted, std::string(identity::kName), error);
    if (window == nullptr) return fail(error);
    PresetChooser presets(*instance, *window, preset);

    instance->resume();
    player.attach(instance->effect(), output->blockSize());
    if (!output->start(error)) return fail(error);

    const Ending ending = runInterface(*window, presets, *output, signals);

    // The settings are kept first: stopping may wait on a server that does not answer (a frozen
    // JACK server holds its clients' deactivation until it runs again), and then it is given up.
    window.reset();
    const bool kept = !keep || keepSettings(*instance, settings);
    const std::string failure = output->failure();
    if (!closeWithin(output, kStopWaitLimit)) {
        // A server that went away may still hold up the closing: what it did is then the one line.
        if (ending == Ending::StreamFailed) {
            fail(failure);
        } else {
            warn("the audio server does not answer; leaving without it");
        }
        std::_Exit(EXIT_FAILURE);
    }
    instance.reset();
    close(signals);
    if (ending == Ending::StreamFailed) return fail(failure);
    return kept ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("quorvane %s\n", identity::kVersionText.data());
        return EXIT_SUCCESS;
    }
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        fail(error);
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    silenceAudioLibraries();
    if (options.list) {
        listDevices();
        return EXIT_SUCCESS;
    }
    return run(options);
}
