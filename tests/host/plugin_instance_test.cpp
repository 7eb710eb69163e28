/*
 * Tests the VST 2 instance class against real modules: Quorvane, two builds of a recording
 * fixture, and a packaged synth where it is installed. Instances mostly come from instantiate(),
 * which ends the program on failure, so the tests use the result without a null check; settings
 * that must be refused and the packaged synth go through Vst2Instance::create and get an error
 * text back. Where a note is played the order is create, resume, sendEvents, render, then read
 * outputs() by channel and frame. Fixture modules are shared between tests, instances are not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "hosting/vst2/vst2_events.h"
#include "hosting/vst2/vst2_instance.h"
#include "tests/host/test_modules.h"

namespace quorvane::host {
namespace {

using hosting::vst2::hostCallback;
using hosting::vst2::PluginIdentity;
using hosting::vst2::Vst2EventList;
using hosting::vst2::Vst2Instance;
using hosting::vst2::Vst2Module;

using testing::instantiate;
using testing::kAccumulatingRecorder;
using testing::kQuorvane;
using testing::kRecorder;

TEST(Vst2Instance, ReadsQuorvanesIdentity) {
    auto quorvane = instantiate(kQuorvane);
    const PluginIdentity &id = quorvane->identity();
    EXPECT_EQ(id.uniqueId, vst2::fourCharCode("Quor"));
    EXPECT_EQ(id.version, 1);
    EXPECT_EQ(id.numInputs, 0);
    EXPECT_EQ(id.numOutputs, 2);
    EXPECT_EQ(id.numParams, 7);
    EXPECT_EQ(id.numPrograms, 1);
    EXPECT_TRUE(id.hasFlag(vst2::effFlagsIsSynth));
    EXPECT_TRUE(id.hasFlag(vst2::effFlagsCanReplacing));
    EXPECT_EQ(id.category, vst2::kPlugCategSynth);
    EXPECT_EQ(id.effectName, "");
    EXPECT_EQ(id.vendor, "");
    EXPECT_EQ(quorvane->canDo("receiveVstMidiEvent"), 1);

    // A host addresses a parameter by its index, so the order of the names is checked and not just
    // the set.
    const std::vector<std::string> names{"FrqTarg", "FrqOSht", "FrqRate", "AmpDcy", "AmpTarg", "AmpOSht", "AmpRate"};
    for (std::int32_t index = 0; index < 7; ++index) {
        EXPECT_EQ(quorvane->parameterName(index), names[static_cast<std::size_t>(index)]);
        EXPECT_EQ(quorvane->parameterLabel(index), "Units");
        EXPECT_FALSE(quorvane->parameterDisplay(index).empty());
    }
}

TEST(Vst2Instance, TakesTextsPastEightCharactersAndEndsUnterminatedOnes) {
    auto recorder = instantiate(kRecorder);
    EXPECT_EQ(recorder->identity().effectName, "Event Recorder");
    EXPECT_EQ(recorder->identity().vendor, "Quorvane Tests");
    EXPECT_EQ(recorder->identity().vendorVersion, 7);
    // VST 2 allows eight characters for these texts, yet plug-ins write more; this name has 17 and
    // has to arrive whole.
    EXPECT_EQ(recorder->parameterName(1), "LongParameterName");
    EXPECT_EQ(recorder->parameterDisplay(1), "unterminated");
    EXPECT_EQ(recorder->parameterLabel(0), "dB");
}

TEST(Vst2Instance, RecordsMidiRequestsIncludingThoseMadeDuringCreation) {
    // Quorvane asks for MIDI from its constructor, before the host holds its record, and again
    // when switched on.
    auto quorvane = instantiate(kQuorvane);
    EXPECT_EQ(quorvane->wantMidiRequests(), 1);
    quorvane->resume();
    quorvane->resume();
    // One request from the constructor and one from the first resume. The second resume finds the
    // instance running and adds none, so the count is 2, not 3.
    EXPECT_EQ(quorvane->wantMidiRequests(), 2);
    EXPECT_TRUE(quorvane->running());
}

TEST(Vst2Instance, RecordsAutomationSentByThePlugin) {
    auto recorder = instantiate(kRecorder);
    recorder->resume();
    Vst2EventList events;
    const unsigned char controller[] = {0xB0, 7, 127};
    events.addMidi(0, controller, sizeof controller);
    EXPECT_EQ(recorder->lastAutomation().index, -1);
    recorder->sendEvents(events.events());
    // Checked straight after sendEvents with no render between, so the plug-in's call back into
    // the host must be recorded while the events are delivered. Controller 7 at its top value,
    // 127, comes back as 1.0.
    EXPECT_EQ(recorder->automationCount(), 1);
    EXPECT_EQ(recorder->lastAutomation().index, 0);
    EXPECT_EQ(recorder->lastAutomation().value, 1.0f);
}

TEST(Vst2Instance, AnswersTheHostQueriesOfAPlugin) {
    auto quorvane = instantiate(kQuorvane, {48000.0, 256});
    vst2::AEffect *effect = quorvane->effect();
    const auto ask = [effect](std::int32_t opcode, void *ptr = nullptr, vst2::intptr value = 0,
                              std::int32_t index = 0) { return hostCallback(effect, opcode, index, value, ptr, 0.0f); };
    EXPECT_EQ(ask(vst2::audioMasterVersion), 2400);
    // A plug-in may ask for the version while being created, before there is an AEffect to pass,
    // so null must be answered here.
    EXPECT_EQ(hostCallback(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(ask(vst2::audioMasterGetSampleRate), 48000);
    EXPECT_EQ(ask(vst2::audioMasterGetBlockSize), 256);
    EXPECT_EQ(ask(vst2::audioMasterCurrentId), vst2::fourCharCode("Quor"));
    EXPECT_EQ(ask(vst2::audioMasterGetCurrentProcessLevel), vst2::kVstProcessLevelUser);
    EXPECT_EQ(ask(vst2::audioMasterGetTime), 0);
    // VST 2 answers this query with 0 for connected. Value 1 asks about outputs, and Quorvane has
    // two, so index 1 exists and index 2 does not.
    EXPECT_EQ(ask(vst2::audioMasterPinConnected, nullptr, 1, 1), 0) << "output 1 exists, so it is connected";
    EXPECT_EQ(ask(vst2::audioMasterPinConnected, nullptr, 1, 2), 1);
    EXPECT_EQ(ask(9999), 0);

    char capability[] = "sendVstMidiEvent";
    EXPECT_EQ(ask(vst2::audioMasterCanDo, capability), 1);
    char unknown[] = "sizeWindow";
    EXPECT_EQ(ask(vst2::audioMasterCanDo, unknown), 0);
    EXPECT_EQ(ask(vst2::audioMasterCanDo), 0);

    char vendor[vst2::kVendorStringLength];
    // Filling the buffer first shows whether the terminating null was written; without it the
    // comparison would run on into the '#' characters.
    std::memset(vendor, '#', sizeof vendor);
    EXPECT_EQ(ask(vst2::audioMasterGetVendorString, vendor), 1);
    EXPECT_STREQ(vendor, "Quorvane");
    EXPECT_EQ(ask(vst2::audioMasterGetProductString), 0) << "no buffer, nothing written";
}

TEST(Vst2Instance, GivesAnAccumulatingPluginZeroedBuffersEveryBlock) {
    auto recorder = instantiate(kAccumulatingRecorder, {44100.0, 32});
    ASSERT_FALSE(recorder->identity().hasFlag(vst2::effFlagsCanReplacing));
    recorder->setParameter(0, 0.125f);
    recorder->resume();
    for (int block = 0; block < 3; ++block) {
        // The accumulating call adds to what the buffers hold. Left uncleared, channel 2 would
        // read 0.125, 0.25 and 0.375 over the three blocks.
        recorder->render(32);
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(recorder->outputs()[2][i], 0.125f) << "block " << block << ", frame " << i;
            ASSERT_EQ(recorder->outputs()[0][i], 0.0f);
        }
    }
}

TEST(Vst2Instance, RenderIgnoresFrameCountsOutsideTheBlock) {
    auto recorder = instantiate(kRecorder, {44100.0, 16});
    recorder->render(-5);
    recorder->render(1000);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(recorder->outputs()[2][i], 0.25f);
}

TEST(Vst2Instance, RefusesUnusableSettings) {
    // NaN fails every ordered comparison, so a test for a rate at or below zero would let it
    // through; it needs a case of its own.
    for (const InstanceSettings settings :
         {InstanceSettings{0.0, 512}, InstanceSettings{-44100.0, 512}, InstanceSettings{std::nan(""), 512},
          InstanceSettings{44100.0, 0}, InstanceSettings{44100.0, -1}}) {
        std::string error;
        EXPECT_EQ(Vst2Instance::create(testing::moduleNamed(kRecorder), settings, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

#if !defined(_WIN32)
// Another maker's plug-in, where the distribution's package is installed.
TEST(Vst2Instance, HostsAThirdPartySynth) {
    const std::string path = "/usr/lib/vst/Kars-vst.so";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed (Debian package dpf-plugins-vst)";
    std::string error;
    auto module = Vst2Module::load(path, error);
    ASSERT_NE(module, nullptr) << error;
    // Declared after `module`, so it is destroyed before the module it was made from.
    auto kars = Vst2Instance::create(*module, {44100.0, 256}, error);
    ASSERT_NE(kars, nullptr) << error;
    EXPECT_EQ(kars->identity().effectName, "Kars");
    EXPECT_TRUE(kars->identity().hasFlag(vst2::effFlagsIsSynth));
    ASSERT_GE(kars->identity().numOutputs, 1);
    ASSERT_GE(kars->identity().numParams, 1);
    EXPECT_FALSE(kars->parameterName(0).empty());

    kars->resume();
    Vst2EventList events;
    const unsigned char noteOn[] = {0x90, 60, 100};
    events.addMidi(10, noteOn, sizeof noteOn);
    kars->sendEvents(events.events());
    float peak = 0.0f;
    // 20 blocks of 256 frames are 5120, about 0.12 s at 44100 Hz, for the note to rise past the
    // threshold.
    for (int block = 0; block < 20; ++block) {
        kars->render(256);
        for (int i = 0; i < 256; ++i) {
            const float sample = kars->outputs()[0][i];
            // std::max would keep the old peak when given a NaN, so a bad sample has to be caught
            // here.
            ASSERT_TRUE(std::isfinite(sample));
            peak = std::max(peak, std::fabs(sample));
        }
    }
    EXPECT_GT(peak, 0.01f);
}
#endif

}  // namespace
}  // namespace quorvane::host
