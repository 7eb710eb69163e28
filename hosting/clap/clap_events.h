// The event lists a host hands a CLAP plug-in: the input events of one block, kept in time order,
// and the output list that collects what the plug-in reports (parameter values and gestures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interfaces/clap.h"

namespace quorvane::hosting::clap {

// Room for any core event we send, so the list is one array of equal slots.
union EventSlot {
    ::clap::EventHeader header;
    ::clap::NoteEvent note;
    ::clap::ParamValueEvent paramValue;
    ::clap::ParamGestureEvent gesture;
    ::clap::MidiEvent midi;
    ::clap::TransportEvent transport;
};

class InputEventList {
public:
    InputEventList();
    InputEventList(const InputEventList &) = delete;
    InputEventList &operator=(const InputEventList &) = delete;

    void clear() { events_.clear(); }
    std::size_t size() const { return events_.size(); }

    // Each of these adds one event at frame `time`. The list keeps time order: an event lands after
    // every event at or before its frame, so events of one frame keep the order they were added in.
    void addNote(std::uint16_t type, std::uint32_t time, std::int16_t key, std::int16_t channel, double velocity,
                 std::int32_t noteId = -1);
    void addMidi(std::uint32_t time, const unsigned char *bytes, std::size_t size);
    void addParamValue(std::uint32_t time, ::clap::Id paramId, double value, void *cookie = nullptr);
    // Any event, copied as it stands (at most a slot's size), at the end whatever its time: for
    // checks that hand a plug-in a list out of order.
    void addRaw(const ::clap::EventHeader &event);

    const ::clap::InputEvents *list() const { return &list_; }

private:
    void insert(const EventSlot &slot);

    std::vector<EventSlot> events_;
    ::clap::InputEvents list_;
};

// One event a plug-in reported.
struct ReportedEvent {
    std::uint16_t type = 0;
    std::uint32_t time = 0;
    ::clap::Id paramId = ::clap::kInvalidId;
    double value = 0.0;
};

class OutputEventList {
public:
    // At most `capacity` events are kept; the list refuses more, as a full host queue does.
    explicit OutputEventList(std::size_t capacity = 4096);
    OutputEventList(const OutputEventList &) = delete;
    OutputEventList &operator=(const OutputEventList &) = delete;

    void clear() { events_.clear(); }
    const std::vector<ReportedEvent> &events() const { return events_; }
    const ::clap::OutputEvents *list() const { return &list_; }

private:
    static bool CLAP_CALL tryPush(const ::clap::OutputEvents *list, const ::clap::EventHeader *event);

    std::vector<ReportedEvent> events_;
    std::size_t capacity_;
    ::clap::OutputEvents list_;
};

}  // namespace quorvane::hosting::clap
