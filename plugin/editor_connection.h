// What the instrument's effect and its editor share, and how the effect makes its editor.
//
// The two never see each other's type. The effect owns everything here and gives its editor
// references to the parameter block, the voice it draws, the small state below and a way to change
// parameters; the editor is defined in editor/ and made through `createSynthEditor`.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/parameters.h"
#include "engine/voice.h"
#include "plugin/audio_effect.h"

namespace quorvane {

// The two values that cross from the editor to the renderer and back, each one relaxed atomic:
// a reader sees the old or the new value, and a redraw request that races with its own clearing
// is renewed by the next block.
class EditorState {
public:
    // User-interface thread writes it while the left button, pressed inside the pad, is down;
    // the renderer reads it once per block: while it is set the loudness target does not decay.
    void setPadHeld(bool held) { padHeld_.store(held ? 1 : 0, std::memory_order_relaxed); }
    bool padHeld() const { return padHeld_.load(std::memory_order_relaxed) != 0; }

    // Any thread, the audio thread included: only marks the editor for its next idle.
    void requestRedraw() { redrawRequested_.store(1, std::memory_order_relaxed); }
    // User-interface thread, at each idle: whether a redraw was requested since the last one.
    bool takeRedrawRequest() { return redrawRequested_.exchange(0, std::memory_order_relaxed) != 0; }

private:
    std::atomic<std::uint8_t> padHeld_{0};
    std::atomic<std::int32_t> redrawRequested_{0};
};

// The editor changes parameters only through these. User-interface thread.
class ParameterChanges {
public:
    // The effect's own parameter change, which the host is not told of.
    virtual void setParameter(std::int32_t index, float value) = 0;
    // The same change, then reported to the host as automation.
    virtual void setParameterAutomated(std::int32_t index, float value) = 0;

protected:
    ~ParameterChanges() = default;
};

struct EditorConnection {
    ParameterBlock &parameters;
    const VoiceState &voice;
    EditorState &state;
    ParameterChanges &changes;
};

// Defined by the editor. `effect` is the editor's owner in the VST 2 sense (the base class keeps
// it); everything the editor reads or writes comes through `connection`, which must outlive the
// editor. Null when there is no memory for it.
AEffEditor *createSynthEditor(AudioEffect *effect, const EditorConnection &connection);

}  // namespace quorvane
