// The settings file: what is written reads back exactly, and anything else is refused whole.
#include "standalone/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace quorvane::standalone {
namespace {

TEST(Settings, WrittenValuesReadBackBitForBit) {
    // Picked to expose lost digits: 0.05, 0.3 and 0.7 have no exact binary form, 1e-30 would
    // become 0 with a fixed number of decimals, and the first value, about 1.104, lies above 1 and
    // must still be accepted.
    const SettingValues values{static_cast<float>(106.0 / 96.0), 0.0f, 1.0f, 0.05f, 1e-30f, 0.3f, 0.7f};
    SettingValues read{};
    ASSERT_TRUE(parseSettings(formatSettings(values), read));
    // Compares exactly, without a tolerance, so a format that rounds to too few digits fails here.
    EXPECT_EQ(read, values);
    // The header is 20 characters long with its line end; files already saved depend on it.
    EXPECT_EQ(formatSettings(values).substr(0, 20), "quorvane settings 1\n");
}

TEST(Settings, AnythingButTheExactFormatIsRefused) {
    // 0.5 is written as "0.5", which the replacements below look for.
    const std::string good = formatSettings({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // Changes the first match only. If `from` is not found, replace throws on the npos position,
    // so a renamed setting fails the test instead of passing the good text on unchanged.
    auto replaced = [&good](const std::string &from, const std::string &to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each text differs from a good file in one respect, so a refusal points to one rule. The
    // "\r\n" case alters just the header's line end, and the last one puts a zero byte inside the
    // first word, which a parser that stops at a terminator would misread.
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
        // No text here contains 0.25, so a parser that stored the first value before finding the
        // fault further on would be caught by the second check.
        values.fill(0.25f);
        EXPECT_FALSE(parseSettings(text, values)) << text;
        EXPECT_EQ(values[0], 0.25f) << "a refused file changed the values";
    }
}

TEST(Settings, SavingReplacesTheFileWholeAndCreatesItsFolder) {
    // The process id keeps test processes running side by side apart; the folder is cleared first,
    // as a killed run with the same id may have left one.
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-settings-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "quorvane" / "settings").string();
    std::string error;
    SettingValues values{};
    // Neither the file nor its folders exist yet, and that counts as missing, not as unusable.
    EXPECT_EQ(loadSettings(path, values, error), LoadResult::Missing);
    // The first save has to create both folders, the second has to replace an existing file; the
    // values differ, so the read below shows which one it got.
    values.fill(0.75f);
    ASSERT_TRUE(saveSettings(path, values, error)) << error;
    values.fill(0.125f);
    ASSERT_TRUE(saveSettings(path, values, error)) << error;
    SettingValues read{};
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Loaded);
    EXPECT_EQ(read, values);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "quorvane"), {}), 1);

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the load.
    std::ofstream(path) << std::string(100000, 'x');
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Unusable);
    std::filesystem::remove(path);
    // Something exists at the path but cannot be read as a file, which must not be taken for
    // missing settings.
    std::filesystem::create_directory(path);
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Unusable);
    std::filesystem::remove_all(folder);
}

// Gives each test an empty tree with two places: "kept", where the real file lies, and
// "config/quorvane", where the program looks for it.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "kept");
        std::filesystem::create_directories(folder_ / "config" / "quorvane");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static std::string contents(const std::filesystem::path &path) {
        std::ifstream file(path, std::ios::binary);
        // Reads every byte, line ends included; a file that cannot be opened gives an empty
        // string.
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // Has to stay declared before path_, which is built from it, as members are initialised in the
    // order of their declaration.
    const std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("quorvane-settings-folder-" + std::to_string(getpid()));
    const std::string path_ = (folder_ / "config" / "quorvane" / "settings").string();
};

// As dotfile managers make them: the file kept elsewhere, linked into place, here through two
// links, the first relative.
TEST_F(SettingsFolder, ALinkIsReadAndWrittenThroughAndStays) {
    const std::filesystem::path kept = folder_ / "kept" / "settings";
    SettingValues values{};
    values.fill(0.25f);
    std::ofstream(kept) << formatSettings(values);
    // A mode unlike the usual 0644, so that a save which puts a new file in place without carrying
    // the permissions over shows up below.
    std::filesystem::permissions(kept, std::filesystem::perms(0640));
    std::filesystem::create_symlink(kept, folder_ / "kept" / "current");
    // A relative link is resolved from the folder it lies in: from config/quorvane two levels up
    // to folder_, then into kept. Resolving it from the working directory would miss the file.
    std::filesystem::create_symlink("../../kept/current", path_);

    std::string error;
    SettingValues read{};
    ASSERT_EQ(loadSettings(path_, read, error), LoadResult::Loaded) << error;
    EXPECT_EQ(read, values);
    values.fill(0.75f);
    ASSERT_TRUE(saveSettings(path_, values, error)) << error;
    // A save that renamed its new file onto the path itself would have put a plain file where the
    // link was.
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "kept" / "current"));
    EXPECT_EQ(contents(kept), formatSettings(values));
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0640));
    // The two entries are the file and the link "current".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "kept"), {}), 2) << "a temporary is left";

    // A link to a file not made yet makes it.
    std::filesystem::remove(kept);
    // Both links are still there but lead to nothing, so the save has to follow them by name,
    // without relying on the target to exist.
    ASSERT_TRUE(saveSettings(path_, values, error)) << error;
    EXPECT_EQ(contents(kept), formatSettings(values));
}

TEST_F(SettingsFolder, AnUnusableFileIsSetAsideUnderANameNothingHas) {
    std::ofstream(folder_ / "kept" / "settings") << "quorvane settings 2\n";
    std::filesystem::create_symlink(folder_ / "kept" / "settings", path_);
    // Takes the first name that would be tried, so the file set aside has to go to
    // "settings.ignored-2" and leave this older one as it is.
    std::ofstream(folder_ / "kept" / "settings.ignored") << "older";
    std::string error;
    const std::string aside = setAsideSettings(path_, error);
    // The new name lies beside the file the link leads to, not beside the link.
    EXPECT_EQ(aside, (folder_ / "kept" / "settings.ignored-2").string()) << error;
    EXPECT_EQ(contents(aside), "quorvane settings 2\n");
    EXPECT_EQ(contents(folder_ / "kept" / "settings.ignored"), "older");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "kept" / "settings"));

    std::filesystem::remove(path_);
    // An empty name stands for failure, and the reason has to be in `error`.
    EXPECT_EQ(setAsideSettings(path_, error), "") << "nothing there to set aside";
    EXPECT_FALSE(error.empty());
}

TEST(Settings, TheFolderFollowsXdgConfigHome) {
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer getenv gave; after this `saved`
    // serves only to tell whether the variable was set.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/somewhere", 1);
    EXPECT_EQ(settingsPath(), "/tmp/somewhere/quorvane/settings");
    // A relative value is to be ignored, by the base folder specification.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(settingsPath(), "/home/player/.config/quorvane/settings");
    // Being unset and being empty are different states, so each is restored in its own way for the
    // tests that follow in this process.
    if (saved != nullptr) {
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace quorvane::standalone
