// Feeds the MIDI file reader arbitrary bytes: each input must be read into a sound sequence or
// refused in one line, without reading outside the input (the sanitizers watch that).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/midi_file.h"
#include "tests/host/midi_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    quorvane::host::MidiSequence sequence;
    std::string error;
    const bool parsed = quorvane::host::parseMidiFile(data, size, sequence, error);
    const std::string fault = quorvane::host::testing::midiOutcomeFault(parsed, sequence, error);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
