/*
 * Collects a block's MIDI messages and builds over them the pointer list a plug-in reads. addMidi
 * only appends to midi_; events() then fills list_ with pointers to midi_'s own elements, so it is
 * called after the block's last addMidi.
 */
#include "hosting/vst2/vst2_events.h"

#include <algorithm>
#include <cstring>

#include "hosting/vst2/vst2_events_layout.h"

namespace quorvane::hosting::vst2 {

void Vst2EventList::addMidi(std::int32_t deltaFrames, const unsigned char *bytes, std::size_t size) {
    ::vst2::VstMidiEvent event{};
    event.type = ::vst2::kVstMidiType;
    event.byteSize = sizeof(::vst2::VstMidiEvent);
    event.deltaFrames = deltaFrames;
    // A two-byte message such as C0 05 leaves the third byte at the zero set by event{}.
    std::memcpy(event.midiData, bytes, std::min<std::size_t>(size, 3));
    midi_.push_back(event);
}

::vst2::VstEvents *Vst2EventList::events() {
    // The header is rebuilt here rather than in `addMidi`, since adding may move the events.
    list_.assign(events_layout::wordsFor(midi_.size()), 0);
    ::vst2::VstEvents *list = events_layout::header(list_.data());
    // The count is the real one even when slots are spare: one event gives numEvents 1 and a null
    // second slot.
    list->numEvents = static_cast<std::int32_t>(midi_.size());
    list->reserved = 0;
    ::vst2::VstEvent **slots = events_layout::slots(list_.data());
    for (std::size_t i = 0; i < midi_.size(); ++i) slots[i] = reinterpret_cast<::vst2::VstEvent *>(&midi_[i]);
    return list;
}

}  // namespace quorvane::hosting::vst2
