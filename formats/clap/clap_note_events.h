// CLAP's note events as the MIDI messages the instrument core takes.
//
// The instrument is played through one note port in either dialect, and both reach the core as
// MIDI, so a note sounds the same however the host sends it:
// - a note on of key k and velocity v is the MIDI note on of k with velocity round(v * 127),
//   within 0 to 127 (a velocity that comes to 0 releases k, as a MIDI note on of velocity 0 does);
// - a note off or a choke of key k is a MIDI note off of k; of every key (a key of -1) it is
//   controller 126, which releases whatever note holds the voice;
// - a MIDI event of our port passes as it stands.
// Channels do not matter, as on MIDI. Everything else (other ports, keys outside 0 to 127, note
// ends, expressions, other event spaces, events shorter than their type) plays nothing.
//
// Any thread; pure functions.
#pragma once

#include <array>

#include "interfaces/clap.h"

namespace quorvane::clap_format {

using MidiBytes = std::array<unsigned char, 3>;

// True, with the message in `midi`, for an event that reaches the voice.
bool noteEventToMidi(const clap::EventHeader &event, MidiBytes &midi);

}  // namespace quorvane::clap_format
