// Reading a Standard MIDI File into a sequence of timed channel messages.
#pragma once

#include <string>

#include "host/midi_sequence.h"

namespace quorvane::host {

// Reads the file at `path`: channel messages (note on and off, controllers, program changes,
// pressure, pitch bend) become the sequence, timed by the file's tempo map; meta events serve
// only that map and the sequence's length, and system exclusive messages are left out. A file
// that the reader finds malformed or cut short is refused: returns false and sets `error` to one
// line saying why.
bool readMidiFile(const std::string &path, MidiSequence &sequence, std::string &error);

}  // namespace quorvane::host
