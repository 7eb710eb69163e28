// Reading a Standard MIDI File into a sequence of timed channel messages.
//
// The reader is strict about everything that decides where bytes are: every chunk length,
// variable-length quantity and meta or system exclusive length is checked against what is left
// of its track and of the file, and nothing is ever read past either. A file that fails such a
// check is refused with one line naming what is wrong and its byte offset. Where a file breaks
// a rule of the standard but its meaning is still plain, it is read as its writer meant:
//
// - Formats 0 and 1 are read; format 2 (independent sequences) is refused by name. A format 0
//   header that declares more than one track is read as format 1.
// - Division in ticks per quarter note, timed by the tempo map, or SMPTE frames (24, 25, 29.97
//   drop-frame or 30 per second) and ticks per frame, where tempo events do not apply. Tempo
//   events are honoured in whichever track of a format 1 file they stand; before the first one
//   the tempo is 120 beats per minute.
// - A header longer than 6 bytes has its extra bytes skipped, as the standard asks of readers;
//   chunks of unknown type are skipped anywhere, before the first track included. The header's
//   track count is the number of tracks read: a file that ends before all of them is truncated,
//   and whatever follows the last one is not looked at.
// - A track ends at its end-of-track event or, when that is missing, with its chunk; bytes after
//   the end-of-track event in the same chunk are ignored.
// - Running status carries over meta and system exclusive events, which the standard says cancel
//   it: no conforming file has a data byte there, so this only reads such a file as meant. A data
//   byte with no running status at all is refused.
// - Times are exact while tick counts and tempi keep their products below 2^53 (far beyond any
//   real file); beyond that they are rounded but stay finite and in order. How long a render may
//   be is for the caller to judge.
#pragma once

#include <cstddef>
#include <string>

#include "files/midi_sequence.h"

namespace quorvane::host {

// Files larger than this are refused before being read: no MIDI file comes near it, and a huge
// file or a device is not taken into memory.
inline constexpr std::size_t kMaxMidiFileBytes = 64 * 1024 * 1024;

// Parses the whole file held in `data`. Channel messages (note on and off, controllers, program
// changes, pressure, pitch bend) become the sequence, the tracks merged in time order (at equal
// times, in track order); meta events serve only the tempo map and the sequence's length, and
// system exclusive messages are left out. On failure returns false, leaves `sequence` as it was,
// and sets `error` to one line saying what is wrong and at which byte.
bool parseMidiFile(const unsigned char *data, std::size_t size, MidiSequence &sequence, std::string &error);

// Reads and parses the file at `path`. On failure `error` is one line naming the file.
bool readMidiFile(const std::string &path, MidiSequence &sequence, std::string &error);

}  // namespace quorvane::host
