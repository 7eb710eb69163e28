/*
 * Turns a Standard MIDI File into one time-ordered sequence of channel messages, with the length
 * of the piece in seconds. A file is read into memory up to a size limit, its header gives the
 * clock, and the tracks are then walked twice by the same reader: once to check every event and
 * count the channel messages, once to merge them by tick. Tempo changes from any track go into the
 * shared sequence as the merge reaches them, so later ticks are timed by them. The caller's
 * sequence is replaced only when everything has succeeded; a failure leaves it alone and sets a
 * one-line error with the byte offset where the parser has one.
 */
#include "files/midi_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <queue>
#include <system_error>
#include <utility>
#include <vector>

#include "interfaces/midi.h"

namespace quorvane::host {
namespace {

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

std::string atByte(std::size_t offset) {
    return " at byte " + std::to_string(offset);
}

// Most significant byte first, as MIDI files store numbers: 0x01 0xE0 gives 480. The caller has
// checked that `count` bytes are there, and `count` is at most 4, or the first bytes would be
// shifted out.
std::uint32_t bigEndian(const unsigned char *bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// Other covers events that carry nothing to play. They are still handed out, because their ticks
// count towards the length of the sequence.
enum class EventKind { Channel, Tempo, Other };

// One event with its tick counted from the start of the track, not from the event before it.
struct TrackEvent {
    std::uint64_t tick = 0;
    EventKind kind = EventKind::Other;
    // Channel messages only; their time is set once the tempo map is known.
    TimedMidiMessage message;
    // Set for Tempo events only, and then never 0.
    std::uint32_t microsecondsPerQuarter = 0;
};

// Walks the events of one track chunk, bytes [begin, end) of the file, never reading outside it.
class TrackReader {
public:
    // End is the normal finish of a track. Fault means that `error` is set and the reader must not
    // be used further.
    enum class Step { Event, End, Fault };

    TrackReader(const unsigned char *file, std::size_t begin, std::size_t end)
        : file_(file), position_(begin), end_(end) {}

    // Reads one delta time and the event after it. `start`, the offset of the delta time, is what
    // the messages give as the event's place.
    Step next(TrackEvent &event, std::string &error) {
        if (ended_ || position_ == end_) return Step::End;
        const std::size_t start = position_;
        std::uint32_t delta = 0;
        if (!readQuantity(delta, start, error)) return Step::Fault;
        // A delta is at most 2^28 ticks and comes with at least two bytes: no input that fits in
        // memory brings the count near 2^64.
        tick_ += delta;
        // Callers pass the same event again and again, so what the last one left in it is cleared
        // first.
        event = TrackEvent{};
        event.tick = tick_;
        if (position_ == end_) return runsPastTheEnd(start, error);

        const std::size_t statusAt = position_;
        unsigned char status = file_[position_];
        // A data byte where a status is due means that the last channel status still holds. The
        // position stays on that byte, since it is the first data byte of the message: after 0x90
        // 60 100, the bytes 0 64 0 are a delta of 0 and another 0x90 message.
        if (status < midi::kFirstStatus) {
            if (runningStatus_ == 0) {
                error = "data byte " + hexByte(status) + " without a running status" + atByte(position_);
                return Step::Fault;
            }
            status = runningStatus_;
        } else {
            ++position_;
        }

        if (status < midi::kSystemExclusive) return readChannelMessage(status, start, event, error);
        if (status == 0xFF) return readMeta(start, event, error);
        // Both forms carry a length, which lets the payload be skipped unread. The event stays
        // Other.
        if (status == midi::kSystemExclusive || status == midi::kEndOfExclusive) {
            std::uint32_t length = 0;
            if (!readQuantity(length, start, error) || !skip(length, "system exclusive event", start, error))
                return Step::Fault;
            return Step::Event;
        }
        error = "status byte " + hexByte(status) + ", which has no place in a MIDI file," + atByte(statusAt);
        return Step::Fault;
    }

private:
    Step readChannelMessage(unsigned char status, std::size_t start, TrackEvent &event, std::string &error) {
        runningStatus_ = status;
        const std::size_t count = midi::dataBytesOf(status);
        // Compared with what is left, so that the loop below needs no end check of its own.
        if (end_ - position_ < count) return runsPastTheEnd(start, error);
        event.kind = EventKind::Channel;
        event.message.bytes[0] = status;
        event.message.size = static_cast<std::uint8_t>(count + 1);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char data = file_[position_];
            // A set top bit marks a status byte, so the message is shorter than its status
            // requires.
            if (data >= 0x80) {
                error = "the channel message" + atByte(start) + " is cut off by status byte " + hexByte(data) +
                        atByte(position_);
                return Step::Fault;
            }
            event.message.bytes[i + 1] = data;
            ++position_;
        }
        return Step::Event;
    }

    Step readMeta(std::size_t start, TrackEvent &event, std::string &error) {
        if (position_ == end_) return runsPastTheEnd(start, error);
        const unsigned char type = file_[position_++];
        std::uint32_t length = 0;
        if (!readQuantity(length, start, error)) return Step::Fault;
        // Kept because `skip` moves past the payload. The bytes are read only after `skip` has
        // found them to be inside the track.
        const std::size_t payload = position_;
        if (!skip(length, "meta event", start, error)) return Step::Fault;
        // End of track: the next call returns End even if bytes remain in the chunk. This event
        // itself is still returned, so silence before it counts in the length.
        if (type == 0x2F) {
            ended_ = true;
        } else if (type == 0x51) {
            if (length != 3) {
                error = "a tempo event of " + std::to_string(length) + " bytes" + atByte(start) + " (3 expected)";
                return Step::Fault;
            }
            // The bytes 0x07 0xA1 0x20 give 500000 microseconds, which is 120 quarter notes a
            // minute.
            const std::uint32_t tempo = bigEndian(file_ + payload, 3);
            if (tempo == 0) {
                error = "a tempo of 0 microseconds per quarter note" + atByte(start);
                return Step::Fault;
            }
            event.kind = EventKind::Tempo;
            event.microsecondsPerQuarter = tempo;
        }
        return Step::Event;
    }

    // Delta times and lengths: at most four bytes of seven bits each.
    bool readQuantity(std::uint32_t &value, std::size_t eventStart, std::string &error) {
        // Each byte adds seven bits, and a clear top bit marks the last one: 0x81 0x48 gives 1 *
        // 128 + 72 = 200. Four bytes reach 0x0FFFFFFF at most, so the value cannot overflow.
        const std::size_t start = position_;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (position_ == end_) {
                runsPastTheEnd(eventStart, error);
                return false;
            }
            const unsigned char byte = file_[position_++];
            value = value << 7 | (byte & 0x7Fu);
            if (byte < 0x80) return true;
        }
        error = "a variable-length quantity longer than 4 bytes" + atByte(start);
        return false;
    }

    bool skip(std::uint32_t length, const char *what, std::size_t start, std::string &error) {
        // The position never passes the end, so the subtraction cannot wrap. Adding the length to
        // the position first could, where `size_t` has 32 bits.
        if (length > end_ - position_) {
            error = std::string("truncated: the ") + what + atByte(start) + " declares " + std::to_string(length) +
                    " bytes, only " + std::to_string(end_ - position_) + " remain in its track";
            return false;
        }
        position_ += length;
        return true;
    }

    // Returns Fault so that a caller can report and leave in one statement.
    Step runsPastTheEnd(std::size_t start, std::string &error) const {
        error = "truncated: the event" + atByte(start) + " runs past the end of its track" + atByte(end_);
        return Step::Fault;
    }

    // Borrowed: the bytes must outlive the reader. Positions count from the start of the file, not
    // of the track, so messages can quote them as they are.
    const unsigned char *file_;
    std::size_t position_;
    std::size_t end_;
    std::uint64_t tick_ = 0;
    // 0 until the first channel message, a value that no status byte has.
    unsigned char runningStatus_ = 0;
    bool ended_ = false;
};

// How ticks become seconds: time = (base + (tick - baseTick) * scale) / denominator. With a
// division in ticks per quarter note the scale is the tempo in microseconds per quarter note; with
// SMPTE division it is fixed. Every term is a whole number, so the sum is exact in a double
// while it stays below 2^53, and each time is rounded once, by the division.
struct Clock {
    double scale;
    double denominator;
    bool followsTempo;
};

// The events of one track, without the 8 bytes of its chunk header; `end` is one past the last
// byte.
struct TrackSpan {
    std::size_t begin;
    std::size_t end;
};

// Reads the header; on success `clock` times the file's ticks.
bool readHeader(const unsigned char *data, std::size_t size, std::size_t &tracksDeclared, std::size_t &firstChunk,
                std::optional<Clock> &clock, std::string &error) {
    static constexpr unsigned char kHeaderType[] = {'M', 'T', 'h', 'd'};
    // Compares only the bytes that exist, so an empty file or one that holds just "MT" is reported
    // as truncated, not as some other kind of file.
    const std::size_t signature = std::min<std::size_t>(size, 4);
    if (!std::equal(data, data + signature, kHeaderType)) {
        error = "not a Standard MIDI File: no MThd header at byte 0";
        return false;
    }
    if (size < 8) {
        error = "truncated: the file ends inside the MThd chunk's header" + atByte(size);
        return false;
    }
    const std::uint32_t length = bigEndian(data + 4, 4);
    if (length < 6) {
        error = "the MThd chunk at byte 0 declares " + std::to_string(length) + " bytes (6 at least expected)";
        return false;
    }
    if (length > size - 8) {
        error = "truncated: the MThd chunk at byte 0 declares " + std::to_string(length) + " bytes, only " +
                std::to_string(size - 8) + " remain";
        return false;
    }
    // Formats 0 and 1 need no separate handling: a single track goes through the same merge as
    // several.
    const std::uint32_t format = bigEndian(data + 8, 2);
    if (format == 2) {
        error = "format 2 (independent sequences) is not supported" + atByte(8);
        return false;
    }
    if (format > 2) {
        error = "unknown format " + std::to_string(format) + atByte(8);
        return false;
    }
    tracksDeclared = bigEndian(data + 10, 2);
    if (tracksDeclared == 0) {
        error = "the header declares no tracks" + atByte(10);
        return false;
    }
    const std::uint32_t division = bigEndian(data + 12, 2);
    // A set top bit selects SMPTE time. For 0xE728 the high byte is 231, so 256 - 231 = 25 frames
    // a second, and 0x28 is 40 ticks a frame: 1000 ticks a second.
    if (division & 0x8000u) {
        // The high byte is minus the frame rate, -29 standing for 30 drop-frame (29.97).
        const std::uint32_t framesPerSecond = 256 - (division >> 8);
        const std::uint32_t ticksPerFrame = division & 0xFFu;
        if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) {
            error = "an SMPTE division of " + std::to_string(framesPerSecond) + " frames per second" + atByte(12) +
                    " (24, 25, 29 or 30 expected)";
            return false;
        }
        if (ticksPerFrame == 0) {
            error = "an SMPTE division of 0 ticks per frame" + atByte(13);
            return false;
        }
        // The true rate is 30000/1001 frames a second. At 80 ticks a frame, 2400 ticks are 30
        // frames, and 2400 * 1001 / 2400000 = 1.001 seconds.
        if (framesPerSecond == 29) {
            clock = Clock{1001.0, 30000.0 * ticksPerFrame, false};
        } else {
            clock = Clock{1.0, static_cast<double>(framesPerSecond * ticksPerFrame), false};
        }
    } else {
        if (division == 0) {
            error = "a division of 0 ticks per quarter note" + atByte(12);
            return false;
        }
        // 500000 microseconds a quarter note is the tempo until the file sets one. At 480 ticks a
        // quarter note, tick 960 falls at 960 * 500000 / 480000000 = 1 second.
        clock = Clock{500000.0, 1e6 * division, true};
    }
    // A header longer than 6 bytes is accepted and its extra bytes are passed over.
    firstChunk = 8 + std::size_t{length};
    return true;
}

// Finds the declared tracks, skipping chunks of other types, and checks every event in them.
bool findTracks(const unsigned char *data, std::size_t size, std::size_t tracksDeclared, std::size_t position,
                std::vector<TrackSpan> &tracks, std::size_t &channelMessages, std::string &error) {
    static constexpr unsigned char kTrackType[] = {'M', 'T', 'r', 'k'};
    while (tracks.size() < tracksDeclared) {
        // Each chunk's length is checked before the position moves past it, so the position is
        // never beyond `size` and the subtraction cannot wrap.
        if (size - position < 8) {
            error = "truncated: the file ends" + atByte(size) + " after " + std::to_string(tracks.size()) + " of the " +
                    std::to_string(tracksDeclared) + " tracks its header declares";
            return false;
        }
        const bool isTrack = std::equal(kTrackType, kTrackType + 4, data + position);
        const std::uint32_t length = bigEndian(data + position + 4, 4);
        if (length > size - position - 8) {
            error = std::string("truncated: the ") + (isTrack ? "MTrk chunk" : "chunk") + atByte(position) +
                    " declares " + std::to_string(length) + " bytes, only " + std::to_string(size - position - 8) +
                    " remain";
            return false;
        }
        const TrackSpan span{position + 8, position + 8 + length};
        position = span.end;
        // A chunk of another type does not count towards the declared tracks.
        if (!isTrack) continue;

        // This first pass keeps only the count of channel messages and the fact that the track is
        // sound; the merge reads the events again from the span.
        TrackReader reader(data, span.begin, span.end);
        TrackEvent event;
        for (;;) {
            const TrackReader::Step step = reader.next(event, error);
            if (step == TrackReader::Step::Fault) return false;
            if (step == TrackReader::Step::End) break;
            if (event.kind == EventKind::Channel) ++channelMessages;
        }
        tracks.push_back(span);
    }
    return true;
}

// Merges the checked tracks in time order, ties going to the earlier track, and times them.
bool mergeTracks(const unsigned char *data, const std::vector<TrackSpan> &tracks, MidiSequence &sequence,
                 std::string &error) {
    std::vector<TrackReader> readers;
    // Holds the one event of each track that has been read but not yet merged, so memory for the
    // merge grows with the tracks, not with their events.
    std::vector<TrackEvent> pending(tracks.size());
    readers.reserve(tracks.size());
    using Next = std::pair<std::uint64_t, std::size_t>;
    // The smallest pair comes out first: lowest tick, then lowest track index. With events at
    // ticks 0 and 480 in track 0 and at 0 and 240 in track 1, the order is track 0, track 1, track
    // 1, track 0.
    std::priority_queue<Next, std::vector<Next>, std::greater<>> order;
    for (std::size_t track = 0; track < tracks.size(); ++track) {
        readers.emplace_back(data, tracks[track].begin, tracks[track].end);
        const TrackReader::Step step = readers[track].next(pending[track], error);
        if (step == TrackReader::Step::Fault) return false;
        if (step == TrackReader::Step::Event) order.emplace(pending[track].tick, track);
    }
    while (!order.empty()) {
        const std::size_t track = order.top().second;
        order.pop();
        TrackEvent &event = pending[track];
        // A tempo change takes effect at its own tick, where the time is the same under the old
        // tempo and the new one: the order among events at that tick does not matter.
        if (event.kind == EventKind::Tempo) sequence.messages.setTempo(event.tick, event.microsecondsPerQuarter);
        // Ticks come out of the queue in rising order, so the value left at the end is the time of
        // the last event of any kind, end-of-track events included.
        sequence.lengthSeconds = sequence.messages.secondsAt(event.tick);
        if (event.kind == EventKind::Channel) sequence.messages.addAtTick(event.tick, event.message.bytes);
        // Overwrites `event`, which refers to the track's pending slot, so all use of the old one
        // has to come before this.
        const TrackReader::Step step = readers[track].next(event, error);
        if (step == TrackReader::Step::Fault) return false;
        if (step == TrackReader::Step::Event) order.emplace(event.tick, track);
    }
    return true;
}

}  // namespace

bool parseMidiFile(const unsigned char *data, std::size_t size, MidiSequence &sequence, std::string &error) {
    // A null pointer is taken as an empty file. The pointer is then aimed at a real byte, so that
    // the header check always has a valid address to work from.
    if (data == nullptr) size = 0;
    static constexpr unsigned char kNothing = 0;
    if (size == 0) data = &kNothing;

    std::size_t tracksDeclared = 0;
    std::size_t firstChunk = 0;
    std::optional<Clock> clock;
    if (!readHeader(data, size, tracksDeclared, firstChunk, clock, error)) return false;

    try {
        std::vector<TrackSpan> tracks;
        std::size_t channelMessages = 0;
        if (!findTracks(data, size, tracksDeclared, firstChunk, tracks, channelMessages, error)) return false;
        MidiSequence result;
        // The clock has to be set before the merge, which adds events and asks for times by tick.
        result.messages.startTicks(clock->scale, clock->denominator, clock->followsTempo);
        result.messages.reserve(channelMessages);
        if (!mergeTracks(data, tracks, result, error)) return false;
        sequence = std::move(result);
        return true;
    } catch (const std::bad_alloc &) {
        error = "too many events to hold in memory";
        return false;
    }
}

bool readMidiFile(const std::string &path, MidiSequence &sequence, std::string &error) {
    const std::string prefix = "cannot read MIDI file " + path + ": ";
    std::error_code status;
    const std::filesystem::file_status type = std::filesystem::status(path, status);
    if (!std::filesystem::exists(type)) {
        error = prefix + "no such file";
        return false;
    }
    // Refused before opening, since opening a FIFO, for one, can block until something writes to
    // it.
    if (!std::filesystem::is_regular_file(type)) {
        error = prefix + "not a regular file";
        return false;
    }
    // Only a hint: if the size cannot be had, `status` is set, the value is ignored and the
    // reading loop alone keeps the limit.
    const std::uintmax_t sizeHint = std::filesystem::file_size(path, status);
    const std::string tooLarge = prefix + "larger than " + std::to_string(kMaxMidiFileBytes >> 20) + " MiB";
    if (!status && sizeHint > kMaxMidiFileBytes) {
        error = tooLarge;
        return false;
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = prefix + "cannot open it";
        return false;
    }
    std::string reason;
    try {
        // The file may have grown since its size was taken: the reading itself stops past the limit.
        std::vector<unsigned char> bytes;
        if (!status) bytes.reserve(static_cast<std::size_t>(sizeHint));
        unsigned char piece[65536];
        // Goes on at exactly the limit, so that one more read can tell a file of that size from a
        // larger one. At most one piece is held beyond the limit.
        while (in && bytes.size() <= kMaxMidiFileBytes) {
            in.read(reinterpret_cast<char *>(piece), sizeof piece);
            // The last read usually comes up short and ends the loop, but its bytes still count,
            // so `gcount` is used and not the size of the piece.
            bytes.insert(bytes.end(), piece, piece + in.gcount());
        }
        // Reaching the end of the file also puts the stream in a failed state; `bad` singles out
        // real read errors.
        if (in.bad()) {
            error = prefix + "a read error";
            return false;
        }
        if (bytes.size() > kMaxMidiFileBytes) {
            error = tooLarge;
            return false;
        }
        if (parseMidiFile(bytes.data(), bytes.size(), sequence, reason)) return true;
    } catch (const std::bad_alloc &) {
        reason = "not enough memory to read it";
    }
    error = prefix + reason;
    return false;
}

}  // namespace quorvane::host
