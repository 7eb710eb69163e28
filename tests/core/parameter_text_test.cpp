// Reading a value back from a text, as hosts that let the user type a value ask for it.
#include "core/parameter_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/parameter_table.h"

namespace quorvane {
namespace {

struct Reading {
    const char *text;
    ParameterIndex index;
    bool accepted;
    float value;  // when accepted
};

TEST(ParameterText, ReadsNumbersHeldToTheRangeAndRefusesTheRest) {
    // Blanks around a number are accepted, any other text after it is not. A finite number outside
    // the range is held to the nearest limit: 1e300 is too large for a float but still becomes 1,
    // whereas 1e999 overflows a double as well and is refused.
    const Reading readings[] = {
        {"0.25", kAmpRate, true, 0.25f},
        {"  0.5\t", kAmpRate, true, 0.5f},
        {".5", kAmpRate, true, 0.5f},
        {"2.5e-1", kAmpRate, true, 0.25f},
        {"1", kAmpTarg, true, 1.0f},
        {"7", kAmpTarg, true, 1.0f},
        {"7", kFrqTarg, true, kHighestPitchTarget},
        {"-0.3", kFrqOSht, true, 0.0f},
        {"1e300", kFrqRate, true, 1.0f},
        {"", kAmpRate, false, 0.0f},
        {"   ", kAmpRate, false, 0.0f},
        {"half", kAmpRate, false, 0.0f},
        {"0.5 Units", kAmpRate, false, 0.0f},
        {"0.5.1", kAmpRate, false, 0.0f},
        {"nan", kAmpRate, false, 0.0f},
        {"inf", kAmpRate, false, 0.0f},
        {"1e999", kAmpRate, false, 0.0f},
    };
    for (const Reading &reading : readings) {
        // No accepted row expects -1, so it shows whether a refused text left the caller's value
        // alone.
        float value = -1.0f;
        EXPECT_EQ(readParameterValue(reading.index, reading.text, value), reading.accepted)
            << '"' << reading.text << '"';
        EXPECT_EQ(value, reading.accepted ? reading.value : -1.0f) << '"' << reading.text << '"';
    }
}

TEST(ParameterText, AnIndexOutsideTheTableReadsNothing) {
    float value = -1.0f;
    // kNumParameters is the first index past the table, and the text is a good number, so only the
    // index can cause the refusal.
    EXPECT_FALSE(readParameterValue(static_cast<ParameterIndex>(kNumParameters), "0.5", value));
    EXPECT_EQ(value, -1.0f);
}

// The display cuts digits off, so reading its text must not land a millionth lower.
TEST(ParameterText, EveryDisplayedTextReadsBackToAValueShowingTheSameText) {
    for (const ParameterInfo &parameter : kParameters) {
        // Walks the whole range in steps of about 0.000173, some 5800 per unit. The added
        // nextafter moves one float further, so the values do not settle on round decimals.
        for (float shown = parameter.lowerLimit; shown <= parameter.upperLimit;
             shown = std::nextafter(shown + 0.000173f, 2.0f)) {
            // One more than the text length, for the terminating zero.
            char text[kParameterTextLength + 1];
            formatParameterValue(shown, text);
            float value = -1.0f;
            ASSERT_TRUE(readParameterValue(parameter.index, text, value)) << text;
            char again[kParameterTextLength + 1];
            formatParameterValue(value, again);
            // The texts are compared and not the values, because the digits the display dropped
            // cannot come back.
            ASSERT_STREQ(again, text) << parameter.name;
        }
    }
}

}  // namespace
}  // namespace quorvane
