// The real parts a standalone test plays against, started by the test itself: a virtual display
// (Xvfb), a JACK server with its dummy backend under a name of its own, the standalone started as
// a user starts it, and a JACK client of ours that plays MIDI into it and records what it plays.
#pragma once

#include <jack/jack.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::standalone::testing {

// A child process with its own environment; its standard output and error go to one file.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string> &arguments, const std::map<std::string, std::string> &environment,
                 const std::string &outputPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int number) const;
    // The exit code once it has ended within `timeout`; empty if it has not (or died of a signal:
    // then -signal).
    std::optional<int> wait(std::chrono::milliseconds timeout);
    std::string output() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outputPath_;
};

// Runs a program to its end and answers its exit code and output.
struct Finished {
    int exitCode = -1;
    std::string output;
};
Finished runToEnd(const std::vector<std::string> &arguments, const std::map<std::string, std::string> &environment,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    const std::string &name() const { return name_; }
    bool ready() const { return !name_.empty(); }

private:
    pid_t pid_ = -1;
    std::string name_;
};

class JackServer {
public:
    JackServer(int sampleRate, int blockSize, const std::string &tag = "main");
    // Ends the server now, as its user would, under its clients' feet.
    void stop();
    // Stops it in its tracks (SIGSTOP), as a stalled machine or a debugger does, and lets it go on.
    void freeze() const;
    void thaw() const;
    ~JackServer();
    const std::string &name() const { return name_; }
    bool ready() const { return ready_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    std::string log_;
    bool ready_ = false;
};

// Our JACK client: records two inputs into a buffer laid out before activation, and sends MIDI
// messages queued by the test at the start of the next cycle.
class JackProbe {
public:
    explicit JackProbe(const std::string &serverName, double seconds = 40.0);
    ~JackProbe();
    bool ready() const { return client_ != nullptr; }
    std::uint32_t sampleRate() const { return rate_; }

    bool connect(const std::string &from, const std::string &to) const;
    // Waits for a port of another client to appear.
    bool waitForPort(const std::string &name, std::chrono::milliseconds timeout) const;
    // The ports `port` is connected to, ours among them, sorted: as soon as they are `expected`,
    // or as they stand after `timeout`. The server shows a new connection only from one of its
    // next cycles on, and the standalone makes its own a moment after its ports appear.
    std::vector<std::string> connections(const std::string &port, const std::vector<std::string> &expected,
                                         std::chrono::milliseconds timeout) const;
    // Waits for it to go: the server drops a closed client's ports a moment after it closed.
    bool waitForPortGone(const std::string &name, std::chrono::milliseconds timeout) const;
    // Queued from the test's thread; sent at frame 0 of the next cycle.
    void send(std::vector<unsigned char> message);
    // Frames recorded so far.
    std::uint64_t recorded() const { return written_.load(std::memory_order_acquire); }
    // Waits until `frames` more have been recorded; false if the recording stalls.
    bool waitFrames(std::uint64_t frames) const;
    // The left (or right) channel from `from` to `to`.
    std::vector<float> channel(int index, std::uint64_t from, std::uint64_t to) const;

private:
    static int process(jack_nframes_t frames, void *self);

    jack_client_t *client_ = nullptr;
    jack_port_t *inputs_[2] = {nullptr, nullptr};
    jack_port_t *midiOut_ = nullptr;
    std::uint32_t rate_ = 0;
    std::vector<float> recording_[2];
    std::atomic<std::uint64_t> written_{0};
    // A small single-writer queue of messages for the process thread.
    static constexpr std::uint32_t kQueue = 64;
    struct Message {
        unsigned char bytes[3];
        std::size_t size;
    };
    Message queue_[kQueue] = {};
    std::atomic<std::uint32_t> queued_{0};
    std::atomic<std::uint32_t> sent_{0};
};

// The standalone's top-level window on the display, found by its title, and XTEST input into it.
class DisplayInput {
public:
    explicit DisplayInput(const std::string &displayName);
    ~DisplayInput();
    bool ready() const { return display_ != nullptr; }
    // The window titled `title`, waiting for it to appear; 0 when none came.
    unsigned long findWindow(const std::string &title, std::chrono::milliseconds timeout);
    // Whether the window holds a child window (the editor's own).
    bool hasChild(unsigned long window);
    // The window's width and height; 0 x 0 for none.
    std::pair<int, int> size(unsigned long window);
    // Mouse through the XTEST extension, at points given in the window's own pixels.
    void move(unsigned long window, int x, int y);
    void press(unsigned long window, int x, int y);
    void release();
    // A key pressed and let go with the pointer over the window, by its X11 name ("Next").
    void key(unsigned long window, const std::string &name);
    // Asks the window to close, as a window manager's close button does.
    void requestClose(unsigned long window);

private:
    void *display_ = nullptr;
};

// Signal analysis of a settled stretch of sound.
double zeroCrossingFrequency(const std::vector<float> &samples, double sampleRate);
float peak(const std::vector<float> &samples);

}  // namespace quorvane::standalone::testing
