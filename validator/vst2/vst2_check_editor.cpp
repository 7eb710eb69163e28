// The editor: opened in a real window of ours, idled and closed, twice, while another thread
// renders as a host's audio thread does.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "validator/parent_window.h"
#include "validator/vst2/vst2_check_support.h"
#include "validator/vst2/vst2_checks.h"

namespace quorvane::host::validator {
namespace {

using Clock = std::chrono::steady_clock;

// How long each opening of the editor is idled: enough for a first paint and a few timer ticks.
constexpr auto kIdleTime = std::chrono::milliseconds(400);
// With 400 ms of idling, a 15 ms pause allows at most 27 effEditIdle calls per opening, and fewer
// when the calls themselves take time.
constexpr auto kIdleInterval = std::chrono::milliseconds(15);
// How long the editor's own connection may take to remove its window after effEditClose.
constexpr auto kLongestWindowRemoval = std::chrono::milliseconds(500);
// Inclusive: a side of 8192 pixels passes and 8193 fails.
constexpr int kLargestEditor = 8192;

// Renders on a thread of its own until stopped, remembering the first fault it meets. Its probe
// reports only that fault: steps from two threads would interleave.
class RenderThread {
public:
    // The probe's callback uses mutex_ and fault_, which are constructed later. That holds because
    // nothing reports through it until the thread runs, and thread_ is the last member to be
    // initialized. Keep thread_ last, or run() could start on members that do not exist yet.
    RenderThread(Vst2Instance &instance, const ValidateOptions &options)
        : probe_([this](std::string_view kind, std::string_view text) { keep(kind, text); }, options),
          buffers_(instance, 256),
          thread_([this, &instance] { run(instance); }) {}
    ~RenderThread() { stop(); }

    // May be called more than once: after the first join the thread is no longer joinable, so the
    // destructor's call does nothing more.
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::string fault() {
        std::lock_guard lock(mutex_);
        return fault_;
    }
    long blocks() const { return blocks_; }

private:
    // Called on the render thread. Later faults are dropped, since they may only follow from the
    // first.
    void keep(std::string_view kind, std::string_view text) {
        if (kind != "fail") return;
        std::lock_guard lock(mutex_);
        if (fault_.empty()) fault_ = text;
    }
    void run(Vst2Instance &instance) {
        Vst2EventList events;
        try {
            // Renders back to back without pacing. Note 62 starts in blocks 0, 64, 128 and ends in
            // blocks 32, 96, 160, so notes begin and end while the editor is in use.
            for (long block = 0; !stopping_; ++block) {
                events.clear();
                if (block % 64 == 0) events.addMidi(0, 0x90, 62, 90);
                if (block % 64 == 32) events.addMidi(17, 0x80, 62, 0);
                if (events.size() > 0) sendEvents(probe_, instance, events);
                buffers_.render(probe_, instance, 256, "while the editor was open");
                // Counted after render returns, so a block that fails is not included.
                blocks_ = block + 1;
            }
        } catch (const CheckFailed &) {
        }
    }

    Probe probe_;
    AudioBuffers buffers_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> blocks_{0};
    std::mutex mutex_;
    std::string fault_;
    std::thread thread_;
};

}  // namespace

void checkEditor(Probe &probe) {
    probe.rule("a plug-in's editor opens in the host's window, is idled and closes while audio renders");
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 256);
    if (!instance->identity().hasFlag(vst2::effFlagsHasEditor)) {
        probe.skip("the plug-in has no editor (effFlagsHasEditor is clear)");
        return;
    }
    std::string why;
    auto window = ParentWindow::open(640, 480, why);
    if (window == nullptr) {
        probe.skip(why);
        return;
    }
    // The answer to this early request is not judged; some hosts ask for the size first, and the
    // plug-in only has to survive it.
    vst2::ERect *before = nullptr;
    probe.step("effEditGetRect before the editor opened");
    instance->dispatch(vst2::effEditGetRect, 0, 0, &before);

    probe.step("effMainsChanged(1)");
    instance->resume();
    // Declared after the instance and the window, so it is destroyed before them: whichever way
    // this function is left, the thread is joined while the instance still exists.
    RenderThread renderer(*instance, probe.options());
    int opened = 0;
    // The second round shows whether the first close left the editor able to open again.
    for (int round = 1; round <= 2; ++round) {
        const std::string which = round == 1 ? "" : " a second time";
        probe.step("effEditOpen" + which);
        const vst2::intptr answer = instance->dispatch(vst2::effEditOpen, 0, 0, window->handle());
        window->pump();
        if (answer != 0) {
            ++opened;
            // Starts null each round, so a plug-in that stores no rectangle is told apart from one
            // that does.
            vst2::ERect *rect = nullptr;
            probe.step("effEditGetRect with the editor open");
            instance->dispatch(vst2::effEditGetRect, 0, 0, &rect);
            if (rect == nullptr) {
                // Rendering ends before the fault is reported. The lines after this block
                // dereference rect, so they depend on fail not returning.
                renderer.stop();
                probe.fail("effEditGetRect gave no rectangle while the editor was open; hosts size their window by it");
            }
            const int width = rect->right - rect->left;
            const int height = rect->bottom - rect->top;
            if (width <= 0 || height <= 0 || width > kLargestEditor || height > kLargestEditor) {
                renderer.stop();
                probe.fail("effEditGetRect gave a " + std::to_string(width) + " x " + std::to_string(height) +
                           " rectangle; an editor is between 1 and " + std::to_string(kLargestEditor) +
                           " pixels wide and high");
            }
            probe.waitOfItsOwn(std::chrono::duration_cast<std::chrono::milliseconds>(kIdleTime).count());
            for (const auto end = Clock::now() + kIdleTime; Clock::now() < end;) {
                probe.step("effEditIdle" + which);
                instance->dispatch(vst2::effEditIdle);
                window->pump();
                std::this_thread::sleep_for(kIdleInterval);
            }
            // Looked at after the idling, so an editor that creates its window late, from a timer
            // or an idle call, still passes.
            if (window->childCount() == 0) {
                probe.fail("effEditOpen" + which + " answered " + std::to_string(answer) +
                           " but put no window into the host's window; the editor's window is a child of the "
                           "parent it is given");
            }
        }
        // Sent even when effEditOpen answered 0, so each open has its close.
        probe.step("effEditClose" + which);
        instance->dispatch(vst2::effEditClose);
        // The editor's own connection may take a moment to take its window away.
        int left = window->childCount();
        if (left > 0) probe.waitOfItsOwn(kLongestWindowRemoval.count());
        // Polls every 10 ms and ends as soon as the count reaches 0. Pumping matters here, as the
        // removal may depend on window events being handled.
        for (const auto end = Clock::now() + kLongestWindowRemoval; left > 0 && Clock::now() < end;) {
            window->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            left = window->childCount();
        }
        if (left > 0) {
            renderer.stop();
            probe.fail("after effEditClose" + which + ", " + std::to_string(left) +
                       " of the editor's windows remain in the host's window; closing the editor removes them");
        }
    }
    // Joined before its results are read, so the fault and the block count below are final.
    renderer.stop();
    // An exception cannot cross from the render thread, so its fault is raised again here, on the
    // check's own thread.
    if (!renderer.fault().empty()) probe.fail(renderer.fault());
    if (renderer.blocks() == 0) probe.fail("the render thread rendered nothing while the editor was open");

    // The plug-in stays usable after its editor has gone.
    AudioBuffers buffers(*instance, 256);
    // The other thread has ended, so this render is the sole user of the instance.
    buffers.render(probe, *instance, 256, "after the editor closed");
    instance->suspend();
    // An editor that refused both openings is noted, not failed.
    if (opened == 0) {
        probe.note("effEditOpen answered 0 with a display present: the editor did not open; " +
                   std::to_string(renderer.blocks()) + " blocks rendered meanwhile");
    } else {
        probe.note("opened in the host's window and closed, twice, while " + std::to_string(renderer.blocks()) +
                   " blocks rendered on another thread");
    }
}

}  // namespace quorvane::host::validator
