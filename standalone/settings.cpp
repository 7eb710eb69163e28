#include "standalone/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quorvane::standalone {
namespace {

// A settings file is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kLargestSettingsFile = 4096;

// HOME counts only when it is absolute; otherwise the user's entry in the password database is
// asked, under the same condition. The result is empty when neither gives an absolute folder, and
// settingsPath() then gives up too.
std::string homeFolder() {
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd *user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' ? user->pw_dir : "";
}

// write() may take fewer bytes than it was offered, so each turn goes on from `done`. A call
// interrupted by a signal is repeated; a return of 0 counts as failure, or the loop could turn
// forever.
bool writeAll(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The file a path names once the symbolic links of its last part are followed; a link that leads
// nowhere names the file to be made. Links in the folders above are the system's to follow.
std::filesystem::path throughLinks(const std::string &path) {
    std::filesystem::path file(path);
    // As many as the system itself follows before it gives up (ELOOP).
    for (int hop = 0; hop < 40; ++hop) {
        // symlink_status looks at the link itself, not at what it leads to. A name that does not
        // exist is no link either, so a dangling link ends the loop with its target's name.
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) break;
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) break;
        // A relative target counts from the folder that holds the link, not from the working
        // directory: /c/settings linked to ../dot/q becomes /c/../dot/q.
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
}

// A symbolic link whose target is something other than a regular file (a device, a FIFO, a
// socket, a folder) or cannot be reached (a loop): what it names is never ours to read, rename or
// replace. A link to nothing is not one of these; saving makes its file.
bool isUnusableLink(const std::string &path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
    if (stat(path.c_str(), &status) != 0) return errno != ENOENT;
    return !S_ISREG(status.st_mode);
}

// Renames without ever replacing what is at `to`. Some file systems refuse the flag; a hard link
// and an unlink do the same there.
bool renameWithoutReplacing(const std::string &from, const std::string &to) {
    // Fails with EEXIST when `to` is taken; setAsideSettings() relies on that errno to try its
    // next name.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // link() refuses an existing `to` with EEXIST as well, so the caller sees the same answer on
    // either way. The old name goes only after the new one exists, so the contents are at no
    // moment without a name.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace

std::string settingsPath() {
    // XDG's base directory rules: a relative XDG_CONFIG_HOME is to be ignored.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const std::string home = homeFolder();
        if (home.empty()) return {};
        base = home + "/.config";
    }
    return base + "/quorvane/settings";
}

std::string formatSettings(const ParameterValues &values) {
    std::string text(kSettingsHeader);
    text += '\n';
    for (const ParameterInfo &parameter : kParameters) {
        char number[32];
        const auto result = std::to_chars(number, number + sizeof number, values[parameter.index]);
        text += parameter.name;
        text += ' ';
        text.append(number, result.ptr);
        text += '\n';
    }
    return text;
}

bool parseSettings(std::string_view text, ParameterValues &values) {
    auto nextLine = [&text](std::string_view &line) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kSettingsHeader) return false;
    ParameterValues read{};
    for (const ParameterInfo &parameter : kParameters) {
        if (!nextLine(line) || line.size() <= parameter.name.size() + 1 || !line.starts_with(parameter.name) ||
            line[parameter.name.size()] != ' ') {
            return false;
        }
        const std::string_view number = line.substr(parameter.name.size() + 1);
        float value = 0.0f;
        const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), value);
        // from_chars reads "nan" and "inf" too; the range test turns both away.
        if (status != std::errc() || end != number.data() + number.size() ||
            !(value >= 0.0f && value <= parameter.upperLimit)) {
            return false;
        }
        read[parameter.index] = value;
    }
    if (!text.empty()) return false;
    values = read;
    return true;
}

LoadResult loadSettings(const std::string &path, ParameterValues &values, std::string &why) {
    // Nothing but a regular file is opened: opening a device or a FIFO may itself act on it.
    struct stat before {};
    if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        why = "not a regular file";
        return LoadResult::Unusable;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return LoadResult::Missing;
        why = std::strerror(errno);
        return LoadResult::Unusable;
    }
    struct stat status {};
    std::string text;
    bool readable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (readable) {
        char buffer[kLargestSettingsFile + 1];
        ssize_t got = 0;
        while (text.size() <= kLargestSettingsFile && (got = read(fd, buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                readable = false;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    if (!readable) {
        why = "not a readable file";
        return LoadResult::Unusable;
    }
    if (text.size() > kLargestSettingsFile || !parseSettings(text, values)) {
        why = "not a settings file of this version";
        return LoadResult::Unusable;
    }
    return LoadResult::Loaded;
}

bool saveSettings(const std::string &linkOrFile, const ParameterValues &values, std::string &error) {
    if (isUnusableLink(linkOrFile)) {
        error = "cannot write " + linkOrFile + ": a symbolic link to something that is not a regular file";
        return false;
    }
    // Only the settings folder is made: a link's target is written where it is, or not at all.
    std::error_code status;
    const std::filesystem::path folder = std::filesystem::path(linkOrFile).parent_path();
    std::filesystem::create_directories(folder, status);
    if (status) {
        error = "cannot create " + folder.string() + ": " + status.message();
        return false;
    }
    const std::filesystem::path file = throughLinks(linkOrFile);
    const std::string path = file.string();
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat previous {};
    if (stat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) fchmod(fd, previous.st_mode & 07777);
    const bool written = writeAll(fd, formatSettings(values)) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string setAsideSettings(const std::string &linkOrFile, std::string &error) {
    // A link to a regular file sets that file aside beside itself, so the link stays and the next
    // save makes its file anew; any other link is set aside itself, leaving what it names alone.
    const std::string path = isUnusableLink(linkOrFile) ? linkOrFile : throughLinks(linkOrFile).string();
    for (int number = 1; number <= 100; ++number) {
        const std::string aside = path + ".ignored" + (number == 1 ? "" : "-" + std::to_string(number));
        if (renameWithoutReplacing(path, aside)) return aside;
        if (errno != EEXIST) break;
    }
    error = std::strerror(errno);
    return {};
}

}  // namespace quorvane::standalone
