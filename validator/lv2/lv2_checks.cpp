#include "validator/lv2/lv2_checks.h"

#include <lilv/lilv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "hosting/lv2/lv2_instance.h"
#include "hosting/lv2/lv2_instrument.h"
#include "validator/parent_window.h"

// POSIX has programs declare this themselves; it hands lv2_validate the environment of this
// process.
extern char **environ;

namespace quorvane::host::validator {
namespace {

using hosting::lv2::hostLv2Instrument;
using hosting::lv2::Lv2Instance;
using hosting::lv2::Lv2LoadReport;
using hosting::lv2::Lv2Settings;
using hosting::lv2::unofferedEditorFeature;

// Fills the outputs before a render so that a write can be told from none. It lies far outside
// normal audio levels and is a whole number that float holds exactly, so comparing with != is
// exact.
constexpr float kUntouched = -12345.0f;

// Ends the check as skipped: it does not apply to this plug-in.
[[noreturn]] void skipCheck(Probe &probe, const std::string &why) {
    probe.skip(why);
    throw CheckFailed{};
}

// The time our own code spends (reading descriptions, running lv2_validate's vocabularies) moves
// the check's deadline on: the limit is the plug-in's.
void announceOwnTime(Probe &probe, std::chrono::steady_clock::duration spent) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(spent).count();
    if (milliseconds > 0) probe.waitOfItsOwn(static_cast<long>(milliseconds));
}

// Loads the plug-in with what a host offers. A plug-in with no audio output is run all the same,
// since its other behaviour is checked; one that requires a feature the validator does not offer
// is not run at all, and the check says which feature. Where `refusal` is given, a failure to load
// is told there instead of failing the check: for a setting the plug-in may decline.
std::unique_ptr<Lv2Instance> load(Probe &probe, double rate, std::uint32_t blockSize, std::string *refusal = nullptr) {
    probe.step("instantiate at " + std::to_string(static_cast<long long>(rate)) + " Hz, blocks of " +
               std::to_string(blockSize));
    std::string error;
    Lv2LoadReport report;
    Lv2Settings settings{rate, blockSize};
    settings.needsAudio = false;
    auto instrument = Lv2Instance::load(probe.options().pluginPath, settings, error, probe.options().pluginId, &report);
    announceOwnTime(probe, report.readingTime);
    if (!report.unofferedFeature.empty()) {
        skipCheck(probe, "the plug-in requires the feature " + report.unofferedFeature +
                             ", which the validator does not offer");
    }
    if (instrument == nullptr && refusal != nullptr) {
        *refusal = error;
        return nullptr;
    }
    if (instrument == nullptr) probe.failFatally(error);
    return instrument;
}

// Runs one block of `frames` (less than the block size where it can be) and fails on a sample
// that is not finite or one written past the block.
void renderChecked(Probe &probe, Lv2Instance &instrument, std::uint32_t frames, std::uint32_t blockSize,
                   const std::string &where) {
    instrument.fillOutputs(kUntouched);
    instrument.render(frames, nullptr, nullptr);
    const float *const *channels = instrument.outputChannels();
    for (std::uint32_t channel = 0; channel < instrument.audioOutputs(); ++channel) {
        for (std::uint32_t i = 0; i < blockSize; ++i) {
            const float sample = channels[channel][i];
            if (i >= frames && sample != kUntouched) {
                probe.fail(where + ": output " + std::to_string(channel) + " written at frame " + std::to_string(i) +
                           ", past the block of " + std::to_string(frames));
            }
            if (i < frames && !std::isfinite(sample)) {
                probe.fail(where + ": output " + std::to_string(channel) + " holds a non-finite sample at frame " +
                           std::to_string(i));
            }
        }
    }
}

void queueNote(Lv2Instance &instrument, std::uint32_t frame, unsigned char status, unsigned char note,
               unsigned char velocity) {
    const unsigned char message[3] = {status, note, velocity};
    instrument.queueMidi(frame, message, 3);
}

// What lv2_validate (from lv2-dev, around sord_validate) printed and how it ended.
struct ValidatorRun {
    bool installed = true;
    std::string output;
};

ValidatorRun runLv2Validate(Probe &probe, const std::vector<std::string> &files) {
    std::vector<std::string> arguments{"lv2_validate"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) probe.fail("no pipe for lv2_validate");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    probe.step("lv2_validate");
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "lv2_validate", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    ValidatorRun run;
    if (spawned != 0) {
        close(pipeEnds[0]);
        run.installed = false;
        return run;
    }
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.installed = status != 127 << 8;
    return run;
}

// One complaint of sord_validate: its message and the statement it is about (subject,
// predicate, object), where it names one.
struct Complaint {
    std::string message;
    std::vector<std::string> statement;
};

// The folder whose specifications lv2_validate checks against: the script names it in its
// LV2DIR line, whatever LV2_PATH says.
std::string validatorSpecificationFolder() {
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        std::ifstream script(folders.substr(start, end - start) + "/lv2_validate");
        start = end + 1;
        for (std::string line; script && std::getline(script, line);) {
            if (line.rfind("LV2DIR=\"", 0) == 0 && line.size() > 9 && line.back() == '"') {
                return line.substr(8, line.size() - 9);
            }
        }
    }
    return "/usr/lib/lv2";
}

// Whether a term is described by any vocabulary installed here: lilv's world reads the same
// specifications lv2_validate checks against.
class InstalledVocabularies {
public:
    InstalledVocabularies() : world_(lilv_world_new()) {
        LilvNode *folder = lilv_new_string(world_, validatorSpecificationFolder().c_str());
        lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, folder);
        lilv_node_free(folder);
        lilv_world_load_all(world_);
    }
    ~InstalledVocabularies() { lilv_world_free(world_); }
    InstalledVocabularies(const InstalledVocabularies &) = delete;
    InstalledVocabularies &operator=(const InstalledVocabularies &) = delete;

    bool describe(const std::string &uri) const {
        LilvNode *node = lilv_new_uri(world_, uri.c_str());
        const bool described = node != nullptr && lilv_world_ask(world_, node, nullptr, nullptr);
        lilv_node_free(node);
        return described;
    }

private:
    LilvWorld *world_;
};

// sord_validate prints URIs bare, blank nodes as "b123" and literals as their text.
bool looksLikeUri(const std::string &term) {
    return term.find(':') != std::string::npos && term.find(' ') == std::string::npos;
}

std::string shownStatement(const Complaint &complaint) {
    std::string text;
    for (const std::string &term : complaint.statement)
        text += (text.empty() ? "" : " ") + (looksLikeUri(term) ? "<" + term + ">" : term);
    return text;
}

// lv2_validate on every Turtle file of the bundle. It exits with 0 even when a file does not
// parse, so its output is the verdict. It knows only the vocabularies installed here, so it
// also complains about terms of others (a host vendor's, a newer version of an installed one):
// a property it has no definition of, a class it cannot see is one, and a value or subject whose
// class it therefore cannot see. Those are noted, not failed, since they say nothing of the
// bundle. So is a subject outside a property's rdfs:domain: in RDF Schema a domain lets a reader
// infer the subject's class, it is no constraint that data can break, and hosts read such
// properties (doap:maintainer on a plug-in that is no doap:Project) from any subject. Every other
// complaint is a schema error of the bundle's.
void checkTurtle(Probe &probe) {
    probe.rule("the bundle's Turtle is valid against the LV2 specifications");
    probe.step("find the bundle's Turtle");
    const auto ownStart = std::chrono::steady_clock::now();
    std::string error;
    std::vector<std::string> files = Lv2Instance::bundleTurtle(probe.options().pluginPath, error);
    if (files.empty()) probe.fail(error);
    const ValidatorRun run = runLv2Validate(probe, files);
    if (!run.installed) skipCheck(probe, "lv2_validate is not installed (Debian's lv2-dev and sordi)");

    std::vector<Complaint> complaints;
    std::string syntaxError;
    for (std::size_t start = 0; start < run.output.size();) {
        const std::size_t end = std::min(run.output.find('\n', start), run.output.size());
        const std::string line = run.output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("error: ", 0) == 0) {
            const std::string message = line.substr(7);
            // A parse error: "error: FILE:LINE:COLUMN: what", the file's path made absolute.
            static const std::regex kParseError("^(.*):([0-9]+):([0-9]+): (.*)$");
            std::smatch parts;
            if (syntaxError.empty() && std::regex_match(message, parts, kParseError)) {
                syntaxError = std::filesystem::path(parts[1].str()).filename().string() + ":" + parts[2].str() + ":" +
                              parts[3].str() + ": " + parts[4].str();
            }
            complaints.push_back({message, {}});
        } else if (line.rfind("error reading ", 0) == 0) {
            // After a parse error, or alone: "error reading FILE: why". An empty file reads as a
            // "Non-fatal failure", and holds no statement to be wrong.
            const std::size_t colon = line.rfind(": ");
            const std::string why = colon == std::string::npos ? line : line.substr(colon + 2);
            if (why != "Non-fatal failure" && syntaxError.empty()) syntaxError = line.substr(14);
        } else if (!complaints.empty() && line.rfind("       ", 0) == 0) {
            // An empty literal prints as a line of indentation alone.
            const std::size_t term = line.find_first_not_of(' ');
            complaints.back().statement.push_back(term == std::string::npos ? std::string() : line.substr(term));
        }
    }
    if (!syntaxError.empty()) probe.fail("the bundle's Turtle does not parse: " + syntaxError);

    probe.step("look the unknown terms up in the installed vocabularies");
    const InstalledVocabularies vocabularies;
    announceOwnTime(probe, std::chrono::steady_clock::now() - ownStart);
    // Resources whose class no installed vocabulary defines: what they are cannot be seen here.
    std::vector<std::string> ofUnknownClass;
    for (const Complaint &complaint : complaints) {
        if (complaint.message == "Type is not a rdfs:Class or owl:Class" && complaint.statement.size() == 3 &&
            !vocabularies.describe(complaint.statement[2])) {
            ofUnknownClass.push_back(complaint.statement[0]);
        }
    }
    auto unknown = [&](const std::string &term) {
        return std::find(ofUnknownClass.begin(), ofUnknownClass.end(), term) != ofUnknownClass.end() ||
               (looksLikeUri(term) && !vocabularies.describe(term));
    };
    // Each complaint is a note of one kind or the other, or an error.
    int foreign = 0;
    int outsideDomain = 0;
    std::vector<const Complaint *> errors;
    for (const Complaint &complaint : complaints) {
        const std::string &message = complaint.message;
        const std::vector<std::string> &statement = complaint.statement;
        int *noted = nullptr;
        if (message == "Use of undefined property" ||
            (message.rfind("Property <", 0) == 0 && message.find("> has no label") != std::string::npos)) {
            noted = &foreign;
        } else if (message == "Type is not a rdfs:Class or owl:Class" && statement.size() == 3) {
            if (unknown(statement[2])) noted = &foreign;
        } else if (message.rfind("Object not in range <", 0) == 0 && statement.size() == 3) {
            // A literal's range holds no resource at all, known or not.
            const bool literalRange = message.find("rdf-schema#Literal>") != std::string::npos ||
                                      message.find("XMLSchema#") != std::string::npos;
            if (!literalRange && unknown(statement[2])) noted = &foreign;
        } else if (message.rfind("Subject not in domain <", 0) == 0) {
            const bool ofUnknown = statement.size() == 3 && std::find(ofUnknownClass.begin(), ofUnknownClass.end(),
                                                                      statement[0]) != ofUnknownClass.end();
            noted = ofUnknown ? &foreign : &outsideDomain;
        }
        if (noted != nullptr) {
            ++*noted;
        } else {
            errors.push_back(&complaint);
        }
    }
    std::string notedText;
    if (foreign > 0) {
        notedText = std::to_string(foreign) + (foreign == 1 ? " complaint" : " complaints") +
                    " about terms of vocabularies not installed here";
    }
    if (outsideDomain > 0) {
        notedText += (notedText.empty() ? "" : "; ") + std::to_string(outsideDomain) +
                     (outsideDomain == 1 ? " complaint of a subject" : " complaints of subjects") +
                     " outside a property's domain (a domain infers the subject's class, it forbids nothing)";
    }
    if (!errors.empty()) {
        // Given by URI, the plug-in's own error is shown before those of others in its bundle.
        const std::string &given = probe.options().pluginPath;
        const auto own = std::find_if(errors.begin(), errors.end(), [&given](const Complaint *complaint) {
            return !complaint->statement.empty() && complaint->statement[0] == given;
        });
        const Complaint &first = **(own != errors.end() ? own : errors.begin());
        probe.fail("lv2_validate finds " + std::to_string(errors.size()) + " schema error" +
                   (errors.size() == 1 ? "" : "s") + (own != errors.end() ? ", of its own: " : ", the first: ") +
                   first.message + (first.statement.empty() ? "" : " (" + shownStatement(first) + ")") +
                   (notedText.empty() ? "" : "; noted: " + notedText));
    }
    std::string note = std::to_string(files.size()) + " Turtle files valid";
    if (!notedText.empty()) note += "; " + notedText;
    probe.note(note);
}

void checkSampleRates(Probe &probe) {
    probe.rule("every sample finite and written, nothing past the block, at every rate and block size");
    bool audio = true;
    // A plug-in may decline a rate or a longest block it cannot serve (some need 64 frames at
    // least): that is its answer, not a fault, as long as it takes some.
    std::vector<std::string> refusals;
    std::string firstRefusal;
    int taken = 0;
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        for (std::uint32_t blockSize : {1u, 64u, 512u, 4096u}) {
            std::string refusal;
            auto instrument = load(probe, rate, blockSize, &refusal);
            if (instrument == nullptr) {
                if (firstRefusal.empty()) firstRefusal = refusal;
                refusals.push_back(std::to_string(static_cast<long long>(rate)) + " Hz with blocks of " +
                                   std::to_string(blockSize));
                continue;
            }
            ++taken;
            audio = instrument->audioOutputs() > 0;
            queueNote(*instrument, 0, 0x90, 69, 100);
            const std::uint32_t frames = blockSize > 1 ? blockSize - 1 : 1;
            const auto blocks = static_cast<std::uint32_t>(rate * 0.05 / frames) + 1;
            const std::string where =
                std::to_string(static_cast<long long>(rate)) + " Hz, blocks of " + std::to_string(frames);
            probe.step("render at " + where);
            for (std::uint32_t block = 0; block < blocks; ++block) {
                if (block == blocks / 2) queueNote(*instrument, 0, 0x80, 69, 0);
                renderChecked(probe, *instrument, frames, blockSize, where);
            }
            probe.step("free the instance run at " + where);
            instrument.reset();
        }
    }
    if (taken == 0) probe.failFatally(firstRefusal + ", and at every other rate and block size");
    if (!refusals.empty()) {
        std::string refused = "refuses " + refusals.front();
        if (refusals.size() > 1) refused += " and " + std::to_string(refusals.size() - 1) + " other settings";
        probe.note(refused);
    }
    if (!audio) probe.note("no audio output: run at every rate and block size, with no samples to check");
}

void checkEvents(Probe &probe) {
    probe.rule("MIDI at any frame of the block, up to 1000 events in a block");
    constexpr std::uint32_t kBlock = 512;
    auto instrument = load(probe, 48000.0, kBlock);
    std::uniform_int_distribution<std::uint32_t> frame(0, kBlock - 1);
    std::uniform_int_distribution<int> byte(0, 127);
    std::uniform_int_distribution<int> kind(0, 3);
    for (std::uint32_t count : {1u, 10u, 100u, 1000u}) {
        probe.step("a block of " + std::to_string(count) + " events");
        std::vector<std::uint32_t> frames(count);
        for (auto &at : frames) at = frame(probe.random());
        // Events in an LV2 sequence are ordered by time, so the random frames are sorted before
        // they are queued. Duplicates stay, and several events may share a frame.
        std::sort(frames.begin(), frames.end());
        for (std::uint32_t at : frames) {
            static constexpr unsigned char kStatus[] = {0x90, 0x80, 0xB0, 0xE0};
            // The upper four bits choose note-on, note-off, controller or pitch bend, and the
            // lower four a channel from 0 to 15: 0x90 with 5 gives 0x95.
            const auto status = static_cast<unsigned char>(kStatus[kind(probe.random())] | byte(probe.random()) % 16);
            queueNote(*instrument, at, status, static_cast<unsigned char>(byte(probe.random())),
                      static_cast<unsigned char>(byte(probe.random())));
        }
        renderChecked(probe, *instrument, kBlock, kBlock, std::to_string(count) + " events");
        // Renders again with nothing queued, so that damage which shows only after the crowded
        // block is caught too.
        renderChecked(probe, *instrument, kBlock, kBlock, "the block after " + std::to_string(count) + " events");
    }
}

// Rates no device runs at: no host instantiates at them, so this check is pedantic.
void checkOddRates(Probe &probe) {
    probe.rule("odd sample rates give a refusal or harmless output");
    for (double rate : {1.0, 768000.0}) {
        std::string refusal;
        auto instrument = load(probe, rate, 256, &refusal);
        if (instrument == nullptr) {
            probe.note("refuses " + std::to_string(static_cast<long long>(rate)) + " Hz");
            continue;
        }
        queueNote(*instrument, 0, 0x90, 100, 127);
        for (int block = 0; block < 8; ++block) {
            renderChecked(probe, *instrument, 256, 256, std::to_string(static_cast<long long>(rate)) + " Hz");
        }
    }
}

void checkOddArguments(Probe &probe) {
    probe.rule("empty blocks and control values out of range give harmless output");
    auto instrument = load(probe, 48000.0, 256);
    probe.step("run with 0 frames");
    queueNote(*instrument, 0, 0x90, 60, 100);
    renderChecked(probe, *instrument, 0, 256, "a block of 0 frames");
    const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 1.0e30f, -1.0e30f};
    for (std::size_t control = 0; control < instrument->controls().size(); ++control) {
        for (float value : odd) {
            probe.step("control " + instrument->controls()[control].symbol + " set to " + std::to_string(value));
            instrument->setControl(control, value);
            renderChecked(probe, *instrument, 256, 256,
                          "control " + instrument->controls()[control].symbol + " at " + std::to_string(value));
        }
        instrument->setControl(control, instrument->controls()[control].defaultValue);
    }
}

void checkManyInstances(Probe &probe) {
    probe.rule("instances kept apart, and created and freed over and over");
    std::vector<std::unique_ptr<Lv2Instance>> instances;
    for (int i = 0; i < 16; ++i) {
        instances.push_back(load(probe, 48000.0, 256));
        queueNote(*instances.back(), 0, 0x90, static_cast<unsigned char>(40 + i * 3), 100);
    }
    probe.step("render 16 instances side by side");
    for (int block = 0; block < 20; ++block) {
        for (auto &instance : instances) renderChecked(probe, *instance, 256, 256, "16 instances");
    }
    probe.step("free 16 instances");
    instances.clear();
    probe.step("create, run and free 100 times");
    for (int i = 0; i < 100; ++i) {
        auto instance = load(probe, 48000.0, 64);
        renderChecked(probe, *instance, 64, 64, "a new instance");
        probe.step("free the instance");
    }
}

void checkEditor(Probe &probe) {
    probe.rule("the X11 editor opens in a window of ours, idles and closes, twice");
    auto instrument = load(probe, 48000.0, 256);
    if (instrument->x11Editor() == nullptr) skipCheck(probe, "the plug-in has no X11 editor");
    const std::string unoffered = unofferedEditorFeature(*instrument);
    if (!unoffered.empty()) {
        skipCheck(probe, "the editor requires the feature " + unoffered + ", which the validator does not offer");
    }
    auto hosted = hostLv2Instrument(std::move(instrument), {48000.0, 256});
    std::string why;
    auto window = ParentWindow::open(640, 480, why);
    if (window == nullptr) {
        probe.skip(why);
        return;
    }
    hosted->start();
    for (int round = 1; round <= 2; ++round) {
        probe.step("open the editor (" + std::to_string(round) + ")");
        if (!hosted->openEditor(reinterpret_cast<std::uintptr_t>(window->handle()))) {
            probe.fail("the editor did not open in a window of ours");
        }
        for (int i = 0; i < 30; ++i) {
            probe.step("idle the editor while the plug-in renders");
            hosted->process({}, 256);
            hosted->idleEditor();
            window->pump();
        }
        if (window->childCount() < 1) probe.fail("the editor made no window inside ours");
        probe.step("close the editor (" + std::to_string(round) + ")");
        hosted->closeEditor();
        window->pump();
    }
}

constexpr Check kChecks[] = {
    {"turtle", "the bundle's Turtle through lv2_validate", checkTurtle},
    {"sample-rates", "22050 to 192000 Hz, blocks of 1 to 4096", checkSampleRates},
    {"events", "MIDI at random frames, up to 1000 events a block", checkEvents},
    {"odd-arguments", "empty blocks, controls out of range", checkOddArguments},
    {"odd-rates", "instantiated at 1 Hz and 768 kHz", checkOddRates, Level::Pedantic},
    {"many-instances", "16 at once, then 100 created and freed", checkManyInstances},
    {"editor", "open, idle and close twice in a window of ours", checkEditor},
};

}  // namespace

std::span<const Check> lv2Checks() {
    // The array has static storage, so the span stays valid for the whole run.
    return kChecks;
}

}  // namespace quorvane::host::validator
