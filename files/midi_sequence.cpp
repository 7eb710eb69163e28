/*
 * Packs a file's channel messages into 64-bit words and works out their seconds only when they are
 * read. startTicks has to come first, since it lays down the tempo entry at tick 0 that secondsAt
 * falls back on. setTempo and addAtTick then append in tick order, which keeps both tables sorted
 * for the binary searches.
 */
#include "files/midi_sequence.h"

#include <algorithm>

#include "interfaces/midi.h"

namespace quorvane::host {

using midi::dataBytesOf;

TimedMidiMessage MidiMessages::operator[](std::size_t index) const {
    if (!timed_.empty()) return timed_[index];
    const std::uint64_t record = packed_[index];
    // This finds the first stretch that starts after the index, so the one before it holds the
    // message. The first stretch starts at message 0, so there is one before.
    const auto stretch = std::upper_bound(stretches_.begin(), stretches_.end(), index,
                                          [](std::size_t at, const Stretch &s) { return at < s.firstMessage; });
    const std::uint64_t tick = std::prev(stretch)->baseTick + (record >> kTickShift);
    TimedMidiMessage message;
    message.seconds = secondsAt(tick);
    const auto status = static_cast<unsigned char>(record >> 14);
    message.bytes = {status, static_cast<unsigned char>((record >> 7) & 0x7F),
                     static_cast<unsigned char>(record & 0x7F)};
    message.size = static_cast<std::uint8_t>(1 + dataBytesOf(status));
    return message;
}

void MidiMessages::startTicks(double scale, double denominator, bool followsTempo) {
    tempi_.assign(1, Tempo{0, 0.0, scale});
    denominator_ = denominator;
    followsTempo_ = followsTempo;
}

// A tempo change takes effect at its own tick, where the time is the same under the old tempo and
// the new one: a message at that tick has one time whichever comes first.
void MidiMessages::setTempo(std::uint64_t tick, std::uint32_t microsecondsPerQuarter) {
    if (!followsTempo_ || tempi_.empty()) return;
    Tempo &last = tempi_.back();
    // With a scale of 500000, a change at tick 480 gets the base 240000000, which a denominator of
    // 480000000 makes 0.5 seconds.
    const double base = last.base + static_cast<double>(tick - last.tick) * last.scale;
    if (last.tick == tick) {
        last.scale = microsecondsPerQuarter;
    } else {
        tempi_.push_back({tick, base, static_cast<double>(microsecondsPerQuarter)});
    }
}

double MidiMessages::secondsAt(std::uint64_t tick) const {
    if (tempi_.empty()) return 0.0;
    const auto after = std::upper_bound(tempi_.begin(), tempi_.end(), tick,
                                        [](std::uint64_t at, const Tempo &tempo) { return at < tempo.tick; });
    const Tempo &tempo = *std::prev(after);
    return (tempo.base + static_cast<double>(tick - tempo.tick) * tempo.scale) / denominator_;
}

void MidiMessages::addAtTick(std::uint64_t tick, const std::array<unsigned char, 3> &bytes) {
    if (stretches_.empty() || tick - stretches_.back().baseTick > kLongestOffset)
        stretches_.push_back({packed_.size(), tick});
    const std::uint64_t offset = tick - stretches_.back().baseTick;
    // The data bytes are cut to 7 bits so that a stray high bit cannot spill into the next field.
    // At offset 1, the bytes 144, 60, 100 pack to 4194304 + 2359296 + 7680 + 100 = 6561380.
    packed_.push_back(offset << kTickShift | std::uint64_t{bytes[0]} << 14 | std::uint64_t{bytes[1] & 0x7Fu} << 7 |
                      (bytes[2] & 0x7Fu));
}

}  // namespace quorvane::host
