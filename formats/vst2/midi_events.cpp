#include "formats/vst2/midi_events.h"

namespace quorvane {

void deliverMidiEvents(const vst2::VstEvents *events, Instrument &instrument) {
    if (events == nullptr) return;
    const std::int32_t count = events->numEvents;
    // The interface declares the pointer array with two slots, yet it holds `numEvents`: it is
    // walked as the storage the host allocated, by pointer from its first slot, never by an
    // index into the declared array.
    const vst2::VstEvent *const *slot = events->events;
    for (std::int32_t i = 0; i < count; ++i, ++slot) {
        const vst2::VstEvent *event = *slot;
        if (event == nullptr || event->type != vst2::kVstMidiType) continue;
        const auto *midi = reinterpret_cast<const vst2::VstMidiEvent *>(event);
        // Only a message's first three bytes mean anything to the instrument.
        instrument.addMidi(midi->deltaFrames, midi->midiData, 3);
    }
}

}  // namespace quorvane
