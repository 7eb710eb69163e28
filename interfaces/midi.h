// The MIDI 1.0 status bytes that our plug-ins, our hosts and the MIDI file reader read and write.
// A channel message's status carries its kind in the high four bits and its channel in the low.
#pragma once

#include <cstdint>

namespace quorvane::midi {

inline constexpr unsigned char kNoteOff = 0x80;
inline constexpr unsigned char kNoteOn = 0x90;
inline constexpr unsigned char kControlChange = 0xB0;
inline constexpr unsigned char kProgramChange = 0xC0;
inline constexpr unsigned char kChannelPressure = 0xD0;
inline constexpr unsigned char kPitchBend = 0xE0;
// The first system status; every status from here on is no channel message.
inline constexpr unsigned char kSystemExclusive = 0xF0;
inline constexpr unsigned char kEndOfExclusive = 0xF7;
// The lowest status byte: every byte below it is data.
inline constexpr unsigned char kFirstStatus = 0x80;

inline constexpr unsigned char kKindMask = 0xF0;
inline constexpr unsigned char kChannelMask = 0x0F;

// A channel message's kind: its status without the channel.
constexpr unsigned kindOf(unsigned status) {
    return status & kKindMask;
}

// The number of data bytes that follow a channel status byte.
constexpr std::uint8_t dataBytesOf(unsigned status) {
    const unsigned kind = kindOf(status);
    return kind == kProgramChange || kind == kChannelPressure ? 1 : 2;
}

}  // namespace quorvane::midi
