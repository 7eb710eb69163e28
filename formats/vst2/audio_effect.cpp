/*
 * Connects the C record a host holds to a C++ object with virtual methods. The constructor fills
 * the record with plain entry functions and the object's own address; each entry gets the object
 * back from the record and calls the matching virtual. Requests go to the most derived dispatcher
 * first: AudioEffectX answers those of its level and hands the rest to AudioEffect, where an
 * unknown one is answered 0. The record is a member of the object, so both end together when the
 * host sends the close request.
 */
#include "formats/vst2/audio_effect.h"

namespace quorvane {
namespace {

// The constructor stores the pointer as an AudioEffect, so the cast back from void must name that
// same type and not a derived one. A null result makes the entries below do nothing or answer 0.
AudioEffect *effectOf(AEffect *record) {
    return record != nullptr ? static_cast<AudioEffect *>(record->object) : nullptr;
}

intptr VST_CALLBACK dispatchEntry(AEffect *record, std::int32_t opcode, std::int32_t index, intptr value, void *ptr,
                                  float opt) {
    AudioEffect *effect = effectOf(record);
    if (effect == nullptr) return 0;
    // Closing is handled here and not in the virtual dispatcher, because the object is gone
    // afterwards. close() runs first, while the derived parts still exist. After the delete the
    // host's record is invalid as well, so nothing may touch it.
    if (opcode == vst2::effClose) {
        effect->close();
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

void VST_CALLBACK processEntry(AEffect *record, float **inputs, float **outputs, std::int32_t frames) {
    if (AudioEffect *effect = effectOf(record)) effect->process(inputs, outputs, frames);
}

void VST_CALLBACK processReplacingEntry(AEffect *record, float **inputs, float **outputs, std::int32_t frames) {
    if (AudioEffect *effect = effectOf(record)) effect->processReplacing(inputs, outputs, frames);
}

void VST_CALLBACK setParameterEntry(AEffect *record, std::int32_t index, float value) {
    if (AudioEffect *effect = effectOf(record)) effect->setParameter(index, value);
}

float VST_CALLBACK getParameterEntry(AEffect *record, std::int32_t index) {
    AudioEffect *effect = effectOf(record);
    return effect != nullptr ? effect->getParameter(index) : 0.0f;
}

}  // namespace

// Without an override there is no rectangle: the host's pointer is set to null, so it cannot go on
// using an old value, and the answer is 0.
std::int32_t AEffEditor::getRect(ERect **rect) {
    if (rect != nullptr) *rect = nullptr;
    return 0;
}

std::int32_t AEffEditor::open(void *) {
    return 0;
}

// The record starts zeroed, so no flag is set and the unique ID is 0 until a derived class sets
// them. One input and two outputs are just starting values, which setNumInputs and setNumOutputs
// replace.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams)
    : audioMaster(audioMaster) {
    cEffect.magic = vst2::kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
}

// Runs after the derived class has been destroyed, so the editor's destructor must not use
// anything that belonged to the derived plug-in. With no editor the delete does nothing.
AudioEffect::~AudioEffect() {
    delete editor;
}

// The flag follows the pointer: passing null withdraws the announcement.
void AudioEffect::setEditor(AEffEditor *newEditor) {
    editor = newEditor;
    setFlag(vst2::effFlagsHasEditor, newEditor != nullptr);
}

// Changes the given bits and keeps the others: with flags at 5, setting 2 gives 7, and clearing 1
// from that gives 6.
void AudioEffect::setFlag(std::int32_t flag, bool state) {
    if (state) {
        cEffect.flags |= flag;
    } else {
        cEffect.flags &= ~flag;
    }
}

void AudioEffect::canProcessReplacing(bool state) {
    setFlag(vst2::effFlagsCanReplacing, state);
}

// Passes the record along so the host can tell which plug-in is calling. Without a host callback
// the answer is 0, which callers cannot tell from a host that answers 0.
intptr AudioEffect::callHost(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt) {
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// Requests of the 1.0 level. Text requests with no buffer, and editor requests without an
// editor, are answered 0 and do nothing.
intptr AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt) {
    // Only the name, label and display requests use ptr as text; the others cast ptr to their own
    // type.
    char *text = static_cast<char *>(ptr);
    switch (opcode) {
    case vst2::effOpen:
        open();
        return 0;
    case vst2::effSetProgram:
        setProgram(static_cast<std::int32_t>(value));
        return 0;
    case vst2::effGetProgram:
        return getProgram();
    case vst2::effSetProgramName:
        if (text != nullptr) setProgramName(text);
        return 0;
    case vst2::effGetProgramName:
        if (text != nullptr) getProgramName(text);
        return 0;
    case vst2::effGetParamLabel:
        if (text != nullptr) getParameterLabel(index, text);
        return 0;
    case vst2::effGetParamDisplay:
        if (text != nullptr) getParameterDisplay(index, text);
        return 0;
    case vst2::effGetParamName:
        if (text != nullptr) getParameterName(index, text);
        return 0;
    // The rate arrives in the float argument, whereas the block size and program number arrive in
    // value.
    case vst2::effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case vst2::effSetBlockSize:
        setBlockSize(static_cast<std::int32_t>(value));
        return 0;
    case vst2::effMainsChanged:
        if (value == 0) {
            suspend();
        } else {
            resume();
        }
        return 0;
    case vst2::effEditGetRect:
        return editor != nullptr ? editor->getRect(static_cast<ERect **>(ptr)) : 0;
    case vst2::effEditOpen:
        return editor != nullptr ? editor->open(ptr) : 0;
    case vst2::effEditClose:
        if (editor != nullptr) editor->close();
        return 0;
    case vst2::effEditIdle:
        if (editor != nullptr) editor->idle();
        return 0;
    case vst2::effIdentify:
        return vst2::kIdentifyAnswer;
    // A nonzero index asks for a single program instead of the whole bank. For setChunk, value
    // carries the size of the data in bytes.
    case vst2::effGetChunk:
        return ptr != nullptr ? getChunk(static_cast<void **>(ptr), index != 0) : 0;
    case vst2::effSetChunk:
        return ptr != nullptr ? setChunk(ptr, value, index != 0) : 0;
    default:
        return 0;
    }
}

// Derived from the flag that isSynth sets, so the category and the flag cannot disagree unless a
// subclass overrides this.
std::int32_t AudioEffectX::getPlugCategory() {
    return hasFlag(vst2::effFlagsIsSynth) ? vst2::kPlugCategSynth : vst2::kPlugCategUnknown;
}

void AudioEffectX::wantEvents(std::int32_t filter) {
    callHost(vst2::audioMasterWantMidi, 0, filter, nullptr, 0.0f);
}

// A subclass that overrides this should pass what it does not handle on to it, or the requests of
// both levels are lost.
intptr AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt) {
    switch (opcode) {
    // Unlike the pin requests below, ptr is handed on without a null test, so an override has to
    // check it.
    case vst2::effProcessEvents:
        return processEvents(static_cast<VstEvents *>(ptr));
    // The answer is the same for every index; a plug-in with parameters that must not be automated
    // has to override the dispatcher.
    case vst2::effCanBeAutomated:
        return 1;
    case vst2::effGetNumProgramCategories:
        return 1;
    case vst2::effConnectInput:
    case vst2::effConnectOutput:
        return 1;
    case vst2::effGetInputProperties:
        return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties *>(ptr)) ? 1 : 0;
    case vst2::effGetOutputProperties:
        return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties *>(ptr)) ? 1 : 0;
    case vst2::effGetPlugCategory:
        return getPlugCategory();
    // Carries two settings in one request and uses the same virtuals as the separate ones, block
    // size first, so an override of setSampleRate already sees the new block size.
    case vst2::effSetBlockSizeAndSampleRate:
        setBlockSize(static_cast<std::int32_t>(value));
        setSampleRate(opt);
        return 1;
    case vst2::effCanDo:
        return ptr != nullptr ? canDo(static_cast<const char *>(ptr)) : 0;
    case vst2::effKeysRequired:
        return 1;
    case vst2::effGetVstVersion:
        return 2;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

}  // namespace quorvane
