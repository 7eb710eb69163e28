#include "hosting/vst2/event_list.h"

#include <algorithm>
#include <cstring>

namespace quorvane::host {

void EventList::addMidi(std::int32_t deltaFrames, const unsigned char *bytes, std::size_t size) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof(vst2::VstMidiEvent);
    event.deltaFrames = deltaFrames;
    std::memcpy(event.midiData, bytes, std::min<std::size_t>(size, 3));
    midi_.push_back(event);
}

vst2::VstEvents *EventList::events() {
    // The header is rebuilt here rather than in `addMidi`, since adding may move the events.
    constexpr std::size_t headerWords = offsetof(vst2::VstEvents, events) / sizeof(vst2::intptr);
    static_assert(offsetof(vst2::VstEvents, events) % sizeof(vst2::intptr) == 0);
    static_assert(sizeof(vst2::VstEvent *) == sizeof(vst2::intptr));
    list_.assign(headerWords + std::max<std::size_t>(midi_.size(), 2), 0);

    auto *list = reinterpret_cast<vst2::VstEvents *>(list_.data());
    list->numEvents = static_cast<std::int32_t>(midi_.size());
    list->reserved = 0;
    // The list runs past its two declared slots, as every host's does.
    auto **slots = reinterpret_cast<vst2::VstEvent **>(list_.data() + headerWords);
    for (std::size_t i = 0; i < midi_.size(); ++i) slots[i] = reinterpret_cast<vst2::VstEvent *>(&midi_[i]);
    return list;
}

}  // namespace quorvane::host
