// What a check sees of the run it belongs to: where to report, and the options of the run.
//
// A check runs in a child process of its own. Before each call into the plug-in it names the
// call (`step`), so that when the plug-in crashes or hangs the parent can say where; it ends
// with `fail` (which unwinds out of the check) or by returning.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace quorvane::host::validator {

struct ValidateOptions {
    std::string pluginPath;
    // Which plug-in of a file that holds several, as for the render; empty for every one (CLAP)
    // or the first.
    std::string pluginId;
    std::uint32_t seed = 1;
    // Slow third-party plug-ins take seconds for the longer checks; a hang takes forever.
    double timeoutSeconds = 30.0;
    // Whether pedantic failures decide the exit status too.
    bool strict = false;
};

// Thrown by `Probe::fail`; never crosses a call into the plug-in.
struct CheckFailed {};

class Probe {
public:
    // Receives each message: its kind ("step", "rule", "skip", "note", "pedantic", "fail",
    // "fatal", "wait") and its text.
    using Sink = std::function<void(std::string_view kind, std::string_view text)>;

    Probe(Sink sink, const ValidateOptions &options)
        : sink_(std::move(sink)), options_(options), random_(options.seed) {}

    // A step repeated (block after block of one render loop) is sent once: each message costs
    // the child a system call, and under Wine a round trip to its server.
    void step(std::string_view what) {
        if (what == lastStep_) return;
        // Steps named while an exception unwinds (closing, unloading) are sent, but the step it
        // came from stays the one to blame.
        if (std::uncaught_exceptions() == 0) lastStep_ = what;
        sink_("step", what);
    }
    // The interface rule that a crash or hang in the following steps breaks, for the report.
    void rule(std::string_view what) { sink_("rule", what); }
    // The check does not apply here (no editor, no display); says why.
    void skip(std::string_view why) { sink_("skip", why); }
    // A fact worth showing beside a passing check.
    void note(std::string_view what) { sink_("note", what); }
    // A fault that no host's use reaches, found inside a check of what hosts rely on: reported
    // as a pedantic failure unless the check fails outright. The check goes on.
    void pedantic(std::string_view reason) { sink_("pedantic", reason); }
    // The check is about to spend `milliseconds` of its own (waiting between idles, say), which
    // the timeout, meant for the plug-in's time, does not count.
    void waitOfItsOwn(long milliseconds) { sink_("wait", std::to_string(milliseconds)); }
    [[noreturn]] void fail(std::string_view reason) {
        sink_("fail", reason);
        throw CheckFailed{};
    }

    // A failure that leaves nothing else to check: the plug-in cannot be loaded or used at all.
    [[noreturn]] void failFatally(std::string_view reason) {
        sink_("fatal", reason);
        throw CheckFailed{};
    }

    const ValidateOptions &options() const { return options_; }
    // The step last named, for a check that ends in an exception.
    const std::string &lastStep() const { return lastStep_; }
    std::mt19937 &random() { return random_; }

private:
    Sink sink_;
    const ValidateOptions &options_;
    std::mt19937 random_;
    std::string lastStep_;
};

}  // namespace quorvane::host::validator
