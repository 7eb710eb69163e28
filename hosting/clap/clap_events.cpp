/*
 * Implements the two event lists behind CLAP's C callbacks. The host queues notes, MIDI and
 * parameter changes in the input list, which the plug-in reads by index through `size` and `get`.
 * In the other direction the plug-in calls `tryPush`, which boils an event down to a
 * `ReportedEvent`. Both lists put their own address in the record's context, so they must stay
 * where they were built while a plug-in can use them.
 */
#include "hosting/clap/clap_events.h"

#include <algorithm>
#include <cstring>

namespace quorvane::hosting::clap {
namespace {

::clap::EventHeader header(std::uint16_t type, std::uint32_t time, std::size_t size) {
    return {static_cast<std::uint32_t>(size), time, ::clap::kCoreEventSpace, type, 0};
}

}  // namespace

InputEventList::InputEventList() {
    // Room is made up front so that a block with up to 1024 events is queued without allocating.
    events_.reserve(1024);
    list_.context = this;
    list_.size = [](const ::clap::InputEvents *list) -> std::uint32_t {
        return static_cast<std::uint32_t>(static_cast<const InputEventList *>(list->context)->events_.size());
    };
    list_.get = [](const ::clap::InputEvents *list, std::uint32_t index) -> const ::clap::EventHeader * {
        const auto &events = static_cast<const InputEventList *>(list->context)->events_;
        return index < events.size() ? &events[index].header : nullptr;
    };
}

void InputEventList::insert(const EventSlot &slot) {
    // upper_bound finds the first event that is strictly later: with times 0, 64, 64 and 128, a
    // new event at 64 goes to index 3, behind its equals.
    const auto place =
        std::upper_bound(events_.begin(), events_.end(), slot.header.time,
                         [](std::uint32_t time, const EventSlot &each) { return time < each.header.time; });
    events_.insert(place, slot);
}

void InputEventList::addNote(std::uint16_t type, std::uint32_t time, std::int16_t key, std::int16_t channel,
                             double velocity, std::int32_t noteId) {
    EventSlot slot{};
    slot.note.header = header(type, time, sizeof(::clap::NoteEvent));
    slot.note.noteId = noteId;
    slot.note.portIndex = 0;
    slot.note.channel = channel;
    slot.note.key = key;
    slot.note.velocity = velocity;
    insert(slot);
}

void InputEventList::addMidi(std::uint32_t time, const unsigned char *bytes, std::size_t size) {
    EventSlot slot{};
    slot.midi.header = header(::clap::kEventMidi, time, sizeof(::clap::MidiEvent));
    // The event holds three data bytes, so a longer message is cut to its first three.
    std::memcpy(slot.midi.data, bytes, std::min<std::size_t>(size, 3));
    insert(slot);
}

void InputEventList::addParamValue(std::uint32_t time, ::clap::Id paramId, double value, void *cookie) {
    EventSlot slot{};
    slot.paramValue.header = header(::clap::kEventParamValue, time, sizeof(::clap::ParamValueEvent));
    slot.paramValue.paramId = paramId;
    slot.paramValue.cookie = cookie;
    // In CLAP, -1 is a wildcard: the value applies to the parameter as a whole, not to one note,
    // port, channel or key.
    slot.paramValue.noteId = -1;
    slot.paramValue.portIndex = -1;
    slot.paramValue.channel = -1;
    slot.paramValue.key = -1;
    slot.paramValue.value = value;
    insert(slot);
}

// `event` must be the head of a record with `event.size` readable bytes, as the copy goes past the
// header. `insert` needs a sorted list, so once a raw event is out of order, only more raw events
// may follow until `clear`.
void InputEventList::addRaw(const ::clap::EventHeader &event) {
    EventSlot slot{};
    std::memcpy(&slot, &event, std::min<std::size_t>(event.size, sizeof slot));
    slot.header.size = static_cast<std::uint32_t>(std::min<std::size_t>(event.size, sizeof slot));
    events_.push_back(slot);
}

OutputEventList::OutputEventList(std::size_t capacity) : capacity_(capacity) {
    // `tryPush` refuses events at this same capacity, so its push_back never has to reallocate
    // while the plug-in is rendering.
    events_.reserve(capacity);
    list_.context = this;
    list_.tryPush = &OutputEventList::tryPush;
}

bool CLAP_CALL OutputEventList::tryPush(const ::clap::OutputEvents *list, const ::clap::EventHeader *event) {
    auto *self = static_cast<OutputEventList *>(list->context);
    if (event == nullptr || self->events_.size() >= self->capacity_) return false;
    // Only plain values are copied out, so nothing refers to the plug-in's event after the call.
    ReportedEvent reported;
    reported.type = event->type;
    reported.time = event->time;
    // Type numbers have their core meaning in the core space only; an event from another space is
    // recorded with its type and time but no parameter.
    if (event->spaceId == ::clap::kCoreEventSpace) {
        // The stated size must cover the whole structure before the header is cast to it; a
        // shorter event keeps the invalid id.
        if (event->type == ::clap::kEventParamValue && event->size >= sizeof(::clap::ParamValueEvent)) {
            const auto *value = reinterpret_cast<const ::clap::ParamValueEvent *>(event);
            reported.paramId = value->paramId;
            reported.value = value->value;
        } else if ((event->type == ::clap::kEventParamGestureBegin || event->type == ::clap::kEventParamGestureEnd) &&
                   event->size >= sizeof(::clap::ParamGestureEvent)) {
            reported.paramId = reinterpret_cast<const ::clap::ParamGestureEvent *>(event)->paramId;
        }
    }
    self->events_.push_back(reported);
    return true;
}

}  // namespace quorvane::hosting::clap
