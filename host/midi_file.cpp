#include "host/midi_file.h"

#include <glib.h>
#include <smf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quorvane::host {
namespace {

// libsmf reports through GLib's log, and it reads a truncated or damaged file as far as it can
// with only a logged complaint. The complaints are caught here, both to keep them off the
// terminal and to refuse the file with the reader's own reason.
class SmfComplaints {
public:
    SmfComplaints() {
        handler_ = g_log_set_handler("libsmf", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL),
                                     &SmfComplaints::record, this);
    }
    ~SmfComplaints() { g_log_remove_handler("libsmf", handler_); }
    SmfComplaints(const SmfComplaints &) = delete;
    SmfComplaints &operator=(const SmfComplaints &) = delete;

    // The first error-level complaint, empty when there was none. Warnings (an unknown chunk
    // skipped, say) describe files that are still whole.
    const std::string &firstError() const { return firstError_; }

private:
    static void record(const gchar *, GLogLevelFlags level, const gchar *message, gpointer self) {
        auto *complaints = static_cast<SmfComplaints *>(self);
        const bool isError = (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0;
        if (isError && complaints->firstError_.empty() && message != nullptr) complaints->firstError_ = tidy(message);
    }

    static std::string tidy(std::string message) {
        for (const char *prefix : {"SMF error: ", "SMF warning: "}) {
            if (message.rfind(prefix, 0) == 0) message.erase(0, std::char_traits<char>::length(prefix));
        }
        std::replace(message.begin(), message.end(), '\n', ' ');
        while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
        // The two ways libsmf words a file that was cut short.
        if (message == "no more chunks left") return "truncated: the file ends before all of its tracks";
        if (message == "malformed chunk; truncated file?") return "truncated: a chunk runs past the end of the file";
        return message;
    }

    guint handler_ = 0;
    std::string firstError_;
};

struct SmfDeleter {
    void operator()(smf_t *smf) const { smf_delete(smf); }
};

bool isChannelMessage(const smf_event_t &event) {
    return event.midi_buffer_length >= 1 && event.midi_buffer[0] >= 0x80 && event.midi_buffer[0] < 0xF0;
}

// libsmf ends the process with a failed assertion on some damaged files (a track that runs out
// before its end-of-track event, an event cut off right after its status byte). A first reading
// in a child process finds such a file without risking this one.
bool readerSurvives(const std::string &path) {
    std::fflush(nullptr);
    const pid_t child = fork();
    // Without a child the file is read here directly, as it would be without this check.
    if (child < 0) return true;
    if (child == 0) {
        const rlimit noCoreFile{0, 0};
        setrlimit(RLIMIT_CORE, &noCoreFile);
        std::freopen("/dev/null", "w", stderr);
        SmfComplaints silenced;
        // The child only has to come back; what it read is thrown away with it.
        [[maybe_unused]] smf_t *read = smf_load(path.c_str());
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return true;
    }
    return WIFEXITED(status);
}

}  // namespace

bool readMidiFile(const std::string &path, MidiSequence &sequence, std::string &error) {
    const std::string prefix = "cannot read MIDI file " + path + ": ";
    std::error_code status;
    if (!std::filesystem::exists(path, status)) {
        error = prefix + "no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(path, status)) {
        error = prefix + "not a regular file";
        return false;
    }

    if (!readerSurvives(path)) {
        error = prefix + "malformed or truncated: the MIDI file library cannot read it";
        return false;
    }
    SmfComplaints complaints;
    std::unique_ptr<smf_t, SmfDeleter> smf(smf_load(path.c_str()));
    if (smf == nullptr || !complaints.firstError().empty()) {
        error = prefix + (complaints.firstError().empty() ? "not a Standard MIDI File" : complaints.firstError());
        return false;
    }

    sequence = MidiSequence{};
    // libsmf merges the tracks in time order and times each event through the tempo map.
    while (smf_event_t *event = smf_get_next_event(smf.get())) {
        sequence.lengthSeconds = std::max(sequence.lengthSeconds, event->time_seconds);
        if (!isChannelMessage(*event)) continue;
        TimedMidiMessage message;
        message.seconds = event->time_seconds;
        message.size = static_cast<std::uint8_t>(std::min(event->midi_buffer_length, 3));
        std::copy_n(event->midi_buffer, message.size, message.bytes.begin());
        sequence.messages.push_back(message);
    }
    if (!complaints.firstError().empty()) {
        error = prefix + complaints.firstError();
        return false;
    }
    return true;
}

}  // namespace quorvane::host
