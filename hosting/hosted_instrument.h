// A plug-in as the render command, the editor window and the validator's shared parts drive it,
// whatever its format: its identity and parameters, blocks of stereo (or any count of) float
// outputs with MIDI messages at frame offsets, and its editor in a parent window.
//
// Each format's loader lives in a folder of its own (`hosting/vst2/`, ...) and implements this
// interface; `openInstrument` picks the loader by the file it is given. Everything here runs on
// the caller's thread: the caller is both the user-interface and the audio thread of its host.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorvane::host {

// What our hosts play at when nobody says otherwise: the render command's defaults, too.
inline constexpr std::int32_t kDefaultSampleRate = 44100;
inline constexpr std::int32_t kDefaultBlockSize = 512;

struct InstanceSettings {
    double sampleRate = kDefaultSampleRate;
    std::int32_t blockSize = kDefaultBlockSize;
};

// One MIDI channel message of one to three bytes, `frame` frames after the start of its block.
struct BlockEvent {
    std::int32_t frame = 0;
    std::array<unsigned char, 3> bytes{};
    std::uint8_t size = 0;
};

// One row of the identity the render command prints: "vendor", "Acme".
struct IdentityRow {
    std::string label;
    std::string text;
};

class HostedInstrument {
public:
    virtual ~HostedInstrument() = default;

    virtual const InstanceSettings &settings() const = 0;
    // The format's own rows describing the plug-in, in the order a reader wants them.
    virtual std::vector<IdentityRow> identityRows() = 0;
    virtual std::int32_t outputCount() const = 0;

    // Texts are printable (control characters replaced) and bounded whatever the plug-in wrote.
    virtual std::int32_t parameterCount() const = 0;
    virtual std::string parameterName(std::int32_t index) = 0;
    virtual std::string parameterLabel(std::int32_t index) = 0;
    virtual std::string parameterDisplay(std::int32_t index) = 0;
    // Values on the plug-in's normalised 0..1 scale.
    virtual float parameter(std::int32_t index) = 0;
    virtual void setParameter(std::int32_t index, float value) = 0;

    // The plug-in's presets by name, as its format lists them to a host's preset menu; empty
    // where it has none or its format lists none.
    virtual std::vector<std::string> presetNames() { return {}; }
    // Loads the preset of this name (as presetNames gives it) the way a host's preset menu does.
    // False where there is none of that name or the plug-in refuses it.
    virtual bool loadPreset(const std::string &) { return false; }

    // Switches processing on and off; each is passed on only when it changes the state.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Hands over the block's events (in frame order, each frame below `frames`) and renders
    // `frames` frames, at most the block size, into `outputs()`.
    virtual void process(std::span<const BlockEvent> events, std::int32_t frames) = 0;
    virtual const float *const *outputs() const = 0;
    // What the plug-in asked of the host while it ran, in a few words for the closing report.
    virtual std::string hostRequests() const = 0;

    // The editor, where the plug-in has one. `parent` is the native parent window (an X11 window
    // id, an HWND). The size is in pixels; false where the plug-in gives none (yet).
    virtual bool hasEditor() const = 0;
    virtual bool editorSize(int &width, int &height) = 0;
    virtual bool openEditor(std::uintptr_t parent) = 0;
    virtual void idleEditor() = 0;
    virtual void closeEditor() = 0;
};

// Opens the plug-in at `path` (a module file, or a bundle for formats that have them) with the
// loader its name asks for; `id` picks one plug-in where a file holds several, and is empty
// otherwise. On failure returns null with `error` set to one line.
std::unique_ptr<HostedInstrument> openInstrument(const std::string &path, const std::string &id,
                                                 const InstanceSettings &settings, std::string &error);

}  // namespace quorvane::host
