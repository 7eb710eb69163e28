// The factory presets as hosts find them in the built modules: our CLAP host through the preset-
// discovery factory and preset-load, our VST 3 host through the program list and its program-
// change parameter, and lilv through the bundle's preset files. Each lists every preset by its
// name and loads it as the five knobs' values, the targets left where they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/parameter_table.h"
#include "core/presets.h"
#include "hosting/hosted_instrument.h"
#include "hosting/vst2/vst2_module.h"

namespace quorvane::host {
namespace {

using hosting::vst2::moduleNextToExecutable;

std::string besideTheTests(const std::string &name) {
    return (std::filesystem::path(moduleNextToExecutable("Quorvane")).parent_path() / name).string();
}

std::vector<std::string> builtFormats() {
    std::vector<std::string> paths{besideTheTests("Quorvane.clap"), besideTheTests("Quorvane.vst3")};
#if !defined(_WIN32)
    paths.push_back(besideTheTests("Quorvane.lv2"));
#endif
    return paths;
}

class FactoryPresetsInHosts : public ::testing::TestWithParam<std::string> {};

TEST_P(FactoryPresetsInHosts, AreListedByNameAndLoadTheirKnobsLeavingTheTargets) {
    std::string error;
    auto instrument = openInstrument(GetParam(), "", {}, error);
    ASSERT_NE(instrument, nullptr) << error;

    std::vector<std::string> listed = instrument->presetNames();
    std::vector<std::string> expected;
    for (const Preset &preset : factoryPresets()) expected.emplace_back(preset.name);
    // LV2 hosts sort by label; the others keep the table's order.
    if (GetParam().ends_with(".lv2")) std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // The targets moved away from their start, as a player leaves them (on each format's own scale).
    instrument->setParameter(kFrqTarg, 0.25f);
    instrument->setParameter(kAmpTarg, 0.75f);
    for (const Preset &preset : factoryPresets()) {
        ASSERT_TRUE(instrument->loadPreset(std::string(preset.name))) << preset.name;
        instrument->process({}, 16);
        for (std::size_t i = 0; i < kPresetKnobs.size(); ++i) {
            EXPECT_EQ(instrument->parameter(kPresetKnobs[i]), preset.knobs[i])
                << preset.name << ": " << kParameters[kPresetKnobs[i]].fullName;
        }
        EXPECT_FLOAT_EQ(instrument->parameter(kFrqTarg), 0.25f) << preset.name;
        EXPECT_LT(instrument->parameter(kAmpTarg), 0.75f + 1e-6f) << "only the decay moves it: " << preset.name;
    }
    EXPECT_FALSE(instrument->loadPreset("No such preset"));
}

INSTANTIATE_TEST_SUITE_P(BuiltModules, FactoryPresetsInHosts, ::testing::ValuesIn(builtFormats()),
                         [](const auto &info) {
                             return std::filesystem::path(info.param).extension().string().substr(1);
                         });

TEST(FactoryPresetsInHosts, AVst2ModuleListsNone) {
    std::string error;
    auto instrument = openInstrument(moduleNextToExecutable("Quorvane"), "", {}, error);
    ASSERT_NE(instrument, nullptr) << error;
    EXPECT_TRUE(instrument->presetNames().empty());
    EXPECT_FALSE(instrument->loadPreset("Initial"));
}

}  // namespace
}  // namespace quorvane::host
