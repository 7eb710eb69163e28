// Writes examples/demo-phrase.mid, the phrase the demo render plays: twelve seconds of single
// notes with wide leaps, some tied so that the pitch glides straight from one note to the next
// and overshoots it, some detached so that the loudness falls away and swells again.
//
// Usage: quorvane-demo-phrase OUT.mid. The output depends on nothing but this file and the MIDI
// file writer in host/.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/midi_file_writer.h"

namespace {

constexpr int kPulsesPerQuarter = 480;
constexpr int kMicrosecondsPerQuarter = 500000;  // 120 beats per minute: a beat is half a second
constexpr int kEndBeats = 24;

struct Note {
    double startBeat;
    double lengthBeats;
    int number;
    int velocity;
};

// Tied notes end where the next begins; the rests are where the voice is let go.
const std::vector<Note> kPhrase{
    {0.0, 2.0, 57, 100}, {2.0, 1.5, 81, 110},  {3.5, 1.5, 45, 90},   {5.0, 2.0, 72, 120},
    {8.0, 2.0, 52, 80},  {10.0, 1.0, 88, 127}, {11.0, 1.0, 64, 100}, {12.0, 3.0, 40, 110},
    {16.0, 2.0, 76, 90}, {18.0, 1.0, 48, 120}, {19.0, 1.0, 84, 100}, {20.0, 2.0, 57, 110},
};

std::uint32_t pulses(double beats) {
    return static_cast<std::uint32_t>(beats * kPulsesPerQuarter + 0.5);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvane-demo-phrase OUT.mid\n");
        return 2;
    }
    using quorvane::host::MidiFileEvent;
    const unsigned tempo = kMicrosecondsPerQuarter;
    const std::string name = "Quorvane demo phrase";
    std::vector<unsigned char> nameEvent{0xFF, 0x03, static_cast<unsigned char>(name.size())};
    nameEvent.insert(nameEvent.end(), name.begin(), name.end());
    std::vector<MidiFileEvent> track{
        {0,
         {0xFF, 0x51, 0x03, static_cast<unsigned char>(tempo >> 16), static_cast<unsigned char>(tempo >> 8),
          static_cast<unsigned char>(tempo)}},
        {0, nameEvent},
    };
    // Each note's release goes in before the next note's start at the same pulse, as a
    // sequencer writes a tie; the instrument holds the voice through it either way.
    for (const Note &note : kPhrase) {
        const auto number = static_cast<unsigned char>(note.number);
        track.push_back({pulses(note.startBeat), {0x90, number, static_cast<unsigned char>(note.velocity)}});
        track.push_back({pulses(note.startBeat + note.lengthBeats), {0x80, number, 0x40}});
    }
    const std::vector<unsigned char> file =
        quorvane::host::midiFileBytes(kPulsesPerQuarter, {track}, pulses(kEndBeats));
    if (!quorvane::host::writeBinaryFile(argv[1], file)) {
        std::fprintf(stderr, "quorvane-demo-phrase: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
