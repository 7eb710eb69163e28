#include "tests/host/midi_fixture.h"

#include <gtest/gtest.h>
#include <smf.h>

namespace quorvane::host::testing {

void writeMidiFile(const std::string &path, int pulsesPerQuarter, const std::vector<std::vector<FixtureEvent>> &tracks,
                   int endPulses) {
    smf_t *smf = smf_new();
    ASSERT_NE(smf, nullptr);
    ASSERT_EQ(smf_set_ppqn(smf, pulsesPerQuarter), 0);
    for (const std::vector<FixtureEvent> &events : tracks) {
        smf_track_t *track = smf_track_new();
        smf_add_track(smf, track);
        for (const FixtureEvent &event : events) {
            std::vector<unsigned char> bytes = event.bytes;
            smf_event_t *made = smf_event_new_from_pointer(bytes.data(), static_cast<int>(bytes.size()));
            ASSERT_NE(made, nullptr);
            smf_track_add_event_pulses(track, made, event.pulses);
        }
        ASSERT_EQ(smf_track_add_eot_pulses(track, endPulses), 0);
    }
    ASSERT_EQ(smf_save(smf, path.c_str()), 0) << path;
    smf_delete(smf);
}

std::vector<unsigned char> tempoEvent(int microsecondsPerQuarter) {
    const auto tempo = static_cast<unsigned>(microsecondsPerQuarter);
    return {0xFF,
            0x51,
            0x03,
            static_cast<unsigned char>(tempo >> 16),
            static_cast<unsigned char>(tempo >> 8),
            static_cast<unsigned char>(tempo)};
}

}  // namespace quorvane::host::testing
