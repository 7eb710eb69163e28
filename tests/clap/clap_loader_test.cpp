// Our CLAP loader against a small plug-in of ours whose output shows where each event acted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"
#include "tests/clap/clap_test_paths.h"

namespace quorvane::hosting::clap {
namespace {

// The id of the test tone's single parameter, its level.
constexpr ::clap::Id kLevel = 7;

// A failed load is reported here but still returns null, so each test asserts on the pointer
// before it uses the module.
std::unique_ptr<ClapModule> loadTone() {
    std::string error;
    auto module = ClapModule::load(clapTestModule("test_tone"), error);
    EXPECT_NE(module, nullptr) << error;
    return module;
}

// An empty id gives the plain tone, which plays level times velocity; the loud one doubles that.
// The tests stay well within the 64 frames a block may have here.
std::unique_ptr<ClapInstance> createTone(const ClapModule &module, const std::string &id = {}) {
    std::string error;
    auto instance = ClapInstance::create(module, id, {48000.0, 64}, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// Copies the samples out, so that a block can be compared as a whole and the result does not
// depend on what the next process() does to the buffers.
std::vector<float> left(const ClapInstance &instance, std::uint32_t frames) {
    return {instance.outputs()[0], instance.outputs()[0] + frames};
}

TEST(ClapLoader, ReadsTheFactoryAndItsDescriptors) {
    auto module = loadTone();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->plugins().size(), 2u);
    EXPECT_EQ(module->plugins()[0].id, "org.quorvane.test.tone");
    EXPECT_EQ(module->plugins()[0].name, "Test Tone");
    EXPECT_TRUE(module->plugins()[0].hasFeature("instrument"));
    // An empty id finds the first plug-in of the factory, an unknown one finds nothing.
    EXPECT_EQ(module->find("")->id, "org.quorvane.test.tone");
    EXPECT_EQ(module->find("org.quorvane.test.tone-loud")->name, "Test Tone Loud");
    EXPECT_EQ(module->find("org.quorvane.test.none"), nullptr);
}

TEST(ClapLoader, RefusesWhatIsNoClapModuleInOneLine) {
    const std::filesystem::path text = std::filesystem::temp_directory_path() / "quorvane-not-a-module.clap";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // text is in the file before the loader opens it.
    std::ofstream(text) << "not a module";
    struct Case {
        std::string path;
        std::string says;
    } cases[] = {
        {clapTestModule("no_such_module"), "no such file"},
        {text.string(), "not a loadable module"},
    };
    for (const Case &each : cases) {
        std::string error;
        EXPECT_EQ(ClapModule::load(each.path, error), nullptr);
        EXPECT_NE(error.find(each.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::filesystem::remove(text);
}

TEST(ClapLoader, PicksAPluginById) {
    auto module = loadTone();
    ASSERT_NE(module, nullptr);
    std::string error;
    // The refusal must name the id that was asked for, not just report a failure.
    EXPECT_EQ(ClapInstance::create(*module, "org.quorvane.test.none", {}, error), nullptr);
    EXPECT_NE(error.find("no plug-in with id org.quorvane.test.none"), std::string::npos) << error;

    auto loud = createTone(*module, "org.quorvane.test.tone-loud");
    ASSERT_NE(loud, nullptr);
    loud->events().addNote(::clap::kEventNoteOn, 0, 60, 0, 0.5);
    loud->process(4);
    EXPECT_EQ(loud->outputs()[1][3], 0.5f);  // level 0.5 * velocity 0.5 * gain 2
}

// Each event acts at its own frame, in either note dialect, whatever order it was queued in.
TEST(ClapLoader, HandsEventsOverInTimeOrderAtTheirFrames) {
    auto module = loadTone();
    ASSERT_NE(module, nullptr);
    auto tone = createTone(*module);
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->outputChannelCount(), 2u);

    // Raw MIDI on the second channel: note on and note off for key 60. The queue below gets them
    // backwards, at frames 6, 4 and 2.
    const unsigned char on[] = {0x91, 60, 127};
    const unsigned char off[] = {0x81, 60, 0};
    tone->events().addMidi(6, off, 3);
    tone->events().addParamValue(4, kLevel, 1.0);
    tone->events().addMidi(2, on, 3);
    ASSERT_EQ(tone->process(8), ::clap::kProcessContinue);
    // Silence up to frame 2, then velocity 127/127 times the default level 0.5, then the new level
    // 1.0 from frame 4, and silence again from the note off at 6.
    EXPECT_EQ(left(*tone, 8), (std::vector<float>{0, 0, 0.5f, 0.5f, 1, 1, 0, 0}));

    // The second block uses CLAP's own note events. The level of 1.0 lasts from the block before,
    // so velocity 0.25 gives 0.25 at frames 1 and 2, and none of the first block's events may act
    // again.
    tone->events().addNote(::clap::kEventNoteOn, 1, 64, 0, 0.25);
    tone->events().addNote(::clap::kEventNoteOff, 3, 64, 0, 0.0);
    tone->process(4);
    EXPECT_EQ(left(*tone, 4), (std::vector<float>{0, 0.25f, 0.25f, 0}));
    double level = 0.0;
    ASSERT_TRUE(tone->paramValue(kLevel, level));
    EXPECT_EQ(level, 1.0);
}

TEST(ClapLoader, ReadsParametersAndTheirTexts) {
    auto module = loadTone();
    ASSERT_NE(module, nullptr);
    auto tone = createTone(*module);
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->params().size(), 1u);
    EXPECT_EQ(tone->params()[0].id, kLevel);
    EXPECT_EQ(tone->params()[0].name, "Level");
    EXPECT_EQ(tone->params()[0].defaultValue, 0.5);
    EXPECT_EQ(tone->paramText(kLevel, 0.25), "0.250");
    double value = 0.0;
    EXPECT_TRUE(tone->paramFromText(kLevel, "0.75", value));
    EXPECT_EQ(value, 0.75);

    tone->events().addParamValue(0, kLevel, 0.125);
    // A value event must also take effect without any audio being processed. 0.125 is exact in
    // binary, so plain equality holds.
    tone->flushParams();
    ASSERT_TRUE(tone->paramValue(kLevel, value));
    EXPECT_EQ(value, 0.125);
}

TEST(ClapLoader, SavesAndRestoresStateThroughShortReads) {
    auto module = loadTone();
    ASSERT_NE(module, nullptr);
    auto first = createTone(*module);
    auto second = createTone(*module);
    ASSERT_TRUE(first && second);
    first->events().addParamValue(0, kLevel, 0.875);
    // One frame is processed so that the queued value is in force before the state is saved. It
    // differs from the default 0.5, so a load that did nothing would show.
    first->process(1);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(first->saveState(saved));
    ASSERT_TRUE(second->loadState(saved, 1));
    double value = 0.0;
    ASSERT_TRUE(second->paramValue(kLevel, value));
    EXPECT_EQ(value, 0.875);

    EXPECT_FALSE(second->loadState({}));
    // As long as a good state, so its length alone cannot be what gets it refused.
    EXPECT_FALSE(second->loadState(std::vector<std::uint8_t>(saved.size(), 0xFF)));
}

}  // namespace
}  // namespace quorvane::hosting::clap
