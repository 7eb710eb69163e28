#include "plugin/synth_effect.h"

#include <new>
#include <string_view>

#include "plugin/parameter_text.h"

namespace quorvane {
namespace {

constexpr std::string_view kParameterLabel = "Units";
constexpr std::string_view kCapabilities[] = {"receiveVstEvents", "receiveVstMidiEvent"};

}  // namespace

SynthEffect::SynthEffect(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, kNumParameters) {
    setNumInputs(0);
    setNumOutputs(kNumOutputs);
    canProcessReplacing(true);
    setUniqueID(kUniqueId);
    isSynth(true);
    wantEvents(1);
    // Without memory for the editor the instrument still plays, and the host sees no editor flag.
    setEditor(createSynthEditor(this, {parameters_, voice_, editorState_, *this}));
    suspend();
}

// The editor goes first, while the parameters, the voice and the state it was given still exist;
// the base class, which would delete it after them, then finds none.
SynthEffect::~SynthEffect() {
    AEffEditor *ownEditor = editor;
    setEditor(nullptr);
    delete ownEditor;
}

void SynthEffect::setParameter(std::int32_t index, float value) {
    if (!isParameterIndex(index)) return;
    // Host automation, generic controls and restored projects all arrive here; the value is held
    // to the range the instrument itself produces, so nothing a host sends can reach the voice
    // as not-a-number.
    const auto parameter = static_cast<ParameterIndex>(index);
    parameters_.set(parameter, limitTo(value, 0.0f, kParameters[parameter].upperLimit));
    editorState_.requestRedraw();
}

void SynthEffect::setParameterAutomated(std::int32_t index, float value) {
    AudioEffectX::setParameterAutomated(index, value);
}

float SynthEffect::getParameter(std::int32_t index) {
    return isParameterIndex(index) ? parameters_.get(static_cast<ParameterIndex>(index)) : 0.0f;
}

void SynthEffect::render(float **outputs, std::int32_t sampleFrames, OutputMode mode) {
    float *const left = outputs != nullptr ? outputs[0] : nullptr;
    float *const right = outputs != nullptr ? outputs[1] : nullptr;
    // Without buffers nothing can be rendered: the block has no samples, and its notes act at once.
    const std::int32_t frames = left != nullptr && right != nullptr ? sampleFrames : 0;
    const float sampleRate = getSampleRate();
    // Each stretch between two notes is a block of its own to the renderer, so its block setup
    // sees the notes before it: a note-on holds the voice from its frame, a release lets the
    // loudness target decay from its frame. Without notes the block is rendered whole.
    notes_.playBlock(frames, parameters_, voice_, [&](std::int32_t start, std::int32_t count) {
        renderBlock(parameters_, voice_, sineTable_, sampleRate, padHeld(),
                    RenderTarget{left + start, right + start, count, mode});
    });
    editorState_.requestRedraw();
}

void SynthEffect::process(float **, float **outputs, std::int32_t sampleFrames) {
    render(outputs, sampleFrames, OutputMode::Accumulate);
}

void SynthEffect::processReplacing(float **, float **outputs, std::int32_t sampleFrames) {
    render(outputs, sampleFrames, OutputMode::Replace);
}

void SynthEffect::getParameterLabel(std::int32_t, char *label) {
    copyText(label, kParameterLabel, vst2::kParameterTextLength);
}

void SynthEffect::getParameterDisplay(std::int32_t index, char *text) {
    if (isParameterIndex(index)) formatParameterValue(parameters_.get(static_cast<ParameterIndex>(index)), text);
}

void SynthEffect::getParameterName(std::int32_t index, char *text) {
    if (isParameterIndex(index)) copyText(text, kParameters[index].name, vst2::kParameterTextLength);
}

void SynthEffect::setSampleRate(float rate) {
    if (rate >= kLowestVoiceSampleRate && rate <= kHighestVoiceSampleRate) AudioEffectX::setSampleRate(rate);
}

void SynthEffect::suspend() {}

void SynthEffect::resume() {
    wantEvents(1);
}

std::int32_t SynthEffect::processEvents(VstEvents *events) {
    notes_.take(events, parameters_, voice_);
    return 1;
}

bool SynthEffect::getOutputProperties(std::int32_t index, VstPinProperties *properties) {
    if (index < 0 || index >= kNumOutputs || properties == nullptr) return false;
    copyText(properties->label, index == 0 ? "Quorvane L" : "Quorvane R", vst2::kPinLabelLength);
    properties->flags = vst2::kVstPinIsActive | vst2::kVstPinIsStereo;
    return true;
}

std::int32_t SynthEffect::canDo(const char *text) {
    if (text == nullptr) return 0;
    for (std::string_view capability : kCapabilities) {
        if (capability == text) return 1;
    }
    return 0;
}

}  // namespace quorvane
