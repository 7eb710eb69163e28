// The instrument as a VST 2 host sees it: identity, parameters, MIDI input and rendering.
//
// `SynthEffect` is the VST 2 adapter around the format-neutral Instrument (core/instrument.h): it
// owns the instrument, the editor's connection to it and the editor, which it knows only as the
// base class's editor (formats/vst2/editor_adapter.h). It answers the host's requests from the
// core's identity and parameter table, and it is the connection's reporter: a knob step reaches
// the host as one audioMasterAutomate, and nothing marks a drag's begin or end.
//
// Threads: the host's audio thread renders and delivers events; its user-interface thread asks
// for texts, capabilities and pin properties and drives the editor; parameter requests may come
// on either. Nothing here locks: what crosses threads crosses inside the instrument.
#pragma once

#include <cstdint>

#include "core/instrument.h"
#include "core/instrument_editor_connection.h"
#include "formats/vst2/audio_effect.h"

namespace quorvane {

class EditorAdapter;

class SynthEffect : public AudioEffectX, private ParameterReporter {
public:
    explicit SynthEffect(audioMasterCallback audioMaster);
    ~SynthEffect() override;

    // Either thread.
    void setParameter(std::int32_t index, float value) override;
    float getParameter(std::int32_t index) override;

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

    // A resume asks for MIDI again; the voice survives a suspend untouched.
    void resume() override;

    // Audio thread, before the block in which the events sound, each on its frame.
    std::int32_t processEvents(VstEvents *events) override;
    // User-interface thread (hosts ask while building their views of the plug-in).
    bool getOutputProperties(std::int32_t index, VstPinProperties *properties) override;
    std::int32_t canDo(const char *text) override;

    Instrument &instrument() { return instrument_; }

    // Every request the base classes answer, and the standalone program's request for the editor
    // at 2x (interfaces/vst2_editor_scale.h), which no host sends.
    intptr dispatcher(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt) override;

private:
    // User-interface thread: the editor's knob drags.
    void beginEdit(ParameterIndex) override {}
    void reportChange(ParameterIndex index, float value) override;
    void endEdit(ParameterIndex) override {}

    void render(float **outputs, std::int32_t sampleFrames, OutputMode mode);

    Instrument instrument_;
    InstrumentEditorConnection editorConnection_{instrument_, *this};
    EditorAdapter *editorAdapter_ = nullptr;  // the base class's editor, ours
};

}  // namespace quorvane
