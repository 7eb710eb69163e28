// The editor's side of an instrument in the same process: what reaches the instrument and what
// reaches the format's reporter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/instrument_editor_connection.h"

namespace quorvane {
namespace {

// Records each report with the value the instrument held when it was made.
class RecordingReporter final : public ParameterReporter {
public:
    explicit RecordingReporter(const Instrument &instrument) : instrument_(instrument) {}

    void beginEdit(ParameterIndex index) override { calls.push_back("begin " + std::to_string(index)); }
    void reportChange(ParameterIndex index, float value) override {
        // Read back from the instrument during the call, so a report sent before the instrument
        // was changed would log the old value.
        calls.push_back("change " + std::to_string(index) + " " + std::to_string(value) + " held " +
                        std::to_string(instrument_.parameter(index)));
    }
    void endEdit(ParameterIndex index) override { calls.push_back("end " + std::to_string(index)); }

    std::vector<std::string> calls;

private:
    // Only a reference, so each test declares the instrument before its reporter and the reporter
    // is destroyed first.
    const Instrument &instrument_;
};

TEST(InstrumentEditorConnection, AKnobDragIsReportedBetweenItsBeginAndEndAfterTheInstrumentHoldsIt) {
    Instrument instrument;
    RecordingReporter reporter(instrument);
    InstrumentEditorConnection connection(instrument, reporter);
    connection.beginKnobDrag(kAmpDcy);
    connection.changeKnob(kAmpDcy, 0.25f);
    connection.endKnobDrag(kAmpDcy);
    // The comparison covers order and count as well as content. std::to_string prints six
    // decimals, and 0.25 is exact in binary, so the text is certain; 3 is the index behind
    // kAmpDcy.
    EXPECT_EQ(reporter.calls, (std::vector<std::string>{"begin 3", "change 3 0.250000 held 0.250000", "end 3"}));
}

TEST(InstrumentEditorConnection, ThePadChangesTargetsAndHoldsTheVoiceWithoutReporting) {
    Instrument instrument;
    RecordingReporter reporter(instrument);
    InstrumentEditorConnection connection(instrument, reporter);
    (void)connection.takeRedrawRequest();
    // The request pending from the start was taken just above, so the one expected below must come
    // from these three calls.
    connection.setPadHeld(true);
    connection.changeTarget(kAmpTarg, 0.75f);
    connection.changeTarget(kFrqTarg, 0.125f);
    EXPECT_TRUE(reporter.calls.empty());
    EXPECT_EQ(connection.parameter(kAmpTarg), 0.75f);
    EXPECT_EQ(connection.parameter(kFrqTarg), 0.125f);
    EXPECT_TRUE(instrument.editorState().padHeld());
    EXPECT_TRUE(connection.takeRedrawRequest());
    // Taking a request clears it, so a second call without a new change finds none.
    EXPECT_FALSE(connection.takeRedrawRequest());
}

TEST(InstrumentEditorConnection, ShowsTheVoicePositionsTheInstrumentRendered) {
    Instrument instrument;
    RecordingReporter reporter(instrument);
    InstrumentEditorConnection connection(instrument, reporter);
    float left[64], right[64];
    instrument.render(left, right, 64, OutputMode::Replace);
    const VoicePositions positions = connection.voicePositions();
    // Nothing renders between the two reads, so the positions must be exactly equal.
    EXPECT_EQ(positions.loudness, instrument.voice().ampPos.load());
    EXPECT_EQ(positions.pitch, instrument.voice().freqPos.load());
    // Rules out a comparison of zero with zero: the 64 frames must have moved the loudness.
    EXPECT_GT(positions.loudness, 0.0f);
}

// Formats hand over MIDI as bytes with a size; a message too short for its data bytes is nothing.
TEST(Instrument, AMidiMessageTooShortForItsDataIsIgnored) {
    Instrument instrument;
    const unsigned char noteOn[] = {0x90, 100, 127};
    // The velocity byte is there in the array but lies beyond the stated size, so the target must
    // keep its initial 0.5. With size 3 the same bytes give 127 / 127, which is 1.
    instrument.addMidi(0, noteOn, 2);
    EXPECT_EQ(instrument.parameter(kAmpTarg), 0.5f);
    instrument.addMidi(0, noteOn, 3);
    EXPECT_EQ(instrument.parameter(kAmpTarg), 1.0f);
}

}  // namespace
}  // namespace quorvane
