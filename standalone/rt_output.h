// The fallback where no JACK server runs: an RtAudio stream on PulseAudio or ALSA, and RtMidi
// inputs on the ALSA sequencer. RtMidi delivers on threads of its own, so each input hands its
// messages over through a queue of its own, and they take effect at the start of the next block.
#pragma once

#include <memory>
#include <string>

#include "standalone/audio_output.h"

namespace quorvane::standalone {

std::unique_ptr<AudioOutput> openRtOutput(AudioApi api, const Options &options, BlockPlayer &player,
                                          std::string &error);
void listRtDevices();

}  // namespace quorvane::standalone
