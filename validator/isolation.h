// Running one check in a process of its own, so that a plug-in that crashes or hangs takes only
// that check down. The child reports in lines of text over a pipe; the parent reads them until
// the child ends or its time is up.
//
// On Linux the child is a fork of the validator taken before any plug-in is loaded. Windows has
// no fork: the validator starts its own executable again with the check's arguments plus a hidden
// `--channel` argument naming the pipe, and the child enters through `enterChild`.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::host::validator {

// One line to the parent (no line break inside).
using LineWriter = std::function<void(std::string_view line)>;
// What the child does: the check, reporting through the writer.
using ChildBody = std::function<void(const LineWriter &)>;

struct ChildRun {
    enum class End { Finished, Crashed, TimedOut, NotStarted };
    std::vector<std::string> lines;
    End end = End::Finished;
    // How it ended, for the report: "exited with status 3", "crashed with SIGSEGV",
    // "crashed with exception 0xC0000005 (access violation)".
    std::string how;
    int exitStatus = 0;
};

// A line "wait N" from the child says it spends N ms of its own next: the time limit, meant for
// the plug-in's time, moves on by as much.
inline constexpr std::string_view kWaitLine = "wait ";

// Runs `body` in a child process (Linux) or runs this executable with `arguments` and the
// channel argument (Windows), waiting at most `timeoutSeconds` (and the waits the child
// announces) before killing it. The child is judged by its own end: whatever it started (a
// helper process that inherited the channel) is ended with it, and nothing is left running.
ChildRun runInChild(const ChildBody &body, const std::vector<std::string> &arguments, double timeoutSeconds);

// "did not finish within 0.5 s": the limit as it was given, never rounded to 0.
std::string timeoutMessage(double timeoutSeconds);

// The deadline moved by the waits announced in `lines` from `from` on.
std::chrono::steady_clock::duration announcedWaits(const std::vector<std::string> &lines, std::size_t from);

// In a child started with `--channel CHANNEL`: prepares the process (crashes end it with their
// code, no dialog; the plug-in's own output goes to stderr) and returns the writer to the parent.
LineWriter enterChild(const std::string &channel);

}  // namespace quorvane::host::validator
