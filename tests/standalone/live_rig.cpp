/*
 * Starts programs as child processes, gives them a private X display and JACK server, and plays
 * the user and the sound hardware towards them. A child's output goes to a file that can be read
 * while it runs; the JACK server is itself such a child, probed with a short client run to its
 * end. Once a server is ready, the probe client connects ports, passes MIDI to the realtime
 * callback through a queue and records audio that the test thread reads back. Window input is
 * faked through XTest on a separate X connection. The closing functions measure pitch and level of
 * a recording.
 */
#include "tests/standalone/live_rig.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <jack/midiport.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quorvane::standalone::testing {
namespace {

using namespace std::chrono_literals;

::Display *x(void *display) {
    return static_cast<::Display *>(display);
}

// Given to libjack as its error and info handler, so its messages don't mix with the test output.
void quietJack(const char *) {}

}  // namespace

// Starts arguments[0] with the current environment changed by the given entries. It must be a
// path, as execve does not search PATH. Standard output and error both go to outputPath, and a
// program that can't be started shows as exit code 127.
ChildProcess::ChildProcess(const std::vector<std::string> &arguments,
                           const std::map<std::string, std::string> &environment, const std::string &outputPath)
    : outputPath_(outputPath) {
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<char *> argv;
    // The pointers borrow from the caller's strings, which live until the constructor returns,
    // well past the fork. execve wants non-const pointers but does not write through them.
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::map<std::string, std::string> merged;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Only the first equals sign splits, so "A=b=c" gives the name A and the value "b=c".
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto &[name, value] : environment) {
        // An empty value removes the variable from the child's environment instead of setting it
        // to nothing.
        if (value.empty()) {
            merged.erase(name);
        } else {
            merged[name] = value;
        }
    }
    std::vector<std::string> texts;
    for (const auto &[name, value] : merged) texts.push_back(name + "=" + value);
    std::vector<char *> envp;
    // Pointers are taken only after texts is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (std::string &text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at the exec, while the copies dup2 makes on 1 and 2 stay
    // open. Those share one file offset, so neither stream overwrites the other.
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stdio buffers the child inherited, which would
        // otherwise run and be flushed twice.
        _exit(127);
    }
    close(out);
}

// A child still running is killed outright, and the wait then reaps it so that no zombie stays
// behind.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && running()) {
        signal(SIGKILL);
        wait(5s);
    }
}

// Asks without blocking and reaps the child when it has ended. The result is kept in status_,
// because waitpid reports an ended child only once.
bool ChildProcess::running() {
    if (status_.has_value()) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Exit codes stay 0 to 255 and a fatal signal becomes its negative number: a child ended
        // by SIGKILL gives -9.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return false;
    }
    return true;
}

void ChildProcess::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

// Returns nullopt when time runs out and leaves the child running. The state is checked before the
// deadline, so even a zero timeout notices a child that has already ended.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

// Reads the file afresh on each call, so during a run it gives what the child has written so far.
std::string ChildProcess::output() const {
    std::ifstream file(outputPath_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Finished runToEnd(const std::vector<std::string> &arguments, const std::map<std::string, std::string> &environment,
                  std::chrono::milliseconds timeout) {
    // The process id keeps test programs running side by side apart. Calls within one process
    // share the path and so must not overlap.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quorvane-run-" + std::to_string(getpid()) + ".txt")).string();
    Finished finished;
    {
        ChildProcess child(arguments, environment, path);
        // -1000 marks a timeout; it lies outside both the exit codes and the negated signal
        // numbers.
        finished.exitCode = child.wait(timeout).value_or(-1000);
        finished.output = child.output();
    }
    // The inner scope has ended by now, so a child that timed out was killed before its output
    // file goes.
    std::filesystem::remove(path);
    return finished;
}

// Starts Xvfb and learns its display number through a pipe. When no number arrives, name_ is not
// set here.
VirtualDisplay::VirtualDisplay() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    // The write end has no close-on-exec flag, so its number is still valid in Xvfb after the
    // exec.
    const std::string fd = std::to_string(pipeFds[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, an Xvfb that dies hangs up the pipe and the read below
    // ends at once instead of at the deadline.
    close(pipeFds[1]);
    pid_ = pid;
    // Xvfb picks a free display and writes its number once it accepts connections.
    std::string number;
    pollfd watched{pipeFds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Each poll lasts at most 200 ms, so the deadline is looked at again even when nothing
    // arrives.
    while (std::chrono::steady_clock::now() < deadline && poll(&watched, 1, 200) >= 0) {
        if ((watched.revents & (POLLIN | POLLHUP)) == 0) continue;
        char c = 0;
        // The number is read byte by byte up to its newline; end of file stops it too.
        if (read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(pipeFds[0]);
    // The digits 99 become the display name ":99".
    if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until Xvfb has ended, which also reaps it.
    waitpid(pid_, &status, 0);
}

JackServer::JackServer(int sampleRate, int blockSize, const std::string &tag) {
    // libjack keeps every server in a registry of eight slots and reclaims the slot of a server
    // that died without signing off only when a server of the same name starts. Names from a
    // small pool, tried in turn, keep a killed test run from using slots up for good.
    for (int slot = 0; slot < 8 && !ready_; ++slot) {
        name_ = "quorvane-test-" + tag + "-" + std::to_string(slot);
        log_ = (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
        // File timestamps can lag slightly behind the clock, so a second of slack keeps this
        // server's own socket from looking older than its start.
        const auto started = std::filesystem::file_time_type::clock::now() - 1s;
        // The assignment destroys the previous slot's ChildProcess, which kills a server still
        // running there. The first -r turns realtime scheduling off; the one after "dummy" is that
        // driver's sample rate.
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/jackd", "-n", name_, "-r", "-d", "dummy", "-r",
                                     std::to_string(sampleRate), "-p", std::to_string(blockSize)},
            std::map<std::string, std::string>{}, log_);
        // Clients may only come once the server is up: its socket exists (made by this server, not
        // left by one of the same name that died), then a client answers.
        const std::string socket = "/dev/shm/jack_" + name_ + "_" + std::to_string(getuid()) + "_0";
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // A server that exits ends the wait early, so a taken name costs little time.
        while (std::chrono::steady_clock::now() < deadline && server_->running()) {
            std::error_code missing;
            // For a missing file last_write_time returns the smallest time and sets the error, so
            // the test fails and the loop tries again.
            if (std::filesystem::last_write_time(socket, missing) >= started && !missing) {
                const Finished lsp = runToEnd({"/usr/bin/jack_lsp"}, {{"JACK_DEFAULT_SERVER", name_}}, 5s);
                if (lsp.exitCode == 0) {
                    ready_ = true;
                    break;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        // A name another run holds: the server gave up at once; the next name is tried.
        if (!ready_ && slot < 7) std::filesystem::remove(log_);
    }
}

// SIGTERM lets the server sign off from libjack's registry; SIGKILL follows only if it hasn't
// ended within five seconds.
void JackServer::stop() {
    server_->signal(SIGTERM);
    if (!server_->wait(5s)) server_->signal(SIGKILL);
}

// A stopped process still counts as running(), since waitpid is not asked to report stops. SIGTERM
// stays pending until thaw(), so stop() on a frozen server waits its five seconds and then kills.
void JackServer::freeze() const {
    server_->signal(SIGSTOP);
}

void JackServer::thaw() const {
    server_->signal(SIGCONT);
}

JackServer::~JackServer() {
    stop();
    std::filesystem::remove(log_);
    // A client that was still connected when its server ended leaves its semaphore behind.
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        // Runs after stop(), so no live server of this name is still using the entries.
        if (entry.path().filename().string().find(name_) != std::string::npos) std::filesystem::remove(entry, ignored);
    }
}

// Opens a client on the named server and never starts one itself. On failure client_ is null,
// which the destructor accepts but the other methods do not.
JackProbe::JackProbe(const std::string &serverName, double seconds) {
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
    jack_status_t status{};
    client_ = jack_client_open("QuorvaneProbe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                               &status, serverName.c_str());
    if (client_ == nullptr) return;
    rate_ = jack_get_sample_rate(client_);
    for (int i = 0; i < 2; ++i) {
        // Sized before activation so that the realtime callback never allocates: 2 seconds at
        // 48000 Hz are 96000 samples per channel.
        recording_[i].assign(static_cast<std::size_t>(seconds * rate_), 0.0f);
        inputs_[i] =
            jack_port_register(client_, i == 0 ? "in_left" : "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    midiOut_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &JackProbe::process, this);
    if (jack_activate(client_) != 0) {
        jack_client_close(client_);
        // Already closed, so null keeps the destructor from closing it again.
        client_ = nullptr;
    }
}

JackProbe::~JackProbe() {
    if (client_ == nullptr) return;
    // Stops the process callback before the client and the buffers it uses go away.
    jack_deactivate(client_);
    jack_client_close(client_);
}

// A name without a colon means one of the probe's own ports: "midi_out" becomes
// "QuorvaneProbe:midi_out". The client name is asked of JACK, which may have altered it if it was
// taken.
bool JackProbe::connect(const std::string &from, const std::string &to) const {
    std::string source = from;
    std::string destination = to;
    if (source.find(':') == std::string::npos) source = std::string(jack_get_client_name(client_)) + ":" + source;
    if (destination.find(':') == std::string::npos) {
        destination = std::string(jack_get_client_name(client_)) + ":" + destination;
    }
    // A client's ports exist a moment before it is activated, and only then can they connect.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (true) {
        const int result = jack_connect(client_, source.c_str(), destination.c_str());
        // EEXIST means the ports are already connected, which is what the caller wants.
        if (result == 0 || result == EEXIST) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

bool JackProbe::waitForPort(const std::string &name, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (jack_port_by_name(client_, name.c_str()) != nullptr) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Waits until the port's connections equal expected, which must be sorted, and returns the last
// list seen either way, so a failed comparison shows what was there. A missing port counts as
// having no connections.
std::vector<std::string> JackProbe::connections(const std::string &port, const std::vector<std::string> &expected,
                                                std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::vector<std::string> names;
        if (jack_port_t *found = jack_port_by_name(client_, port.c_str())) {
            if (const char **list = jack_port_get_all_connections(client_, found)) {
                // The names are copied because jack_free releases the list that holds them.
                for (const char **name = list; *name != nullptr; ++name) names.emplace_back(*name);
                jack_free(list);
            }
        }
        std::sort(names.begin(), names.end());
        if (names == expected || std::chrono::steady_clock::now() > deadline) return names;
        std::this_thread::sleep_for(20ms);
    }
}

bool JackProbe::waitForPortGone(const std::string &name, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (jack_port_by_name(client_, name.c_str()) != nullptr) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Queues one message of up to three bytes for the callback; longer ones are cut. The counter only
// grows and is reduced modulo kQueue for the slot, so at most kQueue messages may be waiting, and
// only one thread may send.
void JackProbe::send(std::vector<unsigned char> message) {
    const std::uint32_t slot = queued_.load(std::memory_order_relaxed);
    Message &entry = queue_[slot % kQueue];
    entry.size = std::min<std::size_t>(message.size(), 3);
    std::memcpy(entry.bytes, message.data(), entry.size);
    // The release store comes after the bytes are in place; the callback's acquire load then sees
    // the complete message.
    queued_.store(slot + 1, std::memory_order_release);
}

// Runs on JACK's realtime thread once per cycle, so it neither locks nor allocates. It sends what
// is queued, then appends the inputs to the recording.
int JackProbe::process(jack_nframes_t frames, void *self) {
    auto &probe = *static_cast<JackProbe *>(self);
    void *midi = jack_port_get_buffer(probe.midiOut_, frames);
    // JACK requires a MIDI output buffer to be cleared every cycle before events are written to
    // it.
    jack_midi_clear_buffer(midi);
    const std::uint32_t queued = probe.queued_.load(std::memory_order_acquire);
    for (std::uint32_t i = probe.sent_.load(std::memory_order_relaxed); i != queued; ++i) {
        const Message &entry = probe.queue_[i % kQueue];
        // Queued messages all go out at frame 0 of the cycle, in the order they were sent.
        jack_midi_event_write(midi, 0, entry.bytes, entry.size);
    }
    probe.sent_.store(queued, std::memory_order_relaxed);

    const std::uint64_t at = probe.written_.load(std::memory_order_relaxed);
    // Limits the copy to the space left: at 95900 of 96000 samples, a 256-frame cycle stores 100.
    // A full recording stays as it is.
    const std::uint64_t room = probe.recording_[0].size() - std::min<std::uint64_t>(at, probe.recording_[0].size());
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(frames, room));
    for (int i = 0; i < 2; ++i) {
        const auto *input = static_cast<const float *>(jack_port_get_buffer(probe.inputs_[i], frames));
        std::copy_n(input, count, probe.recording_[i].begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Published after both channels are copied, so a reader that sees the new count with acquire
    // finds the samples there.
    probe.written_.store(at + count, std::memory_order_release);
    return 0;
}

// Waits for that many frames beyond those recorded at the call. There is no overall limit, only
// one on the time without progress.
bool JackProbe::waitFrames(std::uint64_t frames) const {
    const std::uint64_t target = recorded() + frames;
    // The dummy backend keeps real time; a recording that makes no progress for seconds is stuck.
    auto lastProgress = std::chrono::steady_clock::now();
    std::uint64_t last = recorded();
    while (recorded() < target) {
        std::this_thread::sleep_for(10ms);
        if (recorded() != last) {
            last = recorded();
            lastProgress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastProgress > 5s) {
            return false;
        }
    }
    return true;
}

std::vector<float> JackProbe::channel(int index, std::uint64_t from, std::uint64_t to) const {
    const auto &samples = recording_[index];
    // The end is clamped to what is recorded and the start to that end. With 3000 frames recorded,
    // 4000 to 5000 gives an empty vector.
    to = std::min<std::uint64_t>(to, recorded());
    from = std::min(from, to);
    return {samples.begin() + static_cast<std::ptrdiff_t>(from), samples.begin() + static_cast<std::ptrdiff_t>(to)};
}

DisplayInput::DisplayInput(const std::string &displayName) : display_(XOpenDisplay(displayName.c_str())) {}

DisplayInput::~DisplayInput() {
    if (display_ != nullptr) XCloseDisplay(x(display_));
}

// Searches the root window's direct children, where top-level windows are found when no window
// manager puts them in frames. Returns 0 on timeout.
unsigned long DisplayInput::findWindow(const std::string &title, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        XQueryTree(x(display_), DefaultRootWindow(x(display_)), &root, &parent, &children, &count);
        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char *name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(x(display_), children[i], &name) != 0 && name != nullptr) {
                if (title == name && XGetWindowAttributes(x(display_), children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
        if (found != 0) return found;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

bool DisplayInput::hasChild(unsigned long window) {
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(x(display_), window, &root, &parent, &children, &count);
    // Xlib allocates the list even though only the count is wanted.
    if (children != nullptr) XFree(children);
    return count > 0;
}

std::pair<int, int> DisplayInput::size(unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x(display_), window, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
}

// XTest takes screen coordinates, so the point is translated first: (10, 20) in a window at (100,
// 50) becomes (110, 70).
void DisplayInput::move(unsigned long window, int px, int py) {
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(x(display_), window, DefaultRootWindow(x(display_)), px, py, &rootX, &rootY, &child);
    XTestFakeMotionEvent(x(display_), DefaultScreen(x(display_)), rootX, rootY, CurrentTime);
    // No event loop runs on this connection, so queued requests must be flushed to reach the
    // server.
    XFlush(x(display_));
}

// The button stays down until release(), so calls to move() in between make a drag.
void DisplayInput::press(unsigned long window, int px, int py) {
    move(window, px, py);
    XTestFakeButtonEvent(x(display_), 1, True, CurrentTime);
    XFlush(x(display_));
}

void DisplayInput::release() {
    XTestFakeButtonEvent(x(display_), 1, False, CurrentTime);
    XFlush(x(display_));
}

void DisplayInput::key(unsigned long window, const std::string &name) {
    // Without a window manager setting the focus, keys go to the window under the pointer, so it
    // is moved inside first.
    move(window, 10, 10);
    const KeyCode code = XKeysymToKeycode(x(display_), XStringToKeysym(name.c_str()));
    XTestFakeKeyEvent(x(display_), code, True, CurrentTime);
    XTestFakeKeyEvent(x(display_), code, False, CurrentTime);
    XFlush(x(display_));
}

// Sends the message a window manager sends when the user clicks the close button. The program
// decides how to respond; the window is not destroyed from here.
void DisplayInput::requestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x(display_), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x(display_), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(x(display_), window, False, NoEventMask, &event);
    XFlush(x(display_));
}

double zeroCrossingFrequency(const std::vector<float> &samples, double sampleRate) {
    // The periods between rising crossings, each crossing placed between its two samples by
    // linear interpolation. A cycle the loaded server cut short or repeated leaves one odd period
    // at each of its edges; the fastest and slowest fifth of the periods are set aside for that.
    std::vector<double> periods;
    double previous = -1.0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Samples of -1 and 3 at indexes 0 and 1 put the crossing at 0.25.
            const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (previous >= 0.0) periods.push_back(at - previous);
            previous = at;
        }
    }
    // Too few periods for a trimmed mean; 0 means no frequency was found.
    if (periods.size() < 10) return 0.0;
    std::sort(periods.begin(), periods.end());
    const std::size_t trim = periods.size() / 5;
    double sum = 0.0;
    for (std::size_t i = trim; i < periods.size() - trim; ++i) sum += periods[i];
    // The rate divided by the mean of the kept periods: 10 periods lose 2 at each end, and a mean
    // of 480 samples at 48000 Hz gives 100 Hz.
    return sampleRate * static_cast<double>(periods.size() - 2 * trim) / sum;
}

// The largest absolute sample value, or 0 for an empty recording.
float peak(const std::vector<float> &samples) {
    float largest = 0.0f;
    for (const float sample : samples) largest = std::max(largest, std::fabs(sample));
    return largest;
}

}  // namespace quorvane::standalone::testing
