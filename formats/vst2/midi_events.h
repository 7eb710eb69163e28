// A host's VstEvents list into the instrument's note input: every MIDI event with its frame, in
// the list's order. Events of other types, and null entries, are skipped.
//
// Threads: the host's audio thread (effProcessEvents), before the render call of the block.
#pragma once

#include "core/instrument.h"
#include "interfaces/vst2.h"

namespace quorvane {

void deliverMidiEvents(const vst2::VstEvents *events, Instrument &instrument);

}  // namespace quorvane
