// What a host learns about the plug-in before it plays a note.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/hosted_effect.h"

namespace quorvane::testing {
namespace {

// These tests create the plug-in through the module's exported entry point and check what a host
// can see of it: the effect record, the calls it makes back to the host, and its answers to
// dispatcher requests. Most tests hold a HostedEffect for their whole body, so each starts from a
// newly created plug-in. The recorder is shared by the whole process and is emptied at each
// recorded creation, so a test that counts later calls has to reset it again first. The refusal
// tests call the entry point directly, because a null result leaves nothing to drive or close.
TEST(Entry, RefusesAHostThatAnswersNoVersion) {
    CallRecorder::instance().reset(0);
    EXPECT_EQ(quorvaneModule().entry()(&CallRecorder::callback), nullptr);
    // Stops the test here if nothing was recorded, since the next line would otherwise read the
    // first element of an empty vector.
    ASSERT_EQ(CallRecorder::instance().calls().size(), 1u);
    const HostCall &call = CallRecorder::instance().calls()[0];
    EXPECT_EQ(call.opcode, vst2::audioMasterVersion);
    EXPECT_FALSE(call.hadEffect);
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.value, 0);
}

TEST(Entry, RefusesANullCallback) {
    EXPECT_EQ(quorvaneModule().entry()(nullptr), nullptr);
}

TEST(Entry, RecordDescribesATwoOutputSynth) {
    HostedEffect effect;
    const vst2::AEffect &record = *effect.record();
    // Written as a number, not as the header's constant, so a mistaken change to that constant
    // cannot alter the plug-in and the expectation together.
    EXPECT_EQ(record.magic, 0x56737450);
    EXPECT_EQ(record.numPrograms, 1);
    EXPECT_EQ(record.numParams, 7);
    EXPECT_EQ(record.numInputs, 0);
    EXPECT_EQ(record.numOutputs, 2);
    // Compares the whole word, so an extra flag fails just as a missing one does.
    EXPECT_EQ(record.flags, vst2::effFlagsHasEditor | vst2::effFlagsCanReplacing | vst2::effFlagsIsSynth);
    EXPECT_EQ(record.initialDelay, 0);
    EXPECT_EQ(record.ioRatio, 1.0f);
    // Hosts use this number to find the plug-in again in saved projects, so changing it would
    // break them.
    EXPECT_EQ(record.uniqueID, 0x51756F72);
    EXPECT_EQ(record.version, 1);
    EXPECT_NE(record.object, nullptr);
    EXPECT_EQ(record.user, nullptr);
    EXPECT_NE(record.dispatcher, nullptr);
    EXPECT_NE(record.process, nullptr);
    EXPECT_NE(record.processReplacing, nullptr);
    EXPECT_NE(record.setParameter, nullptr);
    EXPECT_NE(record.getParameter, nullptr);
    // Agrees with the flags above, which do not announce double-precision processing.
    EXPECT_EQ(record.processDoubleReplacing, nullptr);
    EXPECT_EQ(record.resvd1, 0);
    EXPECT_EQ(record.resvd2, 0);
    EXPECT_EQ(record.realQualities, 0);
    EXPECT_EQ(record.offQualities, 0);
    const char zeros[sizeof record.future] = {};
    EXPECT_EQ(std::memcmp(record.future, zeros, sizeof zeros), 0);
}

// The constructor resets the recorder before creating the plug-in, so exactly two calls means
// creation made no others. Their order counts too: the version is asked first, then MIDI.
TEST(Entry, AsksForMidiOnceWhileBeingCreated) {
    HostedEffect effect;
    const auto &calls = CallRecorder::instance().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, vst2::audioMasterVersion);
    EXPECT_EQ(calls[1].opcode, vst2::audioMasterWantMidi);
    EXPECT_EQ(calls[1].value, 1);
    EXPECT_TRUE(calls[1].hadEffect);
}

// One row of the table below. The request text becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores. GoogleTest finds PrintTo by argument lookup
// and prints that text on a failure instead of the raw bytes.
struct DefaultAnswer {
    const char *request;
    std::int32_t opcode;
    std::int32_t index;
    vst2::intptr answer;
    friend void PrintTo(const DefaultAnswer &answer, std::ostream *out) { *out << answer.request; }
};

class DefaultAnswers : public ::testing::TestWithParam<DefaultAnswer> {};

TEST_P(DefaultAnswers, AreWhatHostsExpect) {
    HostedEffect effect;
    // Gives requests that take a pointer real memory to use, so one that did write a short text
    // would fail on its answer and not crash.
    char scratch[256] = {};
    EXPECT_EQ(effect.dispatch(GetParam().opcode, GetParam().index, 0, scratch), GetParam().answer);
}

// Each row becomes its own test, for example
// Requests/DefaultAnswers.AreWhatHostsExpect/PlugCategory. Index 99 lies far beyond the seven
// parameters and still expects 1, so the automation answer must not depend on the index.
INSTANTIATE_TEST_SUITE_P(
    Requests, DefaultAnswers,
    ::testing::Values(
        DefaultAnswer{"PlugCategory", vst2::effGetPlugCategory, 0, vst2::kPlugCategSynth},
        DefaultAnswer{"VstVersion", vst2::effGetVstVersion, 0, 2},
        DefaultAnswer{"CanBeAutomated0", vst2::effCanBeAutomated, 0, 1},
        DefaultAnswer{"CanBeAutomated6", vst2::effCanBeAutomated, 6, 1},
        DefaultAnswer{"CanBeAutomated99", vst2::effCanBeAutomated, 99, 1},
        DefaultAnswer{"KeysRequired", vst2::effKeysRequired, 0, 1},
        DefaultAnswer{"GetProgram", vst2::effGetProgram, 0, 0},
        DefaultAnswer{"NumProgramCategories", vst2::effGetNumProgramCategories, 0, 1},
        DefaultAnswer{"EffectName", vst2::effGetEffectName, 0, 0},
        DefaultAnswer{"VendorString", vst2::effGetVendorString, 0, 0},
        DefaultAnswer{"ProductString", vst2::effGetProductString, 0, 0},
        DefaultAnswer{"VendorVersion", vst2::effGetVendorVersion, 0, 0},
        DefaultAnswer{"InputProperties", vst2::effGetInputProperties, 0, 0},
        DefaultAnswer{"GetChunk", vst2::effGetChunk, 0, 0}, DefaultAnswer{"SetChunk", vst2::effSetChunk, 0, 0},
        DefaultAnswer{"ConnectInput", vst2::effConnectInput, 0, 1},
        DefaultAnswer{"ConnectOutput", vst2::effConnectOutput, 0, 1},
        DefaultAnswer{"BlockSizeAndSampleRate", vst2::effSetBlockSizeAndSampleRate, 0, 1},
        DefaultAnswer{"Identify", vst2::effIdentify, 0, 0x4E764566}, DefaultAnswer{"Open", vst2::effOpen, 0, 0},
        DefaultAnswer{"SetProgram", vst2::effSetProgram, 0, 0}, DefaultAnswer{"GetVu", vst2::effGetVu, 0, 0},
        DefaultAnswer{"String2Parameter", vst2::effString2Parameter, 0, 0},
        DefaultAnswer{"ProgramNameIndexed", vst2::effGetProgramNameIndexed, 0, 0},
        DefaultAnswer{"SetBypass", vst2::effSetBypass, 0, 0}, DefaultAnswer{"TailSize", vst2::effGetTailSize, 0, 0},
        DefaultAnswer{"ParameterProperties", vst2::effGetParameterProperties, 0, 0},
        DefaultAnswer{"StartProcess", vst2::effStartProcess, 0, 0},
        DefaultAnswer{"MidiInputChannels", vst2::effGetNumMidiInputChannels, 0, 0},
        DefaultAnswer{"Unknown", 4242, 0, 0}),
    [](const ::testing::TestParamInfo<DefaultAnswer> &info) { return info.param.request; });

TEST(Identity, NameRequestsWriteNothing) {
    HostedEffect effect;
    for (std::int32_t opcode : {vst2::effGetEffectName, vst2::effGetVendorString, vst2::effGetProductString}) {
        char buffer[80];
        // With a filler other than zero, even an empty string would show, because its terminator
        // would replace the first 'x'.
        std::memset(buffer, 'x', sizeof buffer);
        effect.dispatch(opcode, 0, 0, buffer);
        EXPECT_EQ(buffer[0], 'x') << "opcode " << opcode;
    }
    EXPECT_EQ(effect.text(vst2::effGetProgramName, 0), "");
}

struct Capability {
    const char *text;
    vst2::intptr answer;
};

TEST(Identity, CanDoAnswersYesOnlyToEventReception) {
    HostedEffect effect;
    // The near misses pin down an exact, case-sensitive match: one differs only in its first
    // letter, one adds a character, and one is a mere prefix.
    const Capability cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"ReceiveVstEvents", 0}, {"receiveVstTimeInfo", 0},
        {"sendVstMidiEvent", 0}, {"receiveVstEventsX", 0},   {"receiveVst", 0},       {"", 0}};
    for (const Capability &capability : cases) {
        EXPECT_EQ(effect.dispatch(vst2::effCanDo, 0, 0, const_cast<char *>(capability.text)), capability.answer)
            << capability.text;
    }
}

TEST(Identity, OutputPinsAreNamedActiveAndStereo) {
    HostedEffect effect;
    const char *labels[] = {"Quorvane L", "Quorvane R"};
    for (std::int32_t index = 0; index < 2; ++index) {
        vst2::VstPinProperties pin;
        // The filler marks bytes the plug-in leaves alone: an untouched 32-bit field reads back as
        // four 0x5A bytes, 0x5A5A5A5A.
        std::memset(&pin, 0x5A, sizeof pin);
        EXPECT_EQ(effect.dispatch(vst2::effGetOutputProperties, index, 0, &pin), 1);
        EXPECT_STREQ(pin.label, labels[index]);
        // Active (1) and stereo (2) together.
        EXPECT_EQ(pin.flags, 3);
        EXPECT_EQ(pin.arrangementType, 0x5A5A5A5A) << "only the label and flags are written";
        EXPECT_EQ(static_cast<unsigned char>(pin.shortLabel[0]), 0x5A);
    }
    // 2 is the first index past the two outputs, and -1 catches a check that tests only the upper
    // bound. A refused request must also leave the label untouched.
    for (std::int32_t index : {2, 3, -1}) {
        vst2::VstPinProperties pin;
        std::memset(&pin, 0x5A, sizeof pin);
        EXPECT_EQ(effect.dispatch(vst2::effGetOutputProperties, index, 0, &pin), 0);
        EXPECT_EQ(static_cast<unsigned char>(pin.label[0]), 0x5A) << "index " << index;
    }
}

TEST(Lifecycle, EveryResumeAsksForMidiAndSuspendSendsNothing) {
    HostedEffect effect;
    // Drops the calls made during creation, which would otherwise be counted with those below.
    CallRecorder::instance().reset();
    effect.dispatch(vst2::effMainsChanged, 0, 1);
    // A second resume with no suspend between must ask again, so two resumes and one suspend give
    // two calls.
    effect.dispatch(vst2::effMainsChanged, 0, 1);
    effect.dispatch(vst2::effMainsChanged, 0, 0);
    const auto calls = CallRecorder::instance().calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const HostCall &call : calls) {
        EXPECT_EQ(call.opcode, vst2::audioMasterWantMidi);
        EXPECT_EQ(call.value, 1);
    }
}

TEST(Lifecycle, CloseAnswersOne) {
    HostedEffect effect;
    // Closes explicitly because the destructor has no way to hand back the answer.
    EXPECT_EQ(effect.close(), 1);
}

}  // namespace
}  // namespace quorvane::testing
