// The seven parameters as a host reads, names, labels, shows and sets them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/parameter_table.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

// Drives the parameter interface through a HostedEffect: values go in with setParameter and come
// back both as floats and as the display text a host would show. The tests walk the shared
// kParameters table for the valid indices and probe indices on either side of it. Two value tables
// separate the concerns: one feeds values that are stored unchanged and checks how they are
// printed, the other checks how values are limited on the way in. Tests that expect no effect rely
// on a fresh instance holding 0.5 everywhere.
TEST(Parameters, FreshEffectShowsEveryParameterAtOneHalf) {
    HostedEffect effect;
    for (const ParameterInfo &parameter : kParameters) {
        EXPECT_EQ(effect.getParameter(parameter.index), 0.5f);
        EXPECT_EQ(effect.text(vst2::effGetParamName, parameter.index), parameter.name);
        EXPECT_EQ(effect.text(vst2::effGetParamLabel, parameter.index), "Units");
        EXPECT_EQ(effect.text(vst2::effGetParamDisplay, parameter.index), "0.500000");
    }
    // Spelled out again on purpose: the loop above compares the effect with kParameters itself, so
    // a renamed or reordered entry there would pass unnoticed. This list fixes the names and their
    // order for indices 0 to 6.
    const char *names[] = {"FrqTarg", "FrqOSht", "FrqRate", "AmpDcy", "AmpTarg", "AmpOSht", "AmpRate"};
    for (std::int32_t index = 0; index < 7; ++index) EXPECT_EQ(effect.text(vst2::effGetParamName, index), names[index]);
}

TEST(Parameters, OutOfRangeIndexWritesOnlyTheLabel) {
    HostedEffect effect;
    // 7 is the first index past the table and -1 the one just before it.
    for (std::int32_t index : {7, 8, -1, 1000000}) {
        for (std::int32_t opcode : {vst2::effGetParamName, vst2::effGetParamDisplay}) {
            char buffer[16];
            // The filler shows whether anything was written: even an empty string would replace
            // the first '#' with a terminator.
            std::memset(buffer, '#', sizeof buffer);
            effect.dispatch(opcode, index, 0, buffer);
            EXPECT_EQ(buffer[0], '#') << "opcode " << opcode << " index " << index;
        }
        // The label does not depend on the index, so it is answered even where name and display
        // stay silent; the value reads as 0.
        EXPECT_EQ(effect.text(vst2::effGetParamLabel, index), "Units");
        EXPECT_EQ(effect.getParameter(index), 0.0f);
    }
}

// A stored value and the exact text it must show.
struct Display {
    float value;
    const char *text;
    friend void PrintTo(const Display &display, std::ostream *out) { *out << display.text; }
};

class DisplayText : public ::testing::TestWithParam<Display> {};

// Values go in through the amplitude target, which the pad and notes write the same way.
TEST_P(DisplayText, CutsOffRatherThanRounds) {
    HostedEffect effect;
    // Loudness is capped at 1, so a larger value such as kHighestPitchTarget must go through the
    // pitch target, which has room above 1.
    const std::int32_t index = GetParam().value > 1.0f ? kFrqTarg : kAmpTarg;
    effect.setParameter(index, GetParam().value);
    // Confirms that the value was stored unchanged; otherwise a wrong text could come from
    // limiting instead of formatting.
    EXPECT_EQ(effect.getParameter(index), GetParam().value);
    EXPECT_EQ(effect.text(vst2::effGetParamDisplay, index), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, DisplayText,
                         ::testing::Values(Display{0.5f, "0.500000"}, Display{0.0f, "0.000000"},
                                           Display{0.05f, "0.050000"}, Display{0.7f, "0.699999"},
                                           Display{0.95f, "0.949999"}, Display{kHighestPitchTarget, "1.104166"},
                                           Display{1.0f, "1.000000"}, Display{0.0000009f, "0.000000"},
                                           Display{1e-30f, "0.000000"},
                                           Display{std::numeric_limits<float>::denorm_min(), "0.000000"}));

// The value a host sends and the value that must be read back.
struct Setting {
    const char *name;
    std::int32_t index;
    float sent;
    float stored;
    friend void PrintTo(const Setting &setting, std::ostream *out) { *out << setting.name; }
};

class SetParameter : public ::testing::TestWithParam<Setting> {};

// Host automation, generic controls and restored projects reach the instrument, held to the
// range the instrument itself produces.
TEST_P(SetParameter, StoresTheValueWithinItsRange) {
    HostedEffect effect;
    effect.setParameter(GetParam().index, GetParam().sent);
    EXPECT_EQ(effect.getParameter(GetParam().index), GetParam().stored);
    // One digit, the point and six decimals make eight characters, whatever was sent.
    EXPECT_EQ(effect.text(vst2::effGetParamDisplay, GetParam().index).size(), 8u);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Results are held to 0 through 1, except that the pitch target may rise to kHighestPitchTarget,
// because notes above 117 need it: 1.05 stays for pitch but becomes 1 for loudness. NaN of either
// sign becomes 0, and the infinities land on the nearest end of the range.
INSTANTIATE_TEST_SUITE_P(Values, SetParameter,
                         ::testing::Values(Setting{"Knob", kAmpDcy, 0.25f, 0.25f},
                                           Setting{"KnobAboveOne", kFrqRate, 1.5f, 1.0f},
                                           Setting{"KnobNegative", kAmpRate, -0.5f, 0.0f},
                                           Setting{"KnobNaN", kFrqOSht, kNaN, 0.0f},
                                           Setting{"KnobInfinity", kAmpOSht, kInfinity, 1.0f},
                                           Setting{"PitchTargetAboveOne", kFrqTarg, 1.05f, 1.05f},
                                           Setting{"PitchTargetCeiling", kFrqTarg, 2.0f, kHighestPitchTarget},
                                           Setting{"PitchTargetNaN", kFrqTarg, -kNaN, 0.0f},
                                           Setting{"LoudnessTargetAboveOne", kAmpTarg, 1.05f, 1.0f},
                                           Setting{"LoudnessTargetNegativeInfinity", kAmpTarg, -kInfinity, 0.0f}),
                         [](const ::testing::TestParamInfo<Setting> &info) { return info.param.name; });

TEST(Parameters, SettingAnOutOfRangeIndexChangesNothing) {
    HostedEffect effect;
    // 0.9 differs from the starting 0.5, so a write that strayed into a neighbouring parameter
    // would show up in the loop below.
    for (std::int32_t index : {-1, 7, 100}) effect.setParameter(index, 0.9f);
    for (const ParameterInfo &parameter : kParameters) EXPECT_EQ(effect.getParameter(parameter.index), 0.5f);
}

TEST(Parameters, SettingIsNotReportedAsAutomation) {
    HostedEffect effect;
    // Clears whatever was recorded during construction. Only automation calls are counted
    // afterwards, so other calls to the host would not fail the test.
    CallRecorder::instance().reset();
    effect.setParameter(kFrqRate, 0.3f);
    EXPECT_TRUE(CallRecorder::instance().callsWith(vst2::audioMasterAutomate).empty());
}

}  // namespace
}  // namespace quorvane::testing
