// The instrument as the host sees it: identity, parameters, MIDI input and rendering.
//
// `SynthEffect` owns the parameter block, the sine table, the voice, the state it shares with its editor, and the
// editor, which it knows only as the base class's editor (see plugin/editor_connection.h). The host's audio thread
// renders and delivers events; its user-interface thread asks for texts, capabilities and pin properties and drives
// the editor; parameter requests may come on either. Nothing here locks: every value that crosses threads is one
// relaxed atomic.
#pragma once

#include <cstdint>

#include "engine/parameters.h"
#include "engine/sine_table.h"
#include "engine/voice.h"
#include "plugin/audio_effect.h"
#include "plugin/editor_connection.h"
#include "plugin/note_queue.h"

namespace quorvane {

class SynthEffect : public AudioEffectX, private ParameterChanges {
public:
    static constexpr std::int32_t kUniqueId = vst2::fourCharCode("Quor");
    static constexpr std::int32_t kNumOutputs = 2;

    explicit SynthEffect(audioMasterCallback audioMaster);
    ~SynthEffect() override;

    // Either thread.
    void setParameter(std::int32_t index, float value) override;
    float getParameter(std::int32_t index) override;
    // User-interface thread: the editor's knob steps.
    void setParameterAutomated(std::int32_t index, float value) override;

    // Audio thread: render one block, replacing or adding to what the buffers hold.
    void process(float **inputs, float **outputs, std::int32_t sampleFrames) override;
    void processReplacing(float **inputs, float **outputs, std::int32_t sampleFrames) override;

    // User-interface thread: texts into the host's buffers, eight characters at most.
    void getParameterLabel(std::int32_t index, char *label) override;
    void getParameterDisplay(std::int32_t index, char *text) override;
    void getParameterName(std::int32_t index, char *text) override;

    // Either thread. Rates the voice cannot be rendered at are ignored: the last usable one stays,
    // so nothing a host sends may put a non-finite sample into its buffers.
    void setSampleRate(float rate) override;

    // The voice survives a suspend untouched; a resume asks for MIDI again.
    void suspend() override;
    void resume() override;

    // Audio thread, before the block in which the events sound, each on its frame.
    std::int32_t processEvents(VstEvents *events) override;
    // User-interface thread (hosts ask while building their views of the plug-in).
    bool getOutputProperties(std::int32_t index, VstPinProperties *properties) override;
    std::int32_t canDo(const char *text) override;

    ParameterBlock &parameters() { return parameters_; }
    const VoiceState &voice() const { return voice_; }
    const SineTable &sineTable() const { return sineTable_; }
    // Whether the editor's pad holds the voice; the renderer reads it once per block.
    bool padHeld() const { return editorState_.padHeld(); }

private:
    void render(float **outputs, std::int32_t sampleFrames, OutputMode mode);

    ParameterBlock parameters_;
    SineTable sineTable_;
    VoiceState voice_;
    EditorState editorState_;
    NoteQueue notes_;
};

}  // namespace quorvane
