// An LV2 instrument, found through lilv and driven as a host drives it: MIDI in as an atom
// sequence with each event on its frame, audio out of its first two audio outputs.
//
// `Lv2Instance` loads the plug-in from a bundle directory or by its URI, gives it the features
// instruments ask for (URID map and unmap, options with the sample rate and block lengths, bounded
// block lengths, a worker), refuses one that requires any other, connects every port to a buffer
// of its own (control inputs at their defaults) and runs it in blocks of at most the block size it
// was given.
//
// Threads: everything runs on the caller's thread; the audio path of `render` allocates nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::hosting::lv2 {

struct Lv2Settings {
    double sampleRate = 44100.0;
    std::uint32_t blockSize = 512;
    // A plug-in with no audio output is refused unless this is false (a validator runs one all
    // the same); `render` then writes silence to the channels it is given.
    bool needsAudio = true;
};

// What `load` tells beside its result, for a caller that wants to tell its causes apart.
struct Lv2LoadReport {
    // Time spent reading the plug-ins' descriptions: the host's own, before the plug-in's code runs.
    std::chrono::steady_clock::duration readingTime{};
    // A feature the plug-in requires that is not offered (the load then failed), else empty.
    std::string unofferedFeature;
};

struct Lv2ControlInfo {
    std::uint32_t port;
    std::string symbol;
    std::string name;
    float minimum;
    float maximum;
    float defaultValue;
};

class Lv2Instance {
public:
    // `plugin` is a bundle directory or a plug-in URI, looked up in the bundles on LV2_PATH (else
    // ~/.lv2 and the system's folders). In a bundle `id`, when not empty, names the plug-in's URI;
    // otherwise the bundle's first plug-in is taken. On failure returns null and sets `error` to
    // one line. `report`, where given, is filled in either way.
    static std::unique_ptr<Lv2Instance> load(const std::string &plugin, const Lv2Settings &settings, std::string &error,
                                             const std::string &id = {}, Lv2LoadReport *report = nullptr);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance &) = delete;
    Lv2Instance &operator=(const Lv2Instance &) = delete;

    const std::string &uri() const;
    const std::string &name() const;
    std::uint32_t audioOutputs() const;
    // Each audio output's buffer, as the last render left it.
    const float *const *outputChannels() const;
    const std::vector<Lv2ControlInfo> &controls() const;

    // Sets a control input by its index among the control inputs; false when out of range.
    bool setControl(std::size_t control, float value);
    float control(std::size_t control) const;
    // The value a control output held after the last run, by its port index (NaN for other ports).
    float outputControl(std::uint32_t port) const;

    // Queues a MIDI message for the next render, at `frame` of it. False when the sequence is full.
    bool queueMidi(std::uint32_t frame, const unsigned char *bytes, std::uint32_t size);
    // Queues an atom (type and body) for the events port, as an editor's message travels.
    bool queueAtom(std::uint32_t frame, std::uint32_t type, const void *body, std::uint32_t size);
    // Maps a URI as the plug-in's own map does.
    std::uint32_t mapUri(const char *uri);

    // Fills every audio output's whole buffer (the block size) with `value`, so that a check can
    // tell afterwards what the plug-in wrote.
    void fillOutputs(float value);
    // The Turtle files of the bundle that holds `plugin` (a bundle directory or a URI), read
    // without instantiating anything, so that a bundle whose description is broken is still found.
    static std::vector<std::string> bundleTurtle(const std::string &plugin, std::string &error);

    // Activation, as a host switches processing on and off; the plug-in is active once loaded.
    void activate();
    void deactivate();

    // The plug-in's X11 editor, where it has one: the binary's path and the UI's URI.
    struct X11Editor {
        std::string uri;
        std::string binary;
        std::string bundle;
        std::vector<std::string> requiredFeatures;
    };
    const X11Editor *x11Editor() const;
    // The URID map the plug-in was given, for its editor.
    void *uridMapFeature();
    // A control port by its port index; false when it is no control input.
    bool setPortControl(std::uint32_t port, float value);
    // The port index of each control output.
    std::vector<std::uint32_t> outputControlPorts() const;
    std::uint32_t eventsPort() const;

    // Runs the plug-in over `frames` samples in one call (at most the block size; 0 is allowed),
    // writing its first two audio outputs (a mono plug-in's one output goes to both) and
    // emptying the queue.
    void render(std::uint32_t frames, float *left, float *right);
    // Tells a running plug-in a new sample rate through its options interface; false when it
    // has none.
    bool setSampleRate(double rate);

    // The plug-in's state (the state extension) as the host keeps it in a project, and back.
    std::string saveState();
    bool restoreState(const std::string &state);

    // The presets (pset:Preset) that apply to the plug-in, by label, as hosts' preset menus list
    // them; and one restored by its URI, its port values and state as a host applies them.
    struct Preset {
        std::string uri;
        std::string label;
    };
    std::vector<Preset> presets();
    bool loadPreset(const std::string &uri);

    struct Impl;

private:
    explicit Lv2Instance(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::hosting::lv2
