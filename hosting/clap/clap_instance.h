// One CLAP plug-in, created and driven as a host drives it.
//
// `ClapInstance` creates the plug-in through the module's factory with a host record of our own,
// initialises and activates it, lays out audio buffers from its audio ports, and hands it one
// block of events and audio at a time. It keeps what the plug-in reports or asks of the host
// (parameter values and gestures, flush and callback requests, timers, file descriptors, log
// lines, calls on the wrong thread), so that callers and checks can look at them.
//
// Threads: the thread that creates the instance is the host's main thread. `process` may be
// called from another thread, which the thread-check extension then reports as the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosting/clap/clap_events.h"
#include "hosting/clap/clap_module.h"
#include "interfaces/clap.h"

namespace quorvane::hosting::clap {

struct ClapSettings {
    double sampleRate = 44100.0;
    std::uint32_t maxFrames = 512;
};

// A parameter as the plug-in describes it, its texts cut to their fields.
struct ClapParam {
    ::clap::Id id = 0;
    std::uint32_t flags = 0;
    void *cookie = nullptr;
    std::string name;
    std::string module;
    double minValue = 0.0;
    double maxValue = 0.0;
    double defaultValue = 0.0;
};

class ClapInstance {
public:
    // More channels than this on one port is taken as a broken record rather than allocated for.
    static constexpr std::uint32_t kMaxChannels = 64;
    static constexpr std::uint32_t kMaxPorts = 64;

    // Creates, initialises and activates the plug-in with id `pluginId` (empty: the module's first).
    // On failure returns null and sets `error` to one line. The module must
    // outlive the instance.
    static std::unique_ptr<ClapInstance> create(const ClapModule &module, const std::string &pluginId,
                                                const ClapSettings &settings, std::string &error);

    // Closes an open editor, stops processing, deactivates and destroys the plug-in.
    ~ClapInstance();
    ClapInstance(const ClapInstance &) = delete;
    ClapInstance &operator=(const ClapInstance &) = delete;

    const ::clap::Plugin *plugin() const { return plugin_; }
    const ClapDescription &description() const { return description_; }
    const ClapSettings &settings() const { return settings_; }
    template <typename Extension>
    const Extension *extension(const char *id) const {
        return static_cast<const Extension *>(plugin_->getExtension(plugin_, id));
    }

    // ---- Lifecycle ----
    bool active() const { return active_; }
    // Processing is started by the first `process` where nobody started it before.
    bool startProcessing();
    void stopProcessing();
    bool processing() const { return processing_; }
    // Deactivates (stopping processing first) if active, then activates with these settings and
    // starts processing.
    bool reactivate(const ClapSettings &settings);
    void deactivate();
    void reset();

    // ---- Audio ----
    std::uint32_t outputChannelCount() const { return static_cast<std::uint32_t>(outputPointers_.size()); }
    // The events of the next block; `process` empties it.
    InputEventList &events() { return inputEvents_; }
    // Renders `frames` (at most the settings' maximum) from the events queued since the last call,
    // and returns the plug-in's status. Silent inputs, if the plug-in has any.
    ::clap::ProcessStatus process(std::uint32_t frames);
    // The output channels of the last block, every port's channels in port order.
    const float *const *outputs() const { return outputPointers_.data(); }
    // What the output channels hold before the plug-in writes a block: a checker fills them with
    // not-a-number to see what was left unwritten. Without a fill the channels hold zeros at first
    // and then what the plug-in wrote, as in any host. The frames past the block hold the fill
    // (or zeros), and any change there counts as a write past the block's end.
    void setOutputFill(float value) {
        outputFill_ = value;
        fillBlock_ = true;
        markedFrom_ = settings_.maxFrames;
    }
    std::int64_t writesPastBlock() const { return writesPastBlock_; }
    // In place, each input port paired with an output port of as many channels is handed that
    // output's buffers, holding the input's samples (a host saving memory does this).
    void setInPlace(bool inPlace) { inPlace_ = inPlace; }
    std::size_t inPlacePairs() const { return inPlacePairs_.size(); }
    // Where the host writes the input channels of the next block (silence by default).
    float *const *inputs() { return inputPointers_.data(); }
    std::uint32_t inputChannelCount() const { return static_cast<std::uint32_t>(inputPointers_.size()); }

    // ---- Parameters ----
    const std::vector<ClapParam> &params() const { return params_; }
    const ClapParam *param(::clap::Id id) const;
    bool paramValue(::clap::Id id, double &value) const;
    // The plug-in's text for `value`, or empty when it has none.
    std::string paramText(::clap::Id id, double value) const;
    bool paramFromText(::clap::Id id, const std::string &text, double &value) const;
    // Hands the queued input events to the parameter flush, collecting what the plug-in reports.
    // Outside processing only, as the interface asks; while processing the events wait for the
    // next block.
    void flushParams();

    // ---- State ----
    bool saveState(std::vector<std::uint8_t> &bytes) const;
    // `chunk`: the most bytes one read call hands over, to try plug-ins against short reads.
    bool loadState(const std::vector<std::uint8_t> &bytes, std::size_t chunk = SIZE_MAX) const;

    // ---- Editor ----
    // Creates the editor embedded in `parent` (an X11 Window id or an HWND) with the platform's
    // window api and shows it; a `scale` other than 1 is offered through set_scale first, as a
    // host on a dense screen does. Returns false if the plug-in has no editor or refuses.
    bool openEditor(std::uintptr_t parent, std::uint32_t &width, std::uint32_t &height, double scale = 1.0);
    void closeEditor();
    bool editorOpen() const { return editorOpen_; }

    // ---- What the plug-in reported or asked for ----
    const std::vector<ReportedEvent> &reported() const { return outputEvents_.events(); }
    void clearReported() { outputEvents_.clear(); }
    // Runs what the plug-in asked the main thread to do: a requested callback, a requested
    // parameter flush (outside processing), and every timer whose period has passed.
    void serviceMainThread();
    // Calls every registered timer once, and every registered descriptor's handler that `poll`
    // finds ready, waiting at most `timeoutMs`.
    void runTimers();
    void pollDescriptors(int timeoutMs);
    int flushRequests() const { return flushRequests_.load(std::memory_order_relaxed); }
    std::size_t timerCount() const { return timers_.size(); }
    // Main-thread-only host calls the plug-in made on another thread, and the reverse.
    int threadViolations() const { return threadViolations_.load(std::memory_order_relaxed); }
    const std::vector<std::string> &log() const { return log_; }

    // The host record the plug-in was given, routed back to its instance.
    static ClapInstance *owner(const ::clap::Host *host);
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
    bool onAudioThread() const;
    void noteThreadViolation() { threadViolations_.fetch_add(1, std::memory_order_relaxed); }

private:
    ClapInstance(const ClapDescription &description, const ClapSettings &settings);
    bool activate(std::string &error);
    void layOutAudio();
    void readParams();

    struct Timer {
        ::clap::Id id;
        std::uint32_t periodMs;
    };
    struct Descriptor {
        int fd;
        std::uint32_t flags;
    };

    friend struct HostCalls;

    ClapDescription description_;
    ClapSettings settings_;
    ::clap::Host host_{};
    const ::clap::Plugin *plugin_ = nullptr;
    std::thread::id mainThread_;
    bool initialised_ = false;
    bool active_ = false;
    bool processing_ = false;
    std::atomic<bool> inProcess_{false};
    bool editorOpen_ = false;
    std::int64_t steadyTime_ = 0;
    float outputFill_ = 0.0f;
    bool fillBlock_ = false;
    // Every output channel holds the fill from this frame on. Only the frames a block wrote, or
    // those a plug-in changed past it, are filled again, so that a host calling with whole
    // blocks pays nothing for the check.
    std::size_t markedFrom_ = 0;
    bool inPlace_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> inPlacePairs_;  // input port, output port
    std::vector<::clap::AudioBuffer> inPlaceInputs_;
    std::int64_t writesPastBlock_ = 0;

    std::vector<std::vector<float>> outputData_;
    std::vector<std::vector<float>> inputData_;
    std::vector<float *> outputPointers_;
    std::vector<float *> inputPointers_;
    std::vector<::clap::AudioBuffer> outputBuffers_;
    std::vector<::clap::AudioBuffer> inputBuffers_;

    std::vector<ClapParam> params_;
    InputEventList inputEvents_;
    OutputEventList outputEvents_;

    std::atomic<int> flushRequests_{0};
    std::atomic<bool> flushPending_{false};
    std::atomic<bool> callbackPending_{false};
    std::atomic<int> threadViolations_{0};
    std::vector<Timer> timers_;
    ::clap::Id nextTimerId_ = 1;
    std::vector<Descriptor> descriptors_;
    std::vector<std::string> log_;
};

}  // namespace quorvane::hosting::clap
