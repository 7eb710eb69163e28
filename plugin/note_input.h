// MIDI notes into the two targets: monophonic, last note wins, nothing remembered.
#pragma once

#include "engine/parameters.h"
#include "engine/voice.h"
#include "vst2/vst2.h"

namespace quorvane {

// Audio thread, between render calls. Applies every MIDI event of the list in order; all of
// them act before the next block's first sample (their frame offsets are not honoured).
void applyNoteEvents(const vst2::VstEvents *events, ParameterBlock &parameters, VoiceState &voice);

}  // namespace quorvane
