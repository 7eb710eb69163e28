#include "standalone/audio_output.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>

#include "standalone/jack_output.h"
#include "standalone/rt_output.h"

namespace quorvane::standalone {
namespace {

void quietJack(const char *) {}

void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

}  // namespace

void silenceAudioLibraries() {
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
    snd_lib_error_set_handler(&quietAlsa);
}

std::unique_ptr<AudioOutput> openAudioOutput(const Options &options, BlockPlayer &player, std::string &error) {
    switch (options.audioApi) {
    case AudioApi::Jack: {
        bool serverRunning = false;
        return openJackOutput(options, player, serverRunning, error);
    }
    case AudioApi::Pulse:
    case AudioApi::Alsa:
        return openRtOutput(options.audioApi, options, player, error);
    case AudioApi::Automatic:
        break;
    }
    // JACK where a server runs; a server that runs but refuses us is an error, not a reason to
    // play past it on another interface.
    bool serverRunning = false;
    if (auto output = openJackOutput(options, player, serverRunning, error); output != nullptr || serverRunning) {
        return output;
    }
    std::string pulseError;
    if (auto output = openRtOutput(AudioApi::Pulse, options, player, pulseError); output != nullptr) return output;
    std::string alsaError;
    if (auto output = openRtOutput(AudioApi::Alsa, options, player, alsaError); output != nullptr) return output;
    // A device or input the user named is reported as not found; otherwise there is no device.
    for (const std::string *named : {&pulseError, &alsaError}) {
        if (named->find("named '") != std::string::npos) {
            error = *named;
            return nullptr;
        }
    }
    error = "no audio output: no JACK server, no PulseAudio server and no ALSA device";
    return nullptr;
}

void listDevices() {
    listJackDevices();
    listRtDevices();
}

}  // namespace quorvane::standalone
