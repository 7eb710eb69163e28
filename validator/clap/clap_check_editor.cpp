// The editor: embedded in a real window of ours, shown, driven by its timers and descriptors,
// and destroyed, twice, while another thread processes as a host's audio thread does.
#include <atomic>
#include <chrono>
#include <thread>

#include "validator/clap/clap_check_support.h"
#include "validator/clap/clap_checks.h"
#include "validator/parent_window.h"

namespace quorvane::host::validator::clap_checks {
namespace {

using Clock = std::chrono::steady_clock;
// Each pass sleeps for at least kTick, so 400 ms gives at most 27 passes per opening (400 / 15,
// rounded up).
constexpr auto kShownTime = std::chrono::milliseconds(400);
constexpr auto kTick = std::chrono::milliseconds(15);
// Bounds the size an editor may report and also sizes the parent window, which is 8192 / 8 = 1024
// on each side.
constexpr std::uint32_t kLargestEditor = 8192;

}  // namespace

void checkEditor(Probe &probe) {
    probe.rule("an embedded editor opens in the host's window, runs on the host's timers, and closes cleanly");
    if (!ParentWindow::displayNamed()) {
        probe.skip("no display");
        return;
    }
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id, {44100.0, 256});
        if (instance->extension<::clap::PluginGui>(::clap::kExtGui) == nullptr) {
            probe.note(id + ": no editor");
            continue;
        }
        // The thread captures these flags and `instance` by reference, so the exits below set
        // `stop` and join before leaving. Destroying a std::thread that is still joinable would
        // terminate the process.
        std::atomic<bool> stop{false};
        std::atomic<bool> failed{false};
        std::thread audio([&] {
            while (!stop) {
                // An error is only recorded here and reported after the join, which keeps the
                // probe off the audio thread.
                if (instance->process(256) == ::clap::kProcessError) failed = true;
            }
        });
        // Each opening gets a new parent window but the same instance, so the second shows whether
        // the plug-in can open again after a close.
        for (int opening = 0; opening < 2; ++opening) {
            std::string why;
            auto parent = ParentWindow::open(kLargestEditor / 8, kLargestEditor / 8, why);
            // Without a window the whole check is skipped, the remaining plug-ins included.
            if (parent == nullptr) {
                stop = true;
                audio.join();
                probe.skip(why);
                return;
            }
            probe.step("gui create, get_size, set_parent and show");
            std::uint32_t width = 0, height = 0;
            const bool opened = instance->openEditor(reinterpret_cast<std::uintptr_t>(parent->handle()), width, height);
            if (!opened) {
                stop = true;
                audio.join();
                probe.fail(id + ": the editor did not open embedded in our window");
            }
            // 8192 itself passes; 0 or 8193 in either direction fails.
            if (width == 0 || height == 0 || width > kLargestEditor || height > kLargestEditor) {
                stop = true;
                audio.join();
                probe.fail(id + ": an editor of " + std::to_string(width) + " x " + std::to_string(height));
            }
            probe.step("run the editor's timers and descriptors");
            for (auto end = Clock::now() + kShownTime; Clock::now() < end;) {
                parent->pump();
                instance->runTimers();
                instance->pollDescriptors(0);
                std::this_thread::sleep_for(kTick);
            }
            if (parent->childCount() == 0) probe.note(id + ": the editor put no window inside ours");
            probe.step("gui hide and destroy");
            // The editor is closed before `parent` goes out of scope, so its window does not lose
            // the one it sits in. Audio keeps running meanwhile.
            instance->closeEditor();
            parent->pump();
        }
        stop = true;
        audio.join();
        if (failed) probe.fail(id + ": process answered an error while the editor was open");
        if (instance->threadViolations() > 0)
            probe.fail(id + ": main-thread host calls came on another thread while the editor was open");
    }
}

}  // namespace quorvane::host::validator::clap_checks
