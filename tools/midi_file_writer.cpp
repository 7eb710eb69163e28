/*
 * Builds a Standard MIDI File in memory and, as a separate step, puts bytes on disk. midiFileBytes
 * writes the header chunk, then hands each track to trackBody, which sorts the events and turns
 * absolute pulses into gaps between neighbours. Each body is finished before appendChunk frames
 * it, because a chunk's length stands ahead of its data. Only writeBinaryFile reports failure.
 */
#include "tools/midi_file_writer.h"

#include <algorithm>
#include <cstdio>

namespace quorvane::host {
namespace {

void appendBigEndian(std::vector<unsigned char> &out, std::uint32_t value, int bytes) {
    // The cast keeps the low eight bits of each shift: 480 in two bytes gives 0x01, 0xE0. Bits
    // above the requested width are dropped.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void appendChunk(std::vector<unsigned char> &out, const char *type, const std::vector<unsigned char> &body) {
    out.insert(out.end(), type, type + 4);
    appendBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<unsigned char> trackBody(std::vector<MidiFileEvent> events, std::uint32_t endPulses) {
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiFileEvent &a, const MidiFileEvent &b) { return a.pulses < b.pulses; });
    // An end before the last event would make the closing delta wrap round, as pulses are
    // unsigned. End 100 with an event at 120 becomes 120.
    if (!events.empty()) endPulses = std::max(endPulses, events.back().pulses);
    events.push_back({endPulses, {0xFF, 0x2F, 0x00}});

    std::vector<unsigned char> body;
    std::uint32_t previous = 0;
    for (const MidiFileEvent &event : events) {
        const std::vector<unsigned char> delta = variableLengthQuantity(event.pulses - previous);
        body.insert(body.end(), delta.begin(), delta.end());
        previous = event.pulses;
        if (!event.bytes.empty() && event.bytes[0] == 0xF0) {
            body.push_back(0xF0);
            // Counts what follows 0xF0, the closing 0xF7 included: a message of six bytes gives 5.
            const std::vector<unsigned char> length =
                variableLengthQuantity(static_cast<std::uint32_t>(event.bytes.size() - 1));
            body.insert(body.end(), length.begin(), length.end());
            body.insert(body.end(), event.bytes.begin() + 1, event.bytes.end());
        } else {
            body.insert(body.end(), event.bytes.begin(), event.bytes.end());
        }
    }
    return body;
}

}  // namespace

std::vector<unsigned char> variableLengthQuantity(std::uint32_t value) {
    std::vector<unsigned char> bytes{static_cast<unsigned char>(value & 0x7F)};
    // For 200 the first byte is 0x48, and 0x81 then goes in front of it. Zero still yields one
    // byte.
    for (value >>= 7; value != 0; value >>= 7)
        bytes.insert(bytes.begin(), static_cast<unsigned char>(0x80 | (value & 0x7F)));
    return bytes;
}

std::vector<unsigned char> midiFileBytes(std::uint16_t pulsesPerQuarter,
                                         const std::vector<std::vector<MidiFileEvent>> &tracks,
                                         std::uint32_t endPulses) {
    std::vector<unsigned char> header;
    appendBigEndian(header, tracks.size() == 1 ? 0 : 1, 2);
    appendBigEndian(header, static_cast<std::uint32_t>(tracks.size()), 2);
    appendBigEndian(header, pulsesPerQuarter, 2);
    std::vector<unsigned char> file;
    appendChunk(file, "MThd", header);
    for (const std::vector<MidiFileEvent> &events : tracks) appendChunk(file, "MTrk", trackBody(events, endPulses));
    return file;
}

bool writeBinaryFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close is tested first, so the file is closed after a short write too, and a failed flush
    // counts as failure.
    return std::fclose(file) == 0 && written;
}

}  // namespace quorvane::host
