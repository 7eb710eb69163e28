// Writes examples/demo-phrase.mid, the phrase the demo render plays: twelve seconds of single
// notes with wide leaps, some tied so that the pitch glides straight from one note to the next
// and overshoots it, some detached so that the loudness falls away and swells again.
//
// Usage: quorvane-demo-phrase OUT.mid. The output depends on nothing but this file.
// smf.h includes glib.h inside its extern "C" block, which C++ headers cannot stand; glib.h
// goes first so that its own C++ guards are in place.
#include <glib.h>
#include <smf.h>

#include <cstdio>
#include <vector>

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

int pulses(double beats) {
    return static_cast<int>(beats * kPulsesPerQuarter + 0.5);
}

bool addEvent(smf_track_t *track, int pulse, std::vector<unsigned char> bytes) {
    smf_event_t *event = smf_event_new_from_pointer(bytes.data(), static_cast<int>(bytes.size()));
    if (event == nullptr) return false;
    smf_track_add_event_pulses(track, event, pulse);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvane-demo-phrase OUT.mid\n");
        return 2;
    }
    smf_t *smf = smf_new();
    if (smf == nullptr || smf_set_ppqn(smf, kPulsesPerQuarter) != 0) return 1;
    smf_track_t *track = smf_track_new();
    smf_add_track(smf, track);

    const unsigned tempo = kMicrosecondsPerQuarter;
    bool ok = addEvent(track, 0,
                       {0xFF, 0x51, 0x03, static_cast<unsigned char>(tempo >> 16),
                        static_cast<unsigned char>(tempo >> 8), static_cast<unsigned char>(tempo)});
    smf_event_t *name = smf_event_new_textual(0x03, "Quorvane demo phrase");
    if (name == nullptr) return 1;
    smf_track_add_event_pulses(track, name, 0);
    // Each note's release goes in before the next note's start at the same pulse, as a
    // sequencer writes a tie; the instrument holds the voice through it either way.
    for (const Note &note : kPhrase) {
        const auto number = static_cast<unsigned char>(note.number);
        ok = ok && addEvent(track, pulses(note.startBeat), {0x90, number, static_cast<unsigned char>(note.velocity)});
        ok = ok && addEvent(track, pulses(note.startBeat + note.lengthBeats), {0x80, number, 0x40});
    }
    ok = ok && smf_track_add_eot_pulses(track, pulses(kEndBeats)) == 0;
    ok = ok && smf_save(smf, argv[1]) == 0;
    smf_delete(smf);
    if (!ok) {
        std::fprintf(stderr, "quorvane-demo-phrase: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
