/*
 * Points the process's stderr at an anonymous in-memory file while lilv works, then either replays
 * what was caught or folds it into a phrase for an error message. The constructor swaps the
 * descriptor and keeps a duplicate of the old one; end() swaps it back, reads the file and closes
 * both. The two descriptors are both valid or both -1, and -1 makes a further end(), such as the
 * destructor's, do nothing.
 */
#include "hosting/lv2/lilv_messages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace quorvane::hosting::lv2 {
namespace {

// Enough for every complaint about one bundle; a flood past it is cut.
constexpr std::size_t kLongestCaught = 16 * 1024;
constexpr std::size_t kLongestPhrase = 1000;

bool writeAll(int descriptor, const std::string &text) {
    // write may take only part of the text, so the rest is offered again from here.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// "lilv_world_load_file(): error: Error loading ..." -> "Error loading ...".
std::string withoutPrefixes(std::string line) {
    const std::size_t call = line.find("(): ");
    // Cuts only when the first space is the one inside "(): ", so a message that merely mentions a
    // call further on stays whole.
    if (call != std::string::npos && line.find(' ') > call) line.erase(0, call + 4);
    for (const char *level : {"error: ", "warning: ", "note: "}) {
        if (line.starts_with(level)) line.erase(0, std::string(level).size());
    }
    return line;
}

}  // namespace

std::string foldedLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = withoutPrefixes(text.substr(start, end - start));
        start = end + 1;
        for (char &c : line) {
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        }
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        bool seen = false;
        for (const std::string &earlier : lines) seen = seen || earlier == line;
        if (!seen) lines.push_back(line);
    }
    std::string phrase;
    for (const std::string &line : lines) phrase += (phrase.empty() ? "" : "; ") + line;
    if (phrase.size() > kLongestPhrase) phrase = phrase.substr(0, kLongestPhrase) + "...";
    return phrase;
}

LilvMessages::LilvMessages() {
    // Text buffered before the swap belongs to the real stderr.
    std::fflush(stderr);
    caught_ = memfd_create("lilv-messages", MFD_CLOEXEC);
    if (caught_ < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || dup2(caught_, STDERR_FILENO) < 0) {
        if (saved_ >= 0) close(saved_);
        close(caught_);
        saved_ = caught_ = -1;
    }
}

LilvMessages::~LilvMessages() {
    end(false);
}

std::string LilvMessages::end(bool failed) {
    if (caught_ < 0) return {};
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // Writes through stderr moved the offset this descriptor shares, so without rewinding the read
    // would find nothing.
    if (lseek(caught_, 0, SEEK_SET) == 0) {
        while (text.size() < kLongestCaught && (got = read(caught_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    }
    close(caught_);
    saved_ = caught_ = -1;
    if (!failed) {
        writeAll(STDERR_FILENO, text);
        return {};
    }
    const std::string phrase = foldedLines(text);
    return phrase.empty() ? phrase : " (lilv: " + phrase + ")";
}

}  // namespace quorvane::hosting::lv2
