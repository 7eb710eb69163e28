// Base classes of our own for a VST 2 plug-in and its editor.
//
// `AudioEffect` owns the `AEffect` record that the host holds, routes the host's requests to
// virtual operations and gives every request the plug-in does not override a harmless default.
// `AudioEffectX` adds the requests of the 2.x level (events, pins, capabilities). `AEffEditor`
// is the editor object the host opens in its own window.
//
// Threads: the host calls the dispatcher from its user-interface thread and, for some requests,
// from its audio thread; `process` and `processReplacing` only from the audio thread.
#pragma once

#include <cstdint>

#include "interfaces/vst2.h"

namespace quorvane {

using vst2::AEffect;
using vst2::audioMasterCallback;
using vst2::ERect;
using vst2::intptr;
using vst2::VstEvents;
using vst2::VstPinProperties;

class AEffEditor {
public:
    AEffEditor() = default;
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor &) = delete;
    AEffEditor &operator=(const AEffEditor &) = delete;

    // User-interface thread. Stores the address of the editor's rectangle into *rect.
    virtual std::int32_t getRect(ERect **rect);
    // User-interface thread. `window` is the host's window that is to hold the editor.
    virtual std::int32_t open(void *window);
    virtual void close() {}
    // User-interface thread, called periodically: shows what changed since the last idle.
    virtual void idle() {}
};

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
    // Deletes the editor, if any.
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect &) = delete;
    AudioEffect &operator=(const AudioEffect &) = delete;

    AEffect *getAeffect() { return &cEffect; }

    // Either thread. Routes one host request; see audio_effect.cpp for the defaults.
    virtual intptr dispatcher(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void setProgram(std::int32_t) {}
    virtual std::int32_t getProgram() { return 0; }
    virtual void setProgramName(char *) {}
    virtual void getProgramName(char *name) { name[0] = '\0'; }
    virtual void getParameterLabel(std::int32_t, char *) {}
    virtual void getParameterDisplay(std::int32_t, char *) {}
    virtual void getParameterName(std::int32_t, char *) {}
    // Either thread. The rate and the largest block the host will render; neither is kept here.
    virtual void setSampleRate(float) {}
    virtual void setBlockSize(std::int32_t) {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual intptr getChunk(void **, bool) { return 0; }
    virtual intptr setChunk(void *, intptr, bool) { return 0; }

    // Either thread: the host may automate from its audio thread.
    virtual void setParameter(std::int32_t, float) {}
    virtual float getParameter(std::int32_t) { return 0.0f; }

    // Audio thread: must not allocate, lock or call the system.
    virtual void process(float **, float **, std::int32_t) {}
    virtual void processReplacing(float **, float **, std::int32_t) {}

    // Records the editor (owned from now on) and announces it in the flags.
    void setEditor(AEffEditor *newEditor);
    AEffEditor *getEditor() const { return editor; }

protected:
    void setNumInputs(std::int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(std::int32_t outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(std::int32_t id) { cEffect.uniqueID = id; }
    void setVersion(std::int32_t version) { cEffect.version = version; }
    void canProcessReplacing(bool state);
    void setFlag(std::int32_t flag, bool state);
    bool hasFlag(std::int32_t flag) const { return (cEffect.flags & flag) != 0; }
    intptr callHost(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt);

    AEffEditor *editor = nullptr;
    audioMasterCallback audioMaster;
    AEffect cEffect{};
};

class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    intptr dispatcher(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt) override;

    // Audio thread, between render calls.
    virtual std::int32_t processEvents(VstEvents *) { return 0; }
    virtual bool getOutputProperties(std::int32_t, VstPinProperties *) { return false; }
    virtual bool getInputProperties(std::int32_t, VstPinProperties *) { return false; }
    virtual std::int32_t canDo(const char *) { return 0; }
    virtual std::int32_t getPlugCategory();

protected:
    void isSynth(bool state) { setFlag(vst2::effFlagsIsSynth, state); }
    // Asks the host for MIDI (and other) events.
    void wantEvents(std::int32_t filter = 1);
};

}  // namespace quorvane
