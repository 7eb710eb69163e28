// A MIDI performance as the renderer plays it: channel messages at times in seconds.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quorvane::host {

struct TimedMidiMessage {
    double seconds = 0.0;
    std::array<unsigned char, 3> bytes{};
    std::uint8_t size = 0;
};

// The channel messages of a performance in time order, held compactly. A file's messages take 8
// bytes each (a file needs 3 at least for one): their bytes and their tick, turned into seconds
// when read, through the tempo map, exactly as the time would have been worked out as the file
// was read. Messages added by time, as tests and programs make sequences, are kept as they are.
// A sequence is one or the other: read from a file, or built with `push_back`.
class MidiMessages {
public:
    MidiMessages() = default;
    MidiMessages(std::initializer_list<TimedMidiMessage> messages) : timed_(messages) {}

    std::size_t size() const { return timed_.size() + packed_.size(); }
    bool empty() const { return size() == 0; }
    TimedMidiMessage operator[](std::size_t index) const;
    TimedMidiMessage back() const { return (*this)[size() - 1]; }

    // At a time no earlier than the last message's.
    void push_back(const TimedMidiMessage &message) { timed_.push_back(message); }

    class const_iterator {
    public:
        using value_type = TimedMidiMessage;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const MidiMessages *messages, std::size_t index) : messages_(messages), index_(index) {}
        TimedMidiMessage operator*() const { return (*messages_)[index_]; }
        const_iterator &operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator &other) const { return index_ == other.index_; }

    private:
        const MidiMessages *messages_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // ---- For the file reader ----
    // Times ticks as `scale` / `denominator` seconds each; with `followsTempo`, tempo changes
    // replace the scale (microseconds per quarter note).
    void startTicks(double scale, double denominator, bool followsTempo);
    // A tempo change at `tick`, no earlier than the last.
    void setTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter);
    double secondsAt(std::uint64_t tick) const;
    void reserve(std::size_t count) { packed_.reserve(count); }
    // A channel message at `tick`, no earlier than the last: the status byte and its data bytes.
    void addAtTick(std::uint64_t tick, const std::array<unsigned char, 3> &bytes);

private:
    // A message: its tick, less the base of its stretch, above 22 bits of status and data.
    static constexpr int kTickShift = 22;
    static constexpr std::uint64_t kLongestOffset = (std::uint64_t{1} << (64 - kTickShift)) - 1;
    // Where the ticks of a stretch of messages start counting: a new stretch begins only where an
    // offset would not fit, more than 2^42 ticks on.
    struct Stretch {
        std::size_t firstMessage;
        std::uint64_t baseTick;
    };
    // From `tick` on, time = (base + (tick - this tick) * scale) / denominator; every term is a
    // whole number, so the sum is exact in a double while it stays below 2^53.
    struct Tempo {
        std::uint64_t tick;
        double base;
        double scale;
    };

    std::vector<TimedMidiMessage> timed_;
    std::vector<std::uint64_t> packed_;
    std::vector<Stretch> stretches_;
    std::vector<Tempo> tempi_;
    double denominator_ = 1.0;
    bool followsTempo_ = false;
};

struct MidiSequence {
    // In time order, the tracks merged.
    MidiMessages messages;
    // Where the music ends: the latest event of any kind, end-of-track markers included.
    double lengthSeconds = 0.0;
};

// The sample frame at which a time falls. Rounded to the nearest frame, so a time that is a whole
// number of frames in exact arithmetic never slips one frame early through a rounding error.
inline std::int64_t frameAt(double seconds, double sampleRate) {
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}

}  // namespace quorvane::host
