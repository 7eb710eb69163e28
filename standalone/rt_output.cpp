/*
 * Plays the instrument through RtAudio on PulseAudio or ALSA and feeds it MIDI from ALSA sequencer
 * ports. openRtOutput opens the stream and then the inputs, and hands back an output whose stream
 * runs only after start(). Each chosen input pushes into its own MidiQueue, and the audio callback
 * empties the queues into the BlockPlayer before it renders. A stream error goes out as a byte in
 * a pipe whose read end failureFd() gives. listRtDevices prints the numbers and names that the
 * device and MIDI options accept.
 */
#include "standalone/rt_output.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <rtaudio/RtAudio.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/identity.h"
#include "standalone/midi_queue.h"

namespace quorvane::standalone {
namespace {

constexpr unsigned int kDefaultRate = 48000;
constexpr unsigned int kDefaultBlock = 256;
// The sequencer's own loopback port only echoes what is sent to it.
constexpr std::string_view kMidiThrough = "Midi Through";

// Only Pulse selects PulseAudio; every other value, Automatic and Jack included, ends up on ALSA.
// apiName makes the same choice, and the two must change together or messages name the wrong
// system.
RtAudio::Api rtApi(AudioApi api) {
    return api == AudioApi::Pulse ? RtAudio::LINUX_PULSE : RtAudio::LINUX_ALSA;
}

const char *apiName(AudioApi api) {
    return api == AudioApi::Pulse ? "PulseAudio" : "ALSA";
}

bool compiled(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// RtAudio's error callback carries no context; the stream is one per process.
int failureWriteFd = -1;
// Does no more than put one byte in the pipe, to wake whoever polls failureFd(). Warnings are
// dropped, as they do not mean the stream has failed. The pipe is non-blocking: when it is full
// the write fails at once, and the bytes already there carry the same news.
void streamError(RtAudioError::Type type, const std::string &) {
    if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(failureWriteFd, &byte, 1);
}

// Once set on an input, this receives the errors that RtMidi would otherwise print or throw, and
// drops them.
void quietMidiError(RtMidiError::Type, const std::string &, void *) {}

// RtMidi prints to the terminal when it cannot reach the sequencer, before an error callback can
// be given; the sequencer is tried here first, quietly.
bool sequencerAvailable() {
    snd_seq_t *sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) != 0) return false;
    snd_seq_close(sequencer);
    return true;
}

class RtOutput final : public AudioOutput {
public:
    RtOutput(AudioApi api, BlockPlayer &player) : api_(api), audio_(rtApi(api)), player_(player) {
        audio_.showWarnings(false);
    }

    // The order matters. The stream is closed while the queues its callback drains still exist,
    // and the ports are closed before their queues go. The pipe closes after the stream, since
    // streamError may write to it until then; failureWriteFd goes back to -1 so that it never
    // names a reused descriptor.
    ~RtOutput() override {
        stop();
        if (audio_.isStreamOpen()) audio_.closeStream();
        for (RtMidiIn &input : inputs_) input.closePort();
        if (failurePipe_[0] >= 0) close(failurePipe_[0]);
        if (failurePipe_[1] >= 0) close(failurePipe_[1]);
        failureWriteFd = -1;
    }

    bool openStream(const Options &options, std::string &error) {
        // The pipe comes before the stream, because streamError needs its write end as soon as
        // openStream can report anything. An early return leaves the descriptors to the
        // destructor.
        if (pipe2(failurePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            error = "cannot create a pipe";
            return false;
        }
        failureWriteFd = failurePipe_[1];
        unsigned int device = 0;
        if (!findDevice(options.device, device, error)) return false;

        RtAudio::StreamParameters parameters;
        parameters.deviceId = device;
        parameters.nChannels = 2;
        RtAudio::StreamOptions streamOptions;
        streamOptions.flags = RTAUDIO_NONINTERLEAVED;
        streamOptions.streamName = std::string(identity::kName);
        // A rate of 0 leaves the choice to the device, with 48000 if it states no preference. A
        // block size of 0 asks for 256 frames; openStream may write another count into `frames`,
        // the one the stream really uses.
        unsigned int rate = options.sampleRate != 0 ? static_cast<unsigned int>(options.sampleRate) : 0;
        if (rate == 0) {
            const RtAudio::DeviceInfo info = audio_.getDeviceInfo(device);
            rate = info.preferredSampleRate != 0 ? info.preferredSampleRate : kDefaultRate;
        }
        unsigned int frames = options.blockSize != 0 ? static_cast<unsigned int>(options.blockSize) : kDefaultBlock;
        try {
            audio_.openStream(&parameters, nullptr, RTAUDIO_FLOAT32, rate, &frames, &RtOutput::callback, this,
                              &streamOptions, &streamError);
        } catch (const RtAudioError &failure) {
            error = std::string("the ") + apiName(api_) + " device refused the stream: " + failure.getMessage();
            return false;
        }
        rate_ = audio_.getStreamSampleRate();
        // The stream may call with up to the block it agreed to; the player is told the larger of
        // that and what was asked, and renders any longer call in pieces.
        block_ = static_cast<std::int32_t>(std::max(frames, kDefaultBlock));
        if (rate_ == 0) rate_ = rate;
        return true;
    }

    // Without a sequencer this fails only if an input was named; otherwise the instrument runs on
    // without MIDI. It has to run before start(): the audio callback walks queues_ without a lock,
    // and this method replaces that vector.
    bool openMidi(const std::string &wanted, std::string &error) {
        if (!sequencerAvailable()) {
            if (wanted.empty()) return true;
            error = "no MIDI input named '" + wanted + "': no ALSA sequencer";
            return false;
        }
        try {
            RtMidiIn probe(RtMidi::LINUX_ALSA, std::string(identity::kName));
            probe.setErrorCallback(&quietMidiError);
            const unsigned int count = probe.getPortCount();
            std::vector<unsigned int> chosen;
            for (unsigned int port = 0; port < count; ++port) {
                const std::string name = probe.getPortName(port);
                // With nothing asked for, every port but the loopback is taken. Otherwise the
                // whole name, the part before a colon or the number from --list will do: port 2
                // called "Keys:Keys MIDI 1" answers to "Keys" and to "2", but not to "Key", as a
                // prefix must end at the colon.
                const bool wantedOne =
                    wanted.empty() ? name.find(kMidiThrough) == std::string::npos
                                   : name == wanted || name.starts_with(wanted + ":") || std::to_string(port) == wanted;
                if (wantedOne) chosen.push_back(port);
            }
            if (!wanted.empty() && chosen.empty()) {
                error = "no MIDI input named '" + wanted + "' (see --list)";
                return false;
            }
            // Both vectors get their full size before a callback is set. RtMidi keeps the address
            // of queues_[i], so the queues must not move, and the reserve keeps inputs already
            // open from being relocated.
            queues_ = std::vector<MidiQueue>(chosen.size());
            inputs_.reserve(chosen.size());
            for (std::size_t i = 0; i < chosen.size(); ++i) {
                RtMidiIn &input = inputs_.emplace_back(RtMidi::LINUX_ALSA, std::string(identity::kName));
                input.setErrorCallback(&quietMidiError);
                input.ignoreTypes(true, true, true);
                // Set before the port opens, so that no message lands in RtMidi's internal queue
                // instead.
                input.setCallback(&RtOutput::midiIn, &queues_[i]);
                input.openPort(chosen[i], "Quorvane MIDI in");
            }
        } catch (const RtMidiError &failure) {
            // No sequencer: nothing to play from, which matters only if an input was asked for.
            if (!wanted.empty()) {
                error = "no MIDI input named '" + wanted + "': " + failure.getMessage();
                return false;
            }
            inputs_.clear();
        }
        return true;
    }

    double sampleRate() const override { return rate_; }
    std::int32_t blockSize() const override { return block_; }
    int failureFd() const override { return failurePipe_[0]; }
    std::string failure() const override { return std::string("the ") + apiName(api_) + " stream stopped"; }

    bool start(std::string &error) override {
        try {
            audio_.startStream();
        } catch (const RtAudioError &failure) {
            error = std::string("the ") + apiName(api_) + " device refused to start: " + failure.getMessage();
            return false;
        }
        return true;
    }

    // The destructor calls this too, where an escaping exception would end the process, so errors
    // are swallowed. A stream that is not running is left alone, so a second call does nothing.
    void stop() override {
        try {
            if (audio_.isStreamRunning()) audio_.stopStream();
        } catch (const RtAudioError &) {
        }
    }

private:
    // Takes the first device whose exact name or number matches. Devices without outputs, or that
    // could not be probed, are passed over but still counted, so the numbers agree with those
    // listRtDevices prints.
    bool findDevice(const std::string &wanted, unsigned int &device, std::string &error) {
        const unsigned int count = audio_.getDeviceCount();
        if (count == 0) {
            error = std::string("no audio device on ") + apiName(api_);
            return false;
        }
        if (wanted.empty()) {
            device = audio_.getDefaultOutputDevice();
            return true;
        }
        for (unsigned int i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = audio_.getDeviceInfo(i);
            if (info.probed && info.outputChannels > 0 && (info.name == wanted || std::to_string(i) == wanted)) {
                device = i;
                return true;
            }
        }
        error = "no " + std::string(apiName(api_)) + " audio device named '" + wanted + "' (see --list)";
        return false;
    }

    // Non-interleaved output holds the whole left channel and then the right: with 256 frames,
    // right starts at left + 256. The queues are emptied one after another, so messages from
    // different inputs are not merged by arrival time. Returning 0 keeps the stream going.
    static int callback(void *out, void *, unsigned int frames, double, RtAudioStreamStatus, void *self) {
        auto &output = *static_cast<RtOutput *>(self);
        auto *left = static_cast<float *>(out);
        BlockPlayer &player = output.player_;
        player.beginBlock();
        for (MidiQueue &queue : output.queues_) {
            queue.drain([&player](const unsigned char *bytes, std::size_t size) { player.addMidi(0, bytes, size); });
        }
        player.render(left, left + frames, frames);
        return 0;
    }

    static void midiIn(double, std::vector<unsigned char> *message, void *queue) {
        if (message != nullptr) static_cast<MidiQueue *>(queue)->push(message->data(), message->size());
    }

    AudioApi api_;
    RtAudio audio_;
    BlockPlayer &player_;
    double rate_ = 0.0;
    std::int32_t block_ = 0;
    std::vector<MidiQueue> queues_;
    // Declared after queues_ and so destroyed before it, as each input holds a pointer to its
    // queue.
    std::vector<RtMidiIn> inputs_;
    int failurePipe_[2] = {-1, -1};
};

}  // namespace

// Answers null with `error` set on failure; the half-built output is then destroyed, which closes
// whatever it had opened. The catch is for what RtAudio throws outside openStream's own try block,
// such as in a device query.
std::unique_ptr<AudioOutput> openRtOutput(AudioApi api, const Options &options, BlockPlayer &player,
                                          std::string &error) {
    if (!compiled(rtApi(api))) {
        error = std::string("this system's RtAudio has no ") + apiName(api);
        return nullptr;
    }
    try {
        auto output = std::make_unique<RtOutput>(api, player);
        if (!output->openStream(options, error) || !output->openMidi(options.midiIn, error)) return nullptr;
        return output;
    } catch (const RtAudioError &failure) {
        error = std::string("no audio device on ") + apiName(api) + ": " + failure.getMessage();
        return nullptr;
    }
}

void listRtDevices() {
    for (const AudioApi api : {AudioApi::Pulse, AudioApi::Alsa}) {
        if (!compiled(rtApi(api))) continue;
        std::printf("%s (--audio-api %s):\n", apiName(api), api == AudioApi::Pulse ? "pulse" : "alsa");
        try {
            RtAudio audio(rtApi(api));
            audio.showWarnings(false);
            const unsigned int count = audio.getDeviceCount();
            if (count == 0) std::printf("  no devices\n");
            for (unsigned int i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
                if (!info.probed || info.outputChannels == 0) continue;
                std::printf("  %u: %s (%u outputs%s)\n", i, info.name.c_str(), info.outputChannels,
                            info.isDefaultOutput ? ", default" : "");
            }
        } catch (const RtAudioError &) {
            std::printf("  not available\n");
        }
    }
    std::printf("MIDI inputs (ALSA sequencer):\n");
    if (!sequencerAvailable()) {
        std::printf("  no sequencer\n");
        return;
    }
    try {
        RtMidiIn probe(RtMidi::LINUX_ALSA, std::string(identity::kName));
        probe.setErrorCallback(&quietMidiError);
        // The loopback port is listed too: it is left out only when no input is named, and can
        // still be asked for.
        const unsigned int count = probe.getPortCount();
        if (count == 0) std::printf("  none\n");
        for (unsigned int port = 0; port < count; ++port) {
            std::printf("  %u: %s\n", port, probe.getPortName(port).c_str());
        }
    } catch (const RtMidiError &) {
        std::printf("  no sequencer\n");
    }
}

}  // namespace quorvane::standalone
