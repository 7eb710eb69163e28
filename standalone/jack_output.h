// The instrument as one JACK client: two audio outputs and one MIDI input, MIDI read in the
// process callback and handed to the plug-in at its frame within the block.
#pragma once

#include <memory>
#include <string>

#include "core/identity.h"
#include "standalone/audio_output.h"

namespace quorvane::standalone {

inline constexpr const char *kJackClientName = identity::kName.data();
inline constexpr const char *kJackLeftPort = "out_left";
inline constexpr const char *kJackRightPort = "out_right";
inline constexpr const char *kJackMidiPort = "midi_in";

// Null with `serverRunning` false when no server answers (nothing printed: the caller may fall
// back to another interface); null with `error` set when the server refused us.
std::unique_ptr<AudioOutput> openJackOutput(const Options &options, BlockPlayer &player, bool &serverRunning,
                                            std::string &error);
void listJackDevices();

}  // namespace quorvane::standalone
