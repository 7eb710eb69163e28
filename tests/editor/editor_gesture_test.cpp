// The editor's gestures as a format sees them through its connection: a knob drag wrapped in its
// begin and end, the pad's changes unreported. No window is needed for the mouse hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editor_connection.h"
#include "core/parameter_table.h"
#include "editor/editor_layout.h"
#include "editor/synth_editor.h"

namespace quorvane {
namespace {

// A connection with no instrument behind it, as a user interface apart from its instrument has.
class RecordingConnection final : public EditorConnection {
public:
    float parameter(ParameterIndex index) const override { return values[index]; }
    VoicePositions voicePositions() const override { return {0.0f, 0.0f}; }
    bool takeRedrawRequest() override { return false; }
    void setPadHeld(bool held) override { calls.push_back(held ? "hold" : "free"); }
    void changeTarget(ParameterIndex index, float value) override {
        values[index] = value;
        calls.push_back("target " + std::string(kParameters[index].name));
    }
    void beginKnobDrag(ParameterIndex index) override {
        calls.push_back("begin " + std::string(kParameters[index].name));
    }
    void changeKnob(ParameterIndex index, float value) override {
        values[index] = value;
        calls.push_back("knob " + std::string(kParameters[index].name) + " " + std::to_string(value));
    }
    void endKnobDrag(ParameterIndex index) override { calls.push_back("end " + std::string(kParameters[index].name)); }

    float values[kNumParameters] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.98f};
    std::vector<std::string> calls;
};

TEST(EditorGestures, AKnobDragIsOneBeginItsClampedStepsAndOneEnd) {
    RecordingConnection connection;
    SynthEditor editor(connection);
    const int x = layout::kKnobs[0].left + layout::kKnobSize / 2;  // AmpRate, at 0.98
    editor.MouseDown(nullptr, x, 365);
    editor.MouseMove(nullptr, x, 360);
    editor.MouseMove(nullptr, x, 350);
    editor.MouseUp(nullptr, x, 350);
    EXPECT_EQ(connection.calls, (std::vector<std::string>{"begin AmpRate", "knob AmpRate 1.000000",
                                                          "knob AmpRate 1.000000", "free", "end AmpRate"}));
}

// Whatever cuts a drag short (a press with no release before it, the editor's closing), its
// begin is matched by an end.
TEST(EditorGestures, ADragCutShortIsStillEnded) {
    RecordingConnection connection;
    SynthEditor editor(connection);
    editor.MouseDown(nullptr, layout::kKnobs[1].left, 365);
    editor.MouseDown(nullptr, layout::kKnobs[4].left, 365);
    editor.close();
    editor.MouseMove(nullptr, layout::kKnobs[4].left, 300);
    EXPECT_EQ(connection.calls,
              (std::vector<std::string>{"begin AmpOSht", "end AmpOSht", "begin FrqOSht", "end FrqOSht"}));
}

TEST(EditorGestures, ThePadHoldsAndChangesTheTargetsOnly) {
    RecordingConnection connection;
    SynthEditor editor(connection);
    editor.MouseDown(nullptr, 149, 161);
    editor.MouseUp(nullptr, 149, 161);
    EXPECT_EQ(connection.calls, (std::vector<std::string>{"hold", "target AmpTarg", "target FrqTarg", "free"}));
    EXPECT_EQ(connection.values[kAmpTarg], 0.5f);
    EXPECT_EQ(connection.values[kFrqTarg], 0.5f);
}

}  // namespace
}  // namespace quorvane
