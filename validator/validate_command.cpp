/*
 * Puts one plug-in through a battery of checks, each in a child process, so that a crash or hang
 * ends only that check. Control goes from the parsed arguments to a loop that starts a child per
 * check. The child reports its steps, rule and outcome as text lines, which the parent weighs
 * together with the way the child ended. The resulting verdicts decide the printed lines, whether
 * the remaining checks still run, and the exit status. The same entry point also serves as the
 * child when it is given a check name and a channel.
 */
#include "validator/validate_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "hosting/option_parsing.h"
#include "hosting/plugin_format.h"
#include "hosting/program_messages.h"
#include "validator/checks.h"
#include "validator/clap/clap_checks.h"
#include "validator/isolation.h"
#include "validator/probe.h"
#include "validator/vst2/vst2_checks.h"
#include "validator/vst3/vst3_checks.h"
#if !defined(_WIN32)
#include "validator/lv2/lv2_checks.h"
#endif

namespace quorvane::host::validator {
namespace {

constexpr int kAllPassed = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;
// Both bounds are inclusive, and the error text in parse spells them out, so the two change
// together.
constexpr double kShortestTimeout = 0.1;
constexpr double kLongestTimeout = 3600.0;

// Filled by parse in two stages: the option loop stores raw values, and only after it, when the
// path is known, are the check names resolved into pointers.
struct Arguments {
    ValidateOptions options;
    // The names given with --check, looked up once the plug-in's file names its battery.
    std::string checkNames;
    // Points into the batteries' own storage and owns nothing, so a battery must stay in place for
    // the whole run. The order here is the order of running.
    std::vector<const Check *> checks;
    // Set in a child started by the Windows parent: which check to run, and where to report.
    std::string childCheck;
    // Set exactly when childCheck is set; parse rejects one without the other.
    std::string channel;
    bool help = false;
};

// The battery a plug-in's path asks for: CLAP's for a .clap file, VST 3's for a .vst3 bundle,
// LV2's for an LV2 bundle or a URI, VST 2's for any other.
std::span<const Check> batteryFor(const std::string &path) {
    switch (pluginFormatOf(path)) {
    case PluginFormat::Clap:
        return clapChecks();
    case PluginFormat::Vst3:
        return vst3Checks();
    case PluginFormat::Lv2:
#if !defined(_WIN32)
        return lv2Checks();
#else
        // On Windows the LV2 checks are not built in, so an LV2 path ends up with the VST 2
        // battery below.
        break;
#endif
    case PluginFormat::Vst2:
        break;
    }
    return vst2Checks();
}

// Names match exactly, case included. The result points into the battery, or is null when no check
// has that name, which callers must test before use.
const Check *findCheck(std::span<const Check> battery, std::string_view name) {
    for (const Check &check : battery) {
        if (name == check.name) return &check;
    }
    return nullptr;
}

// Resolves a comma-separated list in the order given, and a name given twice runs twice. It stops
// at the first unknown name, with the earlier ones already in `checks`.
bool parseChecks(std::span<const Check> battery, std::string_view names, std::vector<const Check *> &checks,
                 std::string &error) {
    // The `<=` keeps an empty last name in view: "a," has size 2, so after "a" start is 2 and one
    // more pass looks up "", which is reported as unknown instead of being dropped.
    for (std::size_t start = 0; start <= names.size();) {
        // Without a further comma find returns npos, which min turns into the end of the list.
        const std::size_t end = std::min(names.find(',', start), names.size());
        const std::string_view name = names.substr(start, end - start);
        const Check *check = findCheck(battery, name);
        if (check == nullptr) {
            error = "there is no check named " + quoted(name) + " (see --help)";
            return false;
        }
        checks.push_back(check);
        start = end + 1;
    }
    return true;
}

// Returns false with `error` set on the first problem. Rules that depend on several arguments, or
// on the path, wait until the loop has seen them all, so options may stand before or after the
// plug-in.
bool parse(int argc, const char *const *argv, Arguments &arguments, std::string &error) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" and an empty argument count as positional, as does everything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            arguments.help = true;
        } else if (argument == "--strict") {
            arguments.options.strict = true;
        } else {
            std::string_view name;
            std::string_view value;
            if (!takeOptionValue(argument, {"--timeout", "--seed", "--check", "--plugin-id", "--child", "--channel"},
                                 argc, argv, i, name, value, error)) {
                return false;
            }
            if (name == "--timeout") {
                double &timeout = arguments.options.timeoutSeconds;
                // The range test is written as a negated conjunction so that NaN, for which both
                // comparisons are false, is rejected too.
                if (!parseNumber(value, timeout) || !(timeout >= kShortestTimeout && timeout <= kLongestTimeout)) {
                    error = "--timeout takes a number of seconds from 0.1 to 3600";
                    return false;
                }
            } else if (name == "--seed") {
                if (!parseNumber(value, arguments.options.seed)) {
                    error = "--seed takes a whole number from 0 to 4294967295";
                    return false;
                }
            } else if (name == "--check") {
                arguments.checkNames = value;
            } else if (name == "--plugin-id") {
                if (value.empty()) {
                    error = "--plugin-id needs a plug-in's id";
                    return false;
                }
                arguments.options.pluginId = value;
            } else if (name == "--child") {
                arguments.childCheck = value;
            } else {
                arguments.channel = value;
            }
        }
    }
    // Help needs no plug-in, so it returns before the remaining rules apply. A bad option anywhere
    // on the line has already failed in the loop, even after --help.
    if (arguments.help) return true;
    if (arguments.childCheck.empty() != arguments.channel.empty()) {
        error = "--child and --channel are used by validate itself, and only together";
        return false;
    }
    if (positional.size() != 1) {
        error = "validate takes one plug-in: quorvane-host validate [options] PLUGIN";
        return false;
    }
    arguments.options.pluginPath = positional.front();
    const std::span<const Check> battery = batteryFor(arguments.options.pluginPath);
    // Batteries are told apart by the address of their first element, which holds only as long as
    // vst2Checks() returns the same storage on each call.
    if (!arguments.options.pluginId.empty() && battery.data() == vst2Checks().data()) {
        error = "a VST 2 module holds one plug-in and takes no --plugin-id";
        return false;
    }
    if (!arguments.checkNames.empty() && !parseChecks(battery, arguments.checkNames, arguments.checks, error))
        return false;
    if (arguments.checks.empty()) {
        for (const Check &check : battery) arguments.checks.push_back(&check);
    }
    return true;
}

// In the child: runs the check and reports every message, then "done".
void runCheckHere(const Check &check, const ValidateOptions &options, const LineWriter &writer) {
    // Each message becomes a single line, its kind, a space and its text. oneLine matters because
    // the parent reads line by line: a break inside the text would start a bogus message.
    Probe probe(
        [&writer](std::string_view kind, std::string_view text) { writer(std::string(kind) + " " + oneLine(text)); },
        options);
    try {
        // Nothing is written for CheckFailed, so the outcome must have been reported before it was
        // thrown; judge learns of a failure only from a line or from the way the process ended.
        check.run(probe);
    } catch (const CheckFailed &) {
    } catch (const std::exception &exception) {
        // Thrown by the plug-in, most likely, through the interface that lets no exception pass.
        writer("fail " + oneLine((probe.lastStep().empty() ? std::string("the check") : probe.lastStep()) +
                                 " ended in a C++ exception: " + exception.what()));
    }
    // Written after a failure as well as after success. Its absence tells judge that the process
    // ended in the middle of the check.
    writer("done");
}

// judge fills this by position in braces, so the order of the fields matters: swapping the two
// flags would compile and silently change the results.
struct Verdict {
    enum class Kind { Pass, Fail, Skip } kind = Kind::Pass;
    std::string text;
    // Nothing else can be checked: the plug-in does not load, or its record is unusable.
    bool final = false;
    // A failure that no host's use reaches: printed as such, and deciding the exit status only
    // in a strict run.
    bool pedantic = false;
};

// What the child's lines and its end say about the check.
Verdict judge(const Check &check, const ChildRun &run) {
    // Evidence is weighed in a fixed order: a reported failure, then a child that did not start,
    // crashed or timed out, then a missing "done", a pedantic fault, a skip, and at last a pass. A
    // failure reported before a crash thus keeps its own, more precise text.
    const bool pedanticCheck = check.level == Level::Pedantic;
    std::string step = "the check";
    std::string rule;
    std::string notes;
    std::optional<std::string> failure;
    std::optional<std::string> pedanticFault;
    bool fatal = false;
    std::optional<std::string> skip;
    bool done = false;
    for (const std::string &line : run.lines) {
        // A line without a space, such as "done", is all kind and has empty text.
        const std::size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
        // The latest step and rule win, since they say where the child was when it ended. For
        // failures and pedantic faults the first one wins.
        if (kind == "step") step = text;
        if (kind == "rule") rule = text;
        if (kind == "note") notes += (notes.empty() ? "" : "; ") + text;
        if (kind == "pedantic" && !pedanticFault) pedanticFault = text;
        if ((kind == "fail" || kind == "fatal") && !failure) {
            failure = text;
            fatal = kind == "fatal";
        }
        if (kind == "skip") skip = text;
        if (kind == "done") done = true;
    }
    const std::string because = rule.empty() ? "" : "; " + rule;
    // A fatal failure counts as a required one even in a pedantic check, because it also stops the
    // run.
    if (failure) return {Verdict::Kind::Fail, *failure, fatal, pedanticCheck && !fatal};
    switch (run.end) {
    case ChildRun::End::NotStarted:
        return {Verdict::Kind::Fail, run.how};
    case ChildRun::End::Crashed:
    case ChildRun::End::TimedOut:
        // With the last step "effOpen" and the rule "R", the text reads "effOpen", how the child
        // ended, then "; R".
        return {Verdict::Kind::Fail, step + " " + run.how + because, false, pedanticCheck};
    case ChildRun::End::Finished:
        break;
    }
    // The process finished by itself, yet never got to the end of runCheckHere, so something
    // called during the step must have exited it.
    if (!done) {
        return {Verdict::Kind::Fail, "the plug-in ended the process during " + step + " (it " + run.how + ")" + because,
                false, pedanticCheck};
    }
    // Such a fault is pedantic whatever the level of the check, and it outranks a skip.
    if (pedanticFault) return {Verdict::Kind::Fail, *pedanticFault, false, true};
    if (skip) return {Verdict::Kind::Skip, *skip};
    return {Verdict::Kind::Pass, notes};
}

// The command line that parse reads back in the child. --strict is left out, as only the parent
// applies it, to the exit status. --channel is not here either, though parse insists on it beside
// --child, so it has to be added when the child is started.
std::vector<std::string> childArguments(const Check &check, const ValidateOptions &options) {
    std::vector<std::string> arguments{"validate",
                                       "--child",
                                       check.name,
                                       "--seed",
                                       std::to_string(options.seed),
                                       "--timeout",
                                       std::to_string(options.timeoutSeconds)};
    if (!options.pluginId.empty()) arguments.insert(arguments.end(), {"--plugin-id", options.pluginId});
    arguments.push_back(options.pluginPath);
    return arguments;
}

// Looks the check up again by name, since a pointer from the parent means nothing in another
// process. The exit code is 0 even when the check fails: the result travels through the writer.
int runChild(const Arguments &arguments) {
    const Check *check = findCheck(batteryFor(arguments.options.pluginPath), arguments.childCheck);
    if (check == nullptr) return kUsageError;
    runCheckHere(*check, arguments.options, enterChild(arguments.channel));
    return kAllPassed;
}

}  // namespace

std::string validateUsageText() {
    std::string text =
        "quorvane-host validate [--check NAME[,NAME]] [--timeout SECONDS] [--seed N] [--strict]\n"
        "                       [--plugin-id ID] PLUGIN\n"
        "\n"
        "validate puts any VST 2, CLAP or VST 3 plug-in (a .clap file or a .vst3 bundle, each with a\n"
        "battery of its own) through a battery of checks, each in a process of its own,\n"
        "and prints one line per check (PASS, FAIL with the rule broken, or SKIP) with its time, then\n"
        "'N passed, N failed'. A check marked pedantic probes what no host does: its failure is\n"
        "printed as pedantic and counted apart. It exits with 1 when a required check fails, or with\n"
        "--strict when any check fails. --timeout (default 30) limits the plug-in's time in each\n"
        "check; --seed (default 1) picks the random automation and events; --plugin-id picks the plug-in\n"
        "of a file that holds several, as for a render (by default every CLAP plug-in of the module,\n"
        "or the first). The checks:\n";
    for (const Check &check : vst2Checks()) {
        std::string name = check.name;
        // resize pads short names to a column but would also cut longer ones, so the width must
        // exceed the longest name in the battery.
        name.resize(16, ' ');
        text += "  " + name + (check.level == Level::Pedantic ? "(pedantic) " : "") + check.summary + "\n";
    }
    text += "The checks of a CLAP plug-in:\n";
    for (const Check &check : clapChecks()) {
        std::string name = check.name;
        name.resize(22, ' ');
        text += "  " + name + (check.level == Level::Pedantic ? "(pedantic) " : "") + check.summary + "\n";
    }
    text += "The checks of a VST 3 bundle:\n";
    for (const Check &check : vst3Checks()) {
        std::string name = check.name;
        name.resize(22, ' ');
        text += "  " + name + check.summary + "\n";
    }
#if !defined(_WIN32)
    text += "The checks of an LV2 plug-in (PLUGIN a bundle directory or a URI):\n";
    for (const Check &check : lv2Checks()) {
        std::string name = check.name;
        name.resize(16, ' ');
        text += "  " + name + (check.level == Level::Pedantic ? "(pedantic) " : "") + check.summary + "\n";
    }
#endif
    return text;
}

int runValidate(int argc, const char *const *argv) {
    Arguments arguments;
    std::string error;
    if (!parse(argc, argv, arguments, error)) {
        printMessage("quorvane-host", error);
        return kUsageError;
    }
    if (arguments.help) {
        std::fputs(("usage: " + validateUsageText()).c_str(), stdout);
        return kAllPassed;
    }
    // Must come before anything is printed or counted: a child runs its one check and leaves the
    // summary to the parent.
    if (!arguments.childCheck.empty()) return runChild(arguments);

    const ValidateOptions &options = arguments.options;
    std::printf("validating %s (seed %u)\n", options.pluginPath.c_str(), static_cast<unsigned>(options.seed));
    // Flushed so that the line shows before a check that may take up to the timeout, even when
    // stdout is a buffered pipe.
    std::fflush(stdout);
    int passed = 0;
    int failed = 0;
    int failedPedantic = 0;
    int skipped = 0;
    for (const Check *check : arguments.checks) {
        const auto start = std::chrono::steady_clock::now();
        // The work is handed over twice, as a callable and as a command line. Both must describe
        // the same check, so an option that changes what a check does belongs in childArguments
        // too.
        const ChildRun run =
            runInChild([check, &options](const LineWriter &writer) { runCheckHere(*check, options, writer); },
                       childArguments(*check, options), options.timeoutSeconds);
        const Verdict verdict = judge(*check, run);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const char *label = verdict.kind == Verdict::Kind::Pass   ? "PASS"
                            : verdict.kind == Verdict::Kind::Fail ? "FAIL"
                                                                  : "SKIP";
        std::printf("%s %s (%lld ms%s)%s%s\n", label, check->name, static_cast<long long>(elapsed.count()),
                    verdict.pedantic ? ", pedantic" : "", verdict.text.empty() ? "" : ": ", verdict.text.c_str());
        std::fflush(stdout);
        if (verdict.kind == Verdict::Kind::Pass) ++passed;
        // A failure goes into exactly one of the two counters, so the "failed" total leaves out
        // the pedantic ones.
        if (verdict.kind == Verdict::Kind::Fail) ++(verdict.pedantic ? failedPedantic : failed);
        if (verdict.kind == Verdict::Kind::Skip) ++skipped;
        // A plug-in that crashes while it is created has nothing else to check either.
        const bool crashedLoading =
            run.end != ChildRun::End::Finished && check == &batteryFor(options.pluginPath).front();
        if (verdict.final || crashedLoading) {
            std::printf("the other checks need a plug-in that loads: not run\n");
            break;
        }
    }
    std::printf("%d passed, %d failed", passed, failed);
    if (failedPedantic > 0) std::printf(", %d pedantic failure%s", failedPedantic, failedPedantic == 1 ? "" : "s");
    if (skipped > 0) std::printf(", %d skipped", skipped);
    std::printf("\n");
    // With 5 passed and 1 pedantic failure the status is 0, or 1 under --strict. Skipped checks do
    // not affect it.
    const bool anyFailed = failed > 0 || (options.strict && failedPedantic > 0);
    return anyFailed ? kSomeFailed : kAllPassed;
}

}  // namespace quorvane::host::validator
