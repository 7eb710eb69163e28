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
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosting/display_connection.h"
#include "hosting/editor_window.h"
#include "hosting/program_messages.h"
#include "hosting/vst2/plugin_instance.h"
#include "hosting/vst2/plugin_module.h"
#include "hosting/vst2/vst2_instrument.h"
#include "standalone/audio_output.h"
#include "standalone/block_player.h"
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

void restoreSettings(host::PluginInstance &instance, const std::string &path) {
    if (path.empty()) return;
    SettingValues values{};
    std::string why;
    switch (loadSettings(path, values, why)) {
    case LoadResult::Loaded:
        for (std::int32_t index = 0; index < kNumParameters; ++index) instance.setParameter(index, values[index]);
        break;
    case LoadResult::Missing:
        break;
    case LoadResult::Unusable:
        warn("ignoring " + path + " (" + why + "); starting from the defaults");
        break;
    }
}

bool keepSettings(host::PluginInstance &instance, const std::string &path) {
    if (path.empty()) return true;
    SettingValues values{};
    for (std::int32_t index = 0; index < kNumParameters; ++index) values[index] = instance.parameter(index);
    std::string error;
    if (saveSettings(path, values, error)) return true;
    warn(error);
    return false;
}

enum class Ending { Closed, Signal, StreamFailed };

Ending runInterface(host::EditorWindow &window, const AudioOutput &output, int signals) {
    using Clock = std::chrono::steady_clock;
    auto nextIdle = Clock::now();
    while (true) {
        const auto now = Clock::now();
        if (now >= nextIdle) {
            window.idle();
            if (window.closeRequested()) return Ending::Closed;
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

int run(const Options &options) {
    const int signals = watchSignals();
    if (signals < 0) return fail("cannot watch for signals");

    std::string error;
    if (!host::displayAvailable(error)) return fail(error);

    BlockPlayer player;
    auto output = openAudioOutput(options, player, error);
    if (output == nullptr) return fail(error);

    auto module = host::PluginModule::load(host::moduleNextToExecutable("Quorvane"), error);
    if (module == nullptr) return fail(error);
    auto instance = host::PluginInstance::create(*module, {output->sampleRate(), output->blockSize()}, error);
    if (instance == nullptr) return fail(error);
    if (instance->identity().numOutputs != 2) return fail("the plug-in next to quorvane is not a stereo instrument");

    const std::string settings = settingsPath();
    if (settings.empty()) warn("no home folder: the settings will not be kept");
    if (!options.reset) restoreSettings(*instance, settings);

    host::Vst2Instrument hosted(*instance);
    auto window = host::EditorWindow::open(hosted, "Quorvane", error);
    if (window == nullptr) return fail(error);

    instance->resume();
    player.attach(instance->effect(), output->blockSize());
    if (!output->start(error)) return fail(error);

    const Ending ending = runInterface(*window, *output, signals);

    output->stop();
    const std::string failure = output->failure();
    output.reset();
    window.reset();
    const bool kept = keepSettings(*instance, settings);
    instance.reset();
    close(signals);
    if (ending == Ending::StreamFailed) return fail(failure);
    return kept ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char **argv) {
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
