#include "validator/lv2/lv2_checks.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hosting/lv2/lv2_instance.h"
#include "hosting/lv2/lv2_instrument.h"
#include "validator/parent_window.h"

extern char **environ;

namespace quorvane::host::validator {
namespace {

using hosting::lv2::Lv2Instance;
using hosting::lv2::openLv2Instrument;

constexpr float kUntouched = -12345.0f;

std::unique_ptr<Lv2Instance> load(Probe &probe, double rate, std::uint32_t blockSize) {
    probe.step("instantiate at " + std::to_string(static_cast<long long>(rate)) + " Hz, blocks of " +
               std::to_string(blockSize));
    std::string error;
    auto instrument = Lv2Instance::load(probe.options().pluginPath, {rate, blockSize}, error, probe.options().pluginId);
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

// lv2_validate (from lv2-dev, with sord_validate) on every Turtle file of the bundle.
void checkTurtle(Probe &probe) {
    probe.rule("the bundle's Turtle is valid against the LV2 specifications");
    probe.step("find the bundle's Turtle");
    std::string error;
    std::vector<std::string> files = Lv2Instance::bundleTurtle(probe.options().pluginPath, error);
    if (files.empty()) probe.fail(error);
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
    if (spawned != 0) {
        close(pipeEnds[0]);
        probe.skip("lv2_validate is not installed (Debian's lv2-dev and sordi)");
        return;
    }
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (status == 127 << 8) {
        probe.skip("lv2_validate is not installed (Debian's lv2-dev and sordi)");
        return;
    }
    // Its last line sums up ("Found N errors among M files ..."). It knows only the vocabularies
    // installed here: a property of another (a host vendor's own, say) shows as undefined and
    // unlabelled, which says nothing of the bundle; every other error is the bundle's.
    std::string summary;
    std::string firstError;
    int unknownVocabulary = 0;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        if (line.rfind("Found ", 0) == 0) summary = line;
        if (line.rfind("error: ", 0) == 0) {
            if (line == "error: Use of undefined property" ||
                (line.rfind("error: Property <", 0) == 0 && line.find("> has no label") != std::string::npos)) {
                ++unknownVocabulary;
            } else if (firstError.empty()) {
                firstError = line.substr(7);
            }
        }
        start = end + 1;
    }
    const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (failed && (unknownVocabulary == 0 || !firstError.empty())) {
        probe.fail("lv2_validate finds errors: " + (firstError.empty() ? summary : firstError + " (" + summary + ")"));
    }
    std::string note = std::to_string(files.size()) + " Turtle files valid";
    if (unknownVocabulary > 0) {
        note += "; " + std::to_string(unknownVocabulary) +
                " complaints about properties of vocabularies not installed here";
    }
    probe.note(note);
}

void checkSampleRates(Probe &probe) {
    probe.rule("every sample finite and written, nothing past the block, at every rate and block size");
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        for (std::uint32_t blockSize : {1u, 64u, 512u, 4096u}) {
            auto instrument = load(probe, rate, blockSize);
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
        }
    }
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
        std::sort(frames.begin(), frames.end());
        for (std::uint32_t at : frames) {
            static constexpr unsigned char kStatus[] = {0x90, 0x80, 0xB0, 0xE0};
            const auto status = static_cast<unsigned char>(kStatus[kind(probe.random())] | byte(probe.random()) % 16);
            queueNote(*instrument, at, status, static_cast<unsigned char>(byte(probe.random())),
                      static_cast<unsigned char>(byte(probe.random())));
        }
        renderChecked(probe, *instrument, kBlock, kBlock, std::to_string(count) + " events");
        renderChecked(probe, *instrument, kBlock, kBlock, "the block after " + std::to_string(count) + " events");
    }
}

void checkOddArguments(Probe &probe) {
    probe.rule("odd rates, empty blocks and control values out of range give a refusal or harmless output");
    for (double rate : {1.0, 768000.0}) {
        probe.step("instantiate at " + std::to_string(static_cast<long long>(rate)) + " Hz");
        std::string error;
        auto instrument = Lv2Instance::load(probe.options().pluginPath, {rate, 256}, error, probe.options().pluginId);
        if (instrument == nullptr) {
            probe.note("refuses " + std::to_string(static_cast<long long>(rate)) + " Hz");
            continue;
        }
        queueNote(*instrument, 0, 0x90, 100, 127);
        for (int block = 0; block < 8; ++block) {
            renderChecked(probe, *instrument, 256, 256, std::to_string(static_cast<long long>(rate)) + " Hz");
        }
    }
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
    instances.clear();
    probe.step("create, run and free 100 times");
    for (int i = 0; i < 100; ++i) {
        auto instance = load(probe, 48000.0, 64);
        renderChecked(probe, *instance, 64, 64, "a new instance");
    }
}

void checkEditor(Probe &probe) {
    probe.rule("the X11 editor opens in a window of ours, idles and closes, twice");
    std::string error;
    auto hosted = openLv2Instrument(probe.options().pluginPath, probe.options().pluginId, {48000.0, 256}, error);
    if (hosted == nullptr) probe.failFatally(error);
    if (!hosted->hasEditor()) {
        probe.skip("the plug-in has no X11 editor");
        return;
    }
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
    {"odd-arguments", "1 Hz and 768 kHz, empty blocks, controls out of range", checkOddArguments},
    {"many-instances", "16 at once, then 100 created and freed", checkManyInstances},
    {"editor", "open, idle and close twice in a window of ours", checkEditor},
};

}  // namespace

std::span<const Check> lv2Checks() {
    return kChecks;
}

}  // namespace quorvane::host::validator
