// The renderer's two shortcuts against the plain algorithm: reusing the oscillator increment
// while the pitch position repeats, and flushing subnormals to zero. The first must change
// nothing at all; the second nothing but the faintest end of a release tail.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "formats/vst2/synth_effect.h"
#include "hosting/vst2/vst2_events.h"
#include "tests/exactness/flush_reach.h"
#include "tests/exactness/mxcsr.h"
#include "tests/exactness/reference_voice.h"

namespace quorvane::testing {
namespace {

constexpr float kSampleRate = 44100.0f;
constexpr std::int32_t kBlockFrames = 512;

// One stretch of a performance: a note pressed (or, with note -1, everything released), then
// that many seconds of audio.
struct Step {
    int note;
    int velocity;
    double seconds;
};

struct Scenario {
    std::string name;
    float frqOSht, frqRate, ampDcy, ampOSht, ampRate;
    std::vector<Step> steps;
};

void PrintTo(const Scenario &scenario, std::ostream *out) {
    *out << scenario.name;
}

std::string describe(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

void sendNote(SynthEffect &effect, int note, int velocity) {
    hosting::vst2::Vst2EventList list;
    const unsigned char message[] = {static_cast<unsigned char>(velocity > 0 ? 0x90 : 0x80),
                                     static_cast<unsigned char>(note), static_cast<unsigned char>(velocity)};
    list.addMidi(0, message, sizeof message);
    effect.processEvents(list.events());
}

// Plays a scenario on the effect and on the plain algorithm side by side, block by block, and
// calls `compare` after each block with both outputs.
template <typename Compare>
void playSideBySide(const Scenario &scenario, Compare compare) {
    SynthEffect effect(nullptr);
    ReferenceVoice reference;
    const std::pair<ParameterIndex, float> shaping[] = {{kFrqOSht, scenario.frqOSht},
                                                        {kFrqRate, scenario.frqRate},
                                                        {kAmpDcy, scenario.ampDcy},
                                                        {kAmpOSht, scenario.ampOSht},
                                                        {kAmpRate, scenario.ampRate}};
    for (const auto &[index, value] : shaping) {
        effect.setParameter(index, value);
        reference.parameters[index] = effect.getParameter(index);
    }

    std::vector<float> left(kBlockFrames), right(kBlockFrames), plain(kBlockFrames);
    float *outputs[] = {left.data(), right.data()};
    int heldNote = -1;
    std::int64_t block = 0;
    for (const Step &step : scenario.steps) {
        if (step.note >= 0) {
            sendNote(effect, step.note, step.velocity);
            heldNote = step.note;
        } else if (heldNote >= 0) {
            sendNote(effect, heldNote, 0);
            heldNote = -1;
        }
        // The note mapping is not what is under test here: the plain algorithm takes the
        // targets the effect was given.
        reference.parameters[kFrqTarg] = effect.getParameter(kFrqTarg);
        reference.parameters[kAmpTarg] = effect.getParameter(kAmpTarg);

        const auto blocks = static_cast<std::int64_t>(step.seconds * kSampleRate / kBlockFrames);
        for (std::int64_t end = block + blocks; block < end; ++block) {
            effect.processReplacing(nullptr, outputs, kBlockFrames);
            reference.render(effect.instrument().sineTable(), kSampleRate, heldNote >= 0, plain);
            compare(block, effect, reference, left, plain);
        }
    }
}

// What a block leaves behind, compared after its last sample.
const char *const kStateNames[] = {"AmpTarg", "freqPos", "freqVel", "ampPos", "ampVel", "phase"};

class RendererAgainstPlainAlgorithm : public ::testing::TestWithParam<Scenario> {
protected:
    // The plain algorithm must see the exact arithmetic of a default environment.
    MxcsrScope environment{kDefaultMxcsr};
};

TEST_P(RendererAgainstPlainAlgorithm, AgreesBitForBitBeyondTheReachOfTheFlush) {
    std::vector<std::string> disagreements;
    auto check = [&](const std::string &what, std::int64_t block, std::size_t sample, float exact, float flushed) {
        if (agreeBeyondFlushReach(exact, flushed) || disagreements.size() >= 8) return;
        disagreements.push_back(what + " at sample " + std::to_string(sample) + " of block " + std::to_string(block) +
                                ": plain " + describe(exact) + ", renderer " + describe(flushed));
    };
    playSideBySide(GetParam(), [&](std::int64_t block, SynthEffect &effect, const ReferenceVoice &reference,
                                   const std::vector<float> &output, const std::vector<float> &plain) {
        for (std::size_t i = 0; i < output.size(); ++i) check("output", block, i, plain[i], output[i]);
        const VoiceState &voice = effect.instrument().voice();
        const float state[] = {effect.instrument().parameters().get(kAmpTarg),
                               voice.freqPos.load(),
                               voice.freqVel,
                               voice.ampPos.load(),
                               voice.ampVel,
                               voice.phase};
        const float expected[] = {reference.parameters[kAmpTarg],
                                  reference.freqPos,
                                  reference.freqVel,
                                  reference.ampPos,
                                  reference.ampVel,
                                  reference.phase};
        for (std::size_t field = 0; field < std::size(state); ++field) {
            check(kStateNames[field], block, kBlockFrames - 1, expected[field], state[field]);
        }
    });
    EXPECT_TRUE(disagreements.empty()) << ::testing::PrintToString(disagreements);
}

const Scenario kScenarios[] = {
    {"FreshInstanceGlidesAndDecays", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, {{-1, 0, 30.0}}},
    {"HeldNoteSettlesThenDecays", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, {{69, 100, 3.0}, {-1, 0, 30.0}}},
    {"StiffSpringsFastDecay", 0.75f, 1.0f, 1.0f, 0.75f, 1.0f, {{60, 127, 1.0}, {-1, 0, 10.0}}},
    {"SoftSpringsSlowDecay", 0.0f, 0.25f, 0.75f, 0.0f, 0.25f, {{100, 64, 4.0}, {-1, 0, 20.0}}},
    {"LegatoNotesAcrossTheRange",
     0.25f,
     0.75f,
     0.5f,
     0.25f,
     0.75f,
     {{21, 90, 1.0}, {127, 30, 1.0}, {48, 127, 1.0}, {-1, 0, 15.0}}},
    {"UndampedSpringsRingForEver", 1.0f, 0.5f, 0.5f, 1.0f, 0.5f, {{80, 100, 2.0}, {-1, 0, 10.0}}},
    {"NoteAfterASilentTail", 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, {{69, 100, 1.0}, {-1, 0, 10.0}, {40, 90, 3.0}}},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, RendererAgainstPlainAlgorithm, ::testing::ValuesIn(kScenarios),
                         [](const auto &info) { return info.param.name; });

}  // namespace
}  // namespace quorvane::testing
