// Whatever a host sends, the answer is harmless: no crash, nothing written past a buffer, and
// never a sample that is not a finite number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/parameter_table.h"
#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

// Feeds the effect null pointers, unusable rates and out-of-range values, then checks that calls
// return and that the rendered samples are finite. Most tests provoke first and render afterwards,
// because a bad value accepted silently would surface only in the audio. The assertion in this
// helper ends the helper alone, not the test that called it. Where finite output is too weak a
// check, an undisturbed second instance supplies the exact samples to match.
void expectFinite(const std::vector<float> &samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_TRUE(std::isfinite(samples[i])) << "sample " << i;
}

TEST(Robustness, NullPointersGetHarmlessAnswers) {
    HostedEffect effect;
    // The loop only requires that each call returns; the answers themselves are checked for two
    // opcodes after it.
    for (std::int32_t opcode :
         {vst2::effGetParamName, vst2::effGetParamLabel, vst2::effGetParamDisplay, vst2::effGetProgramName,
          vst2::effSetProgramName, vst2::effCanDo, vst2::effGetOutputProperties, vst2::effGetInputProperties,
          vst2::effProcessEvents, vst2::effEditGetRect, vst2::effEditOpen, vst2::effEditClose, vst2::effEditIdle,
          vst2::effGetChunk, vst2::effSetChunk, vst2::effGetEffectName, vst2::effGetVendorString,
          vst2::effGetProductString}) {
        effect.dispatch(opcode, 0, 0, nullptr);
    }
    EXPECT_EQ(effect.dispatch(vst2::effCanDo, 0, 0, nullptr), 0);
    EXPECT_EQ(effect.dispatch(vst2::effGetOutputProperties, 0, 0, nullptr), 0);

    float buffer[64] = {};
    // A channel list can be present and still have a null entry, which is a separate case from no
    // list at all.
    float *missingChannel[] = {buffer, nullptr};
    effect.record()->processReplacing(effect.record(), nullptr, nullptr, 64);
    effect.record()->processReplacing(effect.record(), nullptr, missingChannel, 64);
    effect.record()->process(effect.record(), nullptr, nullptr, 64);
    // The effect must still render after the refused calls.
    expectFinite(effect.render(64));
}

TEST(Robustness, EntriesWithoutARecordDoNothing) {
    HostedEffect effect;
    vst2::AEffect *record = effect.record();
    // The function pointers come from a real record, but the effect argument is null, so each
    // entry has to check it before looking up its instance.
    EXPECT_EQ(record->dispatcher(nullptr, vst2::effIdentify, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(record->getParameter(nullptr, 0), 0.0f);
    record->setParameter(nullptr, 0, 1.0f);
    float buffer[8] = {};
    float *outputs[] = {buffer, buffer};
    record->processReplacing(nullptr, nullptr, outputs, 8);
    record->process(nullptr, nullptr, outputs, 8);
    // The buffer began as zeros, and neither process call may write to it without an instance.
    EXPECT_EQ(buffer[0], 0.0f);
}

TEST(Robustness, UnusableSampleRatesKeepTheLastGoodOne) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    HostedEffect reference;
    HostedEffect abused;
    // 999 is refused here while the next test uses 1000, so the lower limit lies between them;
    // likewise 1e7 is usable and 1e30 is not.
    for (float rate : {0.0f, -44100.0f, kNaN, kInfinity, -kInfinity, 1e-30f, 0.5f, 999.0f, 1e30f}) {
        abused.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
        // The rate also arrives through this combined opcode, which must refuse the same values.
        abused.dispatch(vst2::effSetBlockSizeAndSampleRate, 0, 512, nullptr, rate);
    }
    // The reference is never sent a rate, so equal samples show that the refused ones left no
    // trace.
    EXPECT_EQ(abused.render(4096), reference.render(4096)) << "the rate in force is still 44100";
}

// Any rate a host can mean, extreme as it may be, renders finite samples and returns promptly.
TEST(Robustness, ExtremeButUsableRatesStayFinite) {
    for (float rate : {1000.0f, 8000.0f, 768000.0f, 1e7f}) {
        HostedEffect effect;
        effect.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
        // Rates and overshoots are pushed to the top of their range to make the glide as violent
        // as the parameters allow.
        effect.setParameter(kFrqRate, 1.0f);
        effect.setParameter(kAmpRate, 1.0f);
        effect.setParameter(kFrqOSht, 1.0f);
        effect.setParameter(kAmpOSht, 1.0f);
        // The highest note, nominally about 12.5 kHz, lies far above a sample rate of 1000 Hz, so
        // the oscillator advances by many cycles per sample.
        effect.sendMidi({{0x90, 127, 127}});
        expectFinite(effect.render(20000));
    }
}

TEST(Robustness, ParameterTextsNeverExceedEightCharacters) {
    HostedEffect effect;
    // Unlimited, 123456 would print as 123456.000000, thirteen characters. Limiting on the way in
    // keeps one digit before the point, so the text is exactly eight long.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -1.0f,
                            1e30f,
                            123456.0f,
                            kHighestPitchTarget};
    for (float value : values) {
        for (const ParameterInfo &parameter : kParameters) {
            effect.setParameter(parameter.index, value);
            const std::string text = effect.text(vst2::effGetParamDisplay, parameter.index);
            EXPECT_EQ(text.size(), 8u) << text;
        }
    }
}

TEST(Robustness, HostileParameterSettingsNeverReachTheOutput) {
    // One instance takes all the values in turn, so a NaN lodged in the voice by an early round
    // would still spoil the later ones.
    HostedEffect effect;
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -3.0f, 1e38f};
    for (float value : hostile) {
        // All parameters are set before rendering, so the bad values act together instead of one
        // at a time.
        for (const ParameterInfo &parameter : kParameters) effect.setParameter(parameter.index, value);
        expectFinite(effect.render(2048));
    }
}

}  // namespace
}  // namespace quorvane::testing
