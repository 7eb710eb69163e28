// Where the instrument's sound goes: a JACK client, or a stream opened through RtAudio on
// PulseAudio or ALSA. Each drives a `BlockPlayer` from its own real-time thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "standalone/block_player.h"
#include "standalone/options.h"

namespace quorvane::standalone {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Known once opened, before the plug-in is created.
    virtual double sampleRate() const = 0;
    virtual std::int32_t blockSize() const = 0;
    // Starts the stream (the player must be attached), then makes the connections asked for.
    virtual bool start(std::string &error) = 0;
    // Stops the stream; the player is not called again afterwards.
    virtual void stop() = 0;
    // Readable once the stream has ended on its own (the server went away, the device failed).
    virtual int failureFd() const = 0;
    virtual std::string failure() const = 0;
};

// Opens the output the options ask for: with AudioApi::Automatic, JACK where a server runs,
// else PulseAudio, else ALSA. Returns null with `error` set to one line.
std::unique_ptr<AudioOutput> openAudioOutput(const Options &options, BlockPlayer &player, std::string &error);

// Prints the devices of every audio interface there is, for --list.
void listDevices();

// Keeps libjack's and libasound's own messages off the terminal: errors are reported once, by us.
void silenceAudioLibraries();

}  // namespace quorvane::standalone
