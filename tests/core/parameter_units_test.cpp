// The value texts in the sound's units: what they say at the worked values of the springs, that
// every text reads back to a value showing the same text, and what a person may type.
#include "core/parameter_units.h"

#include <gtest/gtest.h>

#include <string>

#include "core/parameter_table.h"
#include "core/presets.h"

namespace quorvane {
namespace {

std::string textOf(ParameterIndex index, float value, double rate = 44100.0) {
    char text[kUnitTextCapacity];
    EXPECT_TRUE(formatParameterInUnits(index, value, rate, text, sizeof text));
    return text;
}

TEST(ParameterUnits, WorkedValuesShowWhatTheSpringsDo) {
    struct Case {
        ParameterIndex index;
        float value;
        double rate;
        const char *text;
    };
    const Case cases[] = {
        // The pitch: the oscillator's frequency and the nearest note, the same at every rate.
        {kFrqTarg, 0.5f, 44100.0, "A4 440.0 Hz"},
        {kFrqTarg, 0.0f, 44100.0, "A0 27.50 Hz"},
        {kFrqTarg, 1.0f, 44100.0, "A8 7040 Hz"},
        {kFrqTarg, 0.5f, 48000.0, "A4 440.0 Hz"},
        // The springs' natural frequencies: 0, 3.7, 10.6, 29.9 Hz at 44.1 kHz.
        {kFrqRate, 0.0f, 44100.0, "0.00 Hz"},
        {kFrqRate, 0.25f, 44100.0, "3.74 Hz"},
        {kAmpRate, 0.5f, 44100.0, "10.6 Hz"},
        {kAmpRate, 1.0f, 44100.0, "29.9 Hz"},
        // The swing's time constant: 9.0, 18, 31, 68 ms, and at the top never ending.
        {kFrqOSht, 0.0f, 44100.0, "9.05 ms"},
        {kAmpOSht, 0.25f, 44100.0, "18.1 ms"},
        {kAmpOSht, 0.75f, 44100.0, "67.7 ms"},
        {kFrqOSht, 1.0f, 44100.0, "endless"},
        // The loudness target's fall: 1.44 ms, 92.9 ms, 5.94 s; none below about 0.1114.
        {kAmpDcy, 1.0f, 44100.0, "1.44 ms"},
        {kAmpDcy, 0.5f, 44100.0, "92.9 ms"},
        {kAmpDcy, 0.5f, 88200.0, "46.4 ms"},
        {kAmpDcy, 0.25f, 44100.0, "5944 ms"},
        {kAmpDcy, 0.11f, 44100.0, "none"},
        // The level the loudness settles at: 0.35 of the target at the peak.
        {kAmpTarg, 1.0f, 44100.0, "-9.12 dB"},
        {kAmpTarg, 0.0f, 44100.0, "-inf dB"},
    };
    for (const Case &c : cases) EXPECT_EQ(textOf(c.index, c.value, c.rate), c.text) << c.index << " " << c.value;
}

TEST(ParameterUnits, EveryTextReadsBackToAValueShowingItAgain) {
    for (double rate : {22050.0, 44100.0, 96000.0}) {
        for (const ParameterInfo &parameter : kParameters) {
            for (int step = 0; step <= 128; ++step) {
                const float value = parameter.upperLimit * static_cast<float>(step) / 128.0f;
                const std::string text = textOf(parameter.index, value, rate);
                float back = -1.0f;
                ASSERT_TRUE(readParameterInUnits(parameter.index, text, rate, back)) << text;
                EXPECT_EQ(textOf(parameter.index, back, rate), text) << parameter.fullName << " at " << rate;
            }
        }
    }
}

TEST(ParameterUnits, ReadsWhatAPersonTypesAndRefusesTheRest) {
    struct Reading {
        ParameterIndex index;
        const char *text;
        bool accepted;
        const char *shows;  // the text of the value read
    };
    const Reading readings[] = {
        {kFrqTarg, "440", true, "A4 440.0 Hz"},
        {kFrqTarg, " 440hz ", true, "A4 440.0 Hz"},
        {kFrqTarg, "a5", true, "A5 880.0 Hz"},
        {kFrqTarg, "Bb3", true, "A#3 233.1 Hz"},
        {kFrqTarg, "C#4 277.2 Hz", true, "C#4 277.2 Hz"},
        {kFrqTarg, "1.76 kHz", true, "A6 1760 Hz"},
        {kFrqTarg, "5 Hz", true, "A0 27.50 Hz"},
        {kFrqTarg, "99 kHz", true, "G9 12544 Hz"},
        {kFrqRate, "10.6", true, "10.6 Hz"},
        {kFrqRate, "1000 Hz", true, "29.9 Hz"},
        {kFrqOSht, "Endless", true, "endless"},
        {kFrqOSht, "0.0311 s", true, "31.1 ms"},
        {kFrqOSht, "1 ms", true, "9.05 ms"},
        {kAmpDcy, "none", true, "none"},
        {kAmpDcy, "92.9 ms", true, "92.9 ms"},
        {kAmpDcy, "0", true, "1.44 ms"},
        {kAmpTarg, "-15.1 dB", true, "-15.1 dB"},
        {kAmpTarg, "-inf", true, "-inf dB"},
        {kAmpTarg, "+20", true, "-9.12 dB"},
        {kFrqTarg, "", false, ""},
        {kFrqTarg, "loud", false, ""},
        {kFrqTarg, "H4", false, ""},
        {kFrqTarg, "A4 loud", false, ""},
        {kFrqRate, "10 ms", false, ""},
        {kAmpDcy, "nan ms", false, ""},
        {kAmpTarg, "1e999 dB", false, ""},
    };
    for (const Reading &r : readings) {
        float value = 0.123f;
        ASSERT_EQ(readParameterInUnits(r.index, r.text, 44100.0, value), r.accepted) << r.text;
        if (r.accepted)
            EXPECT_EQ(textOf(r.index, value), r.shows) << r.text;
        else
            EXPECT_EQ(value, 0.123f) << r.text;
    }
    char small[4] = "abc";
    EXPECT_FALSE(formatParameterInUnits(kFrqTarg, 0.5f, 44100.0, small, sizeof small));
    EXPECT_STREQ(small, "abc");
    float untouched = 0.5f;
    EXPECT_FALSE(readParameterInUnits(static_cast<ParameterIndex>(7), "1 Hz", 44100.0, untouched));
    // A rate no host means falls back to the instrument's first one rather than dividing by it.
    EXPECT_EQ(textOf(kAmpDcy, 0.5f, 0.0), "92.9 ms");
}

TEST(FactoryPresets, SetTheFiveKnobsWithinRangeUnderIdsAndNamesOfTheirOwn) {
    ASSERT_GE(factoryPresets().size(), 10u);
    for (const Preset &preset : factoryPresets()) {
        EXPECT_EQ(findPreset(preset.id), &preset);
        EXPECT_EQ(findPreset(preset.name), &preset);
        for (char c : preset.id) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << preset.id;
        float value = 0.0f;
        EXPECT_FALSE(preset.value(kFrqTarg, value)) << "the targets are the player's";
        EXPECT_FALSE(preset.value(kAmpTarg, value));
        for (ParameterIndex knob : kPresetKnobs) {
            ASSERT_TRUE(preset.value(knob, value));
            EXPECT_EQ(value, limitToRange(knob, value)) << preset.name;
        }
    }
    EXPECT_EQ(factoryPresets()[0].id, "initial");
    for (float knob : factoryPresets()[0].knobs) EXPECT_EQ(knob, kInitialParameterValue);
    EXPECT_EQ(findPreset("SLOW SWELL"), findPreset("slow-swell"));
    EXPECT_EQ(findPreset("nothing"), nullptr);
}

}  // namespace
}  // namespace quorvane
