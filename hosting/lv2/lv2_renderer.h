// Plays a MIDI sequence through an LV2 instrument block by block, as the VST 2 renderer does:
// each message goes into the events port of the block where its frame falls, on that frame.
#pragma once

#include <cstdint>
#include <string>

#include "host/block_renderer.h"
#include "host/midi_sequence.h"
#include "hosting/lv2/lv2_instrument.h"

namespace quorvane::host::lv2 {

// The sink sees two channels, the instrument's first two outputs.
bool renderSequence(Lv2Instrument &instrument, const Lv2Settings &settings, const MidiSequence &sequence,
                    std::int64_t totalFrames, const BlockSink &sink, RenderResult &result, std::string &error);

}  // namespace quorvane::host::lv2
