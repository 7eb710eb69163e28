// The settings file: what is written reads back exactly, and anything else is refused whole.
#include "standalone/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace quorvane::standalone {
namespace {

TEST(Settings, WrittenValuesReadBackBitForBit) {
    const SettingValues values{static_cast<float>(106.0 / 96.0), 0.0f, 1.0f, 0.05f, 1e-30f, 0.3f, 0.7f};
    SettingValues read{};
    ASSERT_TRUE(parseSettings(formatSettings(values), read));
    EXPECT_EQ(read, values);
    EXPECT_EQ(formatSettings(values).substr(0, 20), "quorvane settings 1\n");
}

TEST(Settings, AnythingButTheExactFormatIsRefused) {
    const std::string good = formatSettings({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    auto replaced = [&good](const std::string &from, const std::string &to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string refused[] = {
        "",
        "quorvane settings 1\n",
        replaced("settings 1", "settings 2"),
        replaced("quorvane", "other"),
        good.substr(0, good.size() - 1),                           // no final line end
        good + "FrqTarg 0.5\n",                                    // an extra line
        replaced("FrqOSht 0.5\nFrqRate", "FrqRate 0.5\nFrqOSht"),  // out of order
        replaced("AmpDcy 0.5", "AmpDcy nan"),
        replaced("AmpDcy 0.5", "AmpDcy inf"),
        replaced("AmpDcy 0.5", "AmpDcy -0.1"),
        replaced("AmpDcy 0.5", "AmpDcy 1.5"),
        replaced("FrqTarg 0.5", "FrqTarg 1.2"),  // above the highest note's target
        replaced("AmpDcy 0.5", "AmpDcy 0.5x"),
        replaced("AmpDcy 0.5", "AmpDcy  0.5"),
        replaced("AmpDcy 0.5", "AmpDcy"),
        replaced("\n", "\r\n"),
        std::string(good).insert(5, 1, '\0'),
    };
    for (const std::string &text : refused) {
        SettingValues values{};
        values.fill(0.25f);
        EXPECT_FALSE(parseSettings(text, values)) << text;
        EXPECT_EQ(values[0], 0.25f) << "a refused file changed the values";
    }
}

TEST(Settings, SavingReplacesTheFileWholeAndCreatesItsFolder) {
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-settings-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "quorvane" / "settings").string();
    std::string error;
    SettingValues values{};
    EXPECT_EQ(loadSettings(path, values, error), LoadResult::Missing);
    values.fill(0.75f);
    ASSERT_TRUE(saveSettings(path, values, error)) << error;
    values.fill(0.125f);
    ASSERT_TRUE(saveSettings(path, values, error)) << error;
    SettingValues read{};
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Loaded);
    EXPECT_EQ(read, values);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "quorvane"), {}), 1);

    std::ofstream(path) << std::string(100000, 'x');
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Unusable);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Unusable);
    std::filesystem::remove_all(folder);
}

TEST(Settings, TheFolderFollowsXdgConfigHome) {
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/somewhere", 1);
    EXPECT_EQ(settingsPath(), "/tmp/somewhere/quorvane/settings");
    // A relative value is to be ignored, by the base folder specification.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(settingsPath(), "/home/player/.config/quorvane/settings");
    if (saved != nullptr) {
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace quorvane::standalone
