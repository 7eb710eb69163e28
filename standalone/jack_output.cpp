/*
 * Plays the instrument as a JACK client with two audio outputs and one MIDI input. openJackOutput
 * opens the client and sets up ports and callbacks; start then checks the user's port names,
 * activates the client and makes the connections. From then on JACK's own thread calls process,
 * which passes each cycle's MIDI and buffers to the player. If the server goes away, the shutdown
 * callback sets a flag for stop and writes to a pipe that the rest of the program can wait on.
 */
#include "standalone/jack_output.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>
#include <vector>

namespace quorvane::standalone {
namespace {

// jack_get_ports answers a list the caller frees with jack_free.
std::vector<std::string> ports(jack_client_t *client, const char *type, unsigned long flags) {
    std::vector<std::string> names;
    const char **list = jack_get_ports(client, nullptr, type, flags);
    // JACK answers null, not an empty list, when no port matches.
    if (list == nullptr) return names;
    for (const char **name = list; *name != nullptr; ++name) names.emplace_back(*name);
    jack_free(list);
    return names;
}

// A port by its full name, or every port of a client by the client's name.
std::vector<std::string> matching(const std::vector<std::string> &names, const std::string &wanted) {
    std::vector<std::string> found;
    for (const std::string &name : names) {
        // The colon check keeps a client name from matching a longer one: "synth" finds
        // "synth:out_1" but not "synth2:out_1".
        if (name == wanted || (name.size() > wanted.size() && name.starts_with(wanted) && name[wanted.size()] == ':')) {
            found.push_back(name);
        }
    }
    return found;
}

// Owns the client and the pipe. The player is only referred to and must outlive this object; the
// options are copied.
class JackOutput final : public AudioOutput {
public:
    JackOutput(jack_client_t *client, BlockPlayer &player, const Options &options)
        : client_(client), player_(player), options_(options) {}

    ~JackOutput() override {
        // The client is closed before the pipe, so that the shutdown callback cannot write to a
        // descriptor already closed.
        stop();
        jack_client_close(client_);
        if (failurePipe_[0] >= 0) close(failurePipe_[0]);
        if (failurePipe_[1] >= 0) close(failurePipe_[1]);
    }

    // Called once, before start. On failure it cleans up nothing itself: the destructor closes the
    // client and whatever part of the pipe exists.
    bool setUp(std::string &error) {
        // Non-blocking, so the write in shutdown can never hold up libjack's thread. The pipe
        // exists before that callback is registered.
        if (pipe2(failurePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            error = "cannot create a pipe";
            return false;
        }
        left_ = jack_port_register(client_, kJackLeftPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        right_ = jack_port_register(client_, kJackRightPort, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        midi_ = jack_port_register(client_, kJackMidiPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (left_ == nullptr || right_ == nullptr || midi_ == nullptr) {
            error = "the JACK server refused the client's ports";
            return false;
        }
        // JACK takes callbacks only while the client is inactive, so both are set here and not
        // after jack_activate in start.
        jack_set_process_callback(client_, &JackOutput::process, this);
        jack_on_info_shutdown(client_, &JackOutput::shutdown, this);
        rate_ = jack_get_sample_rate(client_);
        block_ = static_cast<std::int32_t>(jack_get_buffer_size(client_));
        // The server dictates rate and block size. A request of 0 means no preference; any other
        // value must equal the server's, or opening fails.
        if (options_.sampleRate != 0 && static_cast<jack_nframes_t>(options_.sampleRate) != rate_) {
            error = "the JACK server runs at " + std::to_string(rate_) + " Hz, not " +
                    std::to_string(options_.sampleRate) + " (--rate)";
            return false;
        }
        if (options_.blockSize != 0 && options_.blockSize != block_) {
            error = "the JACK server's block is " + std::to_string(block_) + " frames, not " +
                    std::to_string(options_.blockSize) + " (--block)";
            return false;
        }
        // A server whose block grows later is still served: the player renders in pieces.
        return true;
    }

    double sampleRate() const override { return rate_; }
    std::int32_t blockSize() const override { return block_; }
    int failureFd() const override { return failurePipe_[0]; }
    std::string failure() const override { return "the JACK server stopped"; }

    bool start(std::string &error) override {
        // Names given by the user are checked before anything sounds.
        const std::vector<std::string> playback = ports(
            client_, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | (options_.device.empty() ? JackPortIsPhysical : 0));
        // JACK names directions from the port's side, so playback ports are inputs. Without a
        // named device only physical ports count; with one, the ports of other programs do too.
        std::vector<std::string> outputs = options_.device.empty() ? playback : matching(playback, options_.device);
        if (!options_.device.empty() && outputs.empty()) {
            error = "no JACK client or port named '" + options_.device + "' takes audio (see --list)";
            return false;
        }
        const std::vector<std::string> sources = ports(
            client_, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | (options_.midiIn.empty() ? JackPortIsPhysical : 0));
        // Here the sources are output ports, chosen by the same rule as the playback ports.
        std::vector<std::string> midiSources = options_.midiIn.empty() ? sources : matching(sources, options_.midiIn);
        if (!options_.midiIn.empty() && midiSources.empty()) {
            error = "no JACK MIDI port or client named '" + options_.midiIn + "' (see --list)";
            return false;
        }
        // Activation comes before the connections because JACK connects only the ports of active
        // clients. The process callback may run from this call on, so the plug-in must already be
        // attached to the player.
        if (jack_activate(client_) != 0) {
            error = "the JACK server would not run the client";
            return false;
        }
        active_ = true;
        // --no-connect style options hold back only the automatic connections: a device or MIDI
        // input named by the user is connected even when `noConnect` is set.
        const bool connectOutputs = !options_.noConnect || !options_.device.empty();
        const bool connectMidi = !options_.noConnect || !options_.midiIn.empty();
        if (connectOutputs && !outputs.empty()) {
            // One port: both channels go to it; otherwise the first two.
            jack_connect(client_, jack_port_name(left_), outputs[0].c_str());
            jack_connect(client_, jack_port_name(right_), outputs[outputs.size() > 1 ? 1 : 0].c_str());
        }
        if (connectMidi) {
            // Every source found is connected to the one MIDI port, where JACK merges their
            // events.
            for (const std::string &source : midiSources) jack_connect(client_, source.c_str(), jack_port_name(midi_));
        }
        return true;
    }

    void stop() override {
        // A server that has gone cannot be asked to deactivate us; only the close is left to do.
        if (active_ && !serverGone_.load(std::memory_order_relaxed)) jack_deactivate(client_);
        // Makes a second call harmless, such as the destructor's after an explicit stop.
        active_ = false;
    }

private:
    // Runs on JACK's real-time thread, so it must not block or allocate. Port buffers are fetched
    // afresh in each cycle because JACK does not promise the same addresses again.
    static int process(jack_nframes_t frames, void *self) {
        auto &output = *static_cast<JackOutput *>(self);
        auto *left = static_cast<float *>(jack_port_get_buffer(output.left_, frames));
        auto *right = static_cast<float *>(jack_port_get_buffer(output.right_, frames));
        void *midi = jack_port_get_buffer(output.midi_, frames);
        output.player_.beginBlock();
        const jack_nframes_t count = jack_midi_get_event_count(midi);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            // `event.time` counts frames from the start of this cycle, and JACK delivers events in
            // time order, as the player needs. The bytes belong to JACK and last only for the
            // cycle; addMidi copies them.
            if (jack_midi_event_get(&event, midi, i) == 0) output.player_.addMidi(event.time, event.buffer, event.size);
        }
        output.player_.render(left, right, frames);
        // Any other value would make JACK drop the client.
        return 0;
    }

    // Called on a thread of libjack's when the server goes away; a write to a pipe is all it does.
    static void shutdown(jack_status_t, const char *, void *self) {
        auto &output = *static_cast<JackOutput *>(self);
        output.serverGone_.store(true, std::memory_order_relaxed);
        const char byte = 1;
        // The byte's value carries no meaning: it only makes failureFd readable, and the text
        // comes from failure.
        [[maybe_unused]] const ssize_t ignored = write(output.failurePipe_[1], &byte, 1);
    }

    jack_client_t *client_;
    BlockPlayer &player_;
    Options options_;
    jack_port_t *left_ = nullptr;
    jack_port_t *right_ = nullptr;
    jack_port_t *midi_ = nullptr;
    // Rate and block size as they were in setUp; a later change on the server does not show here.
    jack_nframes_t rate_ = 0;
    std::int32_t block_ = 0;
    // True from a successful jack_activate until stop.
    bool active_ = false;
    // Written on libjack's thread and read in stop on another, hence atomic.
    std::atomic<bool> serverGone_{false};
    // -1 marks an end that was never opened, which the destructor skips.
    int failurePipe_[2] = {-1, -1};
};

// JackUseExactName is not given, so JACK alters a name already in use instead of refusing it, and
// several instances can run side by side.
jack_client_t *openClient(const char *name, jack_status_t &status) {
    // Never starts a server of its own: where none runs, the fallback interfaces take over.
    return jack_client_open(name, JackNoStartServer, &status);
}

}  // namespace

std::unique_ptr<AudioOutput> openJackOutput(const Options &options, BlockPlayer &player, bool &serverRunning,
                                            std::string &error) {
    jack_status_t status{};
    jack_client_t *client = openClient(kJackClientName, status);
    // Without a client, only the JackServerFailed bit tells an absent server from one that
    // refused. Automatic selection moves on to other interfaces just when this is false.
    serverRunning = client != nullptr || (status & JackServerFailed) == 0;
    if (client == nullptr) {
        error = serverRunning ? "the JACK server refused the client" : "no JACK server is running";
        return nullptr;
    }
    auto output = std::make_unique<JackOutput>(client, player, options);
    // `output` owns the client by now, so returning null here also closes it. `serverRunning`
    // stays true, which makes the failure final for the caller.
    if (!output->setUp(error)) return nullptr;
    return output;
}

void listJackDevices() {
    jack_status_t status{};
    jack_client_t *client = openClient("Quorvane-list", status);
    if (client == nullptr) {
        std::printf("JACK: no server running\n");
        return;
    }
    std::printf("JACK (server at %u Hz, %u frames a block):\n", jack_get_sample_rate(client),
                jack_get_buffer_size(client));
    std::printf("  audio outputs (--device CLIENT or PORT):\n");
    // No physical-port filter here, so the list also shows other programs' ports, which start
    // accepts by name. The client is never activated: it only asks questions.
    for (const std::string &port : ports(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput)) {
        std::printf("    %s\n", port.c_str());
    }
    std::printf("  MIDI inputs (--midi-in CLIENT or PORT):\n");
    for (const std::string &port : ports(client, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput)) {
        std::printf("    %s\n", port.c_str());
    }
    jack_client_close(client);
}

}  // namespace quorvane::standalone
