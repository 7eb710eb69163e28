// The settings file: what is written reads back exactly, and anything else is refused whole.
#include "standalone/settings.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace quorvane::standalone {
namespace {

// Exact equality is the point here: 0.05, 0.3 and 0.7 have no finite binary form, and 1e-30
// vanishes if written with a fixed number of decimals, so the text must carry enough digits to
// restore each float. The first value, 106 / 96 or about 1.104, lies above 1, so a reader that
// capped every value at 1 would fail.
TEST(Settings, WrittenValuesReadBackBitForBit) {
    const ParameterValues values{static_cast<float>(106.0 / 96.0), 0.0f, 1.0f, 0.05f, 1e-30f, 0.3f, 0.7f};
    ParameterValues read{};
    ASSERT_TRUE(parseSettings(formatSettings(values), read));
    EXPECT_EQ(read, values);
    // The header is 19 characters and its line end, 20 in all, so the values start on a line of
    // their own.
    EXPECT_EQ(formatSettings(values).substr(0, 20), "quorvane settings 1\n");
}

TEST(Settings, AnythingButTheExactFormatIsRefused) {
    const std::string good = formatSettings({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // Changes the first occurrence only, so the "\n" case below damages just the header's line
    // end. If `from` is not in the good text, find gives npos and replace throws, so an entry
    // cannot quietly test undamaged text.
    auto replaced = [&good](const std::string &from, const std::string &to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each entry departs from the good text in one way. The last puts a NUL inside the first word;
    // std::string keeps it, while code that treats the text as a C string would see it end there.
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
        ParameterValues values{};
        // 0.25 is a marker that differs from the 0.5 in the good lines: a parser that stored
        // values while still reading could leave 0.5 behind before it met the bad line.
        values.fill(0.25f);
        EXPECT_FALSE(parseSettings(text, values)) << text;
        EXPECT_EQ(values[0], 0.25f) << "a refused file changed the values";
    }
}

TEST(Settings, SavingReplacesTheFileWholeAndCreatesItsFolder) {
    // The process id keeps test processes running at the same time apart; the removal clears what
    // an earlier run with the same id may have left.
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-settings-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "quorvane" / "settings").string();
    std::string error;
    ParameterValues values{};
    // Nothing exists yet, not even the folder, and that is reported as Missing, distinct from the
    // Unusable results below.
    EXPECT_EQ(loadSettings(path, values, error), LoadResult::Missing);
    values.fill(0.75f);
    ASSERT_TRUE(saveSettings(path, values, error)) << error;
    // The second save meets an existing file. Its values differ from the first, so a save that
    // left the old content in place would show in the read.
    values.fill(0.125f);
    ASSERT_TRUE(saveSettings(path, values, error)) << error;
    ParameterValues read{};
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Loaded);
    EXPECT_EQ(read, values);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "quorvane"), {}), 1);

    // Content that is no settings file, and then a folder in the file's place, both count as
    // Unusable. The file has to go before a folder can take its name.
    std::ofstream(path) << std::string(100000, 'x');
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Unusable);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(loadSettings(path, read, error), LoadResult::Unusable);
    std::filesystem::remove_all(folder);
}

// Gives each test a fresh tree with two branches: "config/quorvane", where the settings path lies,
// and "kept", which stands for a place outside it that links lead to. The folder name is the same
// for all tests of a process, so SetUp wipes it as well as TearDown.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "kept");
        std::filesystem::create_directories(folder_ / "config" / "quorvane");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Reads the bytes as they are. A file that cannot be opened gives an empty string, the same as
    // an empty file.
    static std::string contents(const std::filesystem::path &path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // Must stay declared before path_, which is built from it: members are initialised in
    // declaration order.
    const std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("quorvane-settings-folder-" + std::to_string(getpid()));
    const std::string path_ = (folder_ / "config" / "quorvane" / "settings").string();
};

// As dotfile managers make them: the file kept elsewhere, linked into place, here through two
// links, the first relative.
TEST_F(SettingsFolder, ALinkIsReadAndWrittenThroughAndStays) {
    const std::filesystem::path kept = folder_ / "kept" / "settings";
    ParameterValues values{};
    values.fill(0.25f);
    std::ofstream(kept) << formatSettings(values);
    // A mode other than the 0644 a common umask gives, so a save that puts a new file in place has
    // to carry the mode over to pass the check below.
    std::filesystem::permissions(kept, std::filesystem::perms(0640));
    std::filesystem::create_symlink(kept, folder_ / "kept" / "current");
    // A relative link is resolved from the folder that holds it:
    // config/quorvane/../../kept/current is kept/current. Resolved from the working directory it
    // would lead elsewhere.
    std::filesystem::create_symlink("../../kept/current", path_);

    std::string error;
    ParameterValues read{};
    ASSERT_EQ(loadSettings(path_, read, error), LoadResult::Loaded) << error;
    EXPECT_EQ(read, values);
    values.fill(0.75f);
    ASSERT_TRUE(saveSettings(path_, values, error)) << error;
    // Renaming a new file onto the settings path itself would replace the link, so the save has to
    // work on the file at the end of the chain.
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "kept" / "current"));
    EXPECT_EQ(contents(kept), formatSettings(values));
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0640));
    // The two entries are the settings file and the "current" link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "kept"), {}), 2) << "a temporary is left";

    // A link to a file not made yet makes it.
    std::filesystem::remove(kept);
    ASSERT_TRUE(saveSettings(path_, values, error)) << error;
    EXPECT_EQ(contents(kept), formatSettings(values));
}

TEST_F(SettingsFolder, AnUnusableFileIsSetAsideUnderANameNothingHas) {
    std::ofstream(folder_ / "kept" / "settings") << "quorvane settings 2\n";
    std::filesystem::create_symlink(folder_ / "kept" / "settings", path_);
    // Takes the first name tried, so the file must go to "settings.ignored-2" and this older one
    // keep its content.
    std::ofstream(folder_ / "kept" / "settings.ignored") << "older";
    std::string error;
    const std::string aside = setAsideSettings(path_, error);
    // The file behind the link is what moves, and it stays in its own folder rather than moving
    // beside the link.
    EXPECT_EQ(aside, (folder_ / "kept" / "settings.ignored-2").string()) << error;
    EXPECT_EQ(contents(aside), "quorvane settings 2\n");
    EXPECT_EQ(contents(folder_ / "kept" / "settings.ignored"), "older");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "kept" / "settings"));

    // The link now points at nothing; it is removed so that the path is truly vacant. The result
    // is then an empty name with the reason in `error`.
    std::filesystem::remove(path_);
    EXPECT_EQ(setAsideSettings(path_, error), "") << "nothing there to set aside";
    EXPECT_FALSE(error.empty());
}

// What a link may wrongly lead to, each of the test's own making: never opened, renamed or
// replaced. The link is set aside in the settings folder, and the next save makes a plain file there.
TEST_F(SettingsFolder, ALinkToAnythingButARegularFileIsSetAsideItselfLeavingItsTargetAlone) {
    // `make` creates a node of one kind at the path and answers whether it could.
    struct Target {
        const char *name;
        std::function<bool(const std::string &)> make;
    };
    const Target targets[] = {
        {"fifo", [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"socket",
         [](const std::string &path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
             const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
             // Closing the socket leaves the node that bind created in the file system, which is
             // all the test needs.
             close(socket);
             return bound;
         }},
        // The null device's numbers; making one needs the right to, which a root test has.
        {"device", [](const std::string &path) { return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
        {"folder", [](const std::string &path) { return mkdir(path.c_str(), 0700) == 0; }},
        {"loop", [](const std::string &path) { return symlink(path.c_str(), path.c_str()) == 0; }},
    };
    for (const Target &target : targets) {
        SCOPED_TRACE(target.name);
        const std::string node = (folder_ / "kept" / target.name).string();
        if (!target.make(node)) {
            // Only the device may fail to be made; for any other kind this ends the test.
            ASSERT_STREQ(target.name, "device") << std::strerror(errno);
            continue;  // no right to make device nodes here
        }
        // lstat looks at the node itself; stat would follow the "loop" link, which points to
        // itself, and fail.
        struct stat made {};
        ASSERT_EQ(lstat(node.c_str(), &made), 0);
        std::filesystem::create_symlink(node, path_);

        std::string error;
        ParameterValues values{};
        values.fill(0.25f);
        EXPECT_EQ(loadSettings(path_, values, error), LoadResult::Unusable);
        // A save without reading first, as after --reset, writes nothing either.
        EXPECT_FALSE(saveSettings(path_, values, error));
        // Unlike with a regular file, the link itself is renamed, so the new name lies beside the
        // settings path and not beside the target.
        EXPECT_EQ(setAsideSettings(path_, error), path_ + ".ignored") << error;
        // With an error code, a missing or plain ".ignored" gives an empty path and a failed
        // comparison instead of an exception.
        std::error_code unread;
        EXPECT_EQ(std::filesystem::read_symlink(path_ + ".ignored", unread), node);
        ASSERT_TRUE(saveSettings(path_, values, error)) << error;
        // symlink_status does not follow links, so a link to a regular file would not pass as one.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path_)));

        struct stat after {};
        ASSERT_EQ(lstat(node.c_str(), &after), 0);
        // The mode holds the node's type as well as its permissions; the inode shows it was not
        // replaced by another, and st_rdev holds a device's numbers.
        EXPECT_EQ(after.st_mode, made.st_mode);
        EXPECT_EQ(after.st_ino, made.st_ino);
        EXPECT_EQ(after.st_rdev, made.st_rdev);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "kept"), {}), 1) << "made beside it";
        // The next kind needs "kept" empty for the count above, and the ".ignored" name free, or
        // its link would be set aside under another name.
        std::filesystem::remove_all(folder_ / "kept");
        std::filesystem::create_directories(folder_ / "kept");
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + ".ignored");
    }
}

TEST(Settings, TheFolderFollowsXdgConfigHome) {
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because a later setenv may invalidate the pointer getenv gave; after this, `saved`
    // only tells whether the variable was set.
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
        // An unset variable is unset again, not left as an empty one.
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace quorvane::standalone
