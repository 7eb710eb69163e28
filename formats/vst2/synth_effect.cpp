/*
 * Translates the VST 2 host's requests into calls on the format-neutral instrument, which holds
 * the parameters and renders the sound. Both process calls meet in one `render`, parameter and
 * event requests pass straight through, and texts come from the shared tables. The editor works on
 * the same instrument through its connection, and its knob changes come back through
 * `reportChange` to reach the host.
 */
#include "formats/vst2/synth_effect.h"

#include <new>
#include <string_view>

#include "core/fixed_text.h"
#include "core/identity.h"
#include "core/parameter_table.h"
#include "core/parameter_text.h"
#include "formats/vst2/editor_adapter.h"
#include "formats/vst2/midi_events.h"
#include "interfaces/vst2_editor_scale.h"

namespace quorvane {
namespace {

constexpr std::string_view kCapabilities[] = {"receiveVstEvents", "receiveVstMidiEvent"};

}  // namespace

// One program, and one host parameter for each entry of the table. The instrument and the
// connection are members, so both exist by the time the body hands the connection to the editor.
SynthEffect::SynthEffect(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, kNumParameters) {
    setNumInputs(identity::kNumInputs);
    setNumOutputs(identity::kNumOutputs);
    canProcessReplacing(true);
    setUniqueID(identity::kVst2UniqueId);
    setVersion(identity::kVst2Version);
    isSynth(true);
    wantEvents(1);
    // Without memory for the editor the instrument still plays, and the host sees no editor flag.
    editorAdapter_ = new (std::nothrow) EditorAdapter(editorConnection_);
    setEditor(editorAdapter_);
}

// The scale travels in `opt`, and without an editor the answer is 0. Vendor requests with another
// index go on to the base class.
intptr SynthEffect::dispatcher(std::int32_t opcode, std::int32_t index, intptr value, void *ptr, float opt) {
    if (opcode == vst2::effVendorSpecific && index == kVst2EditorScaleRequest)
        return editorAdapter_ != nullptr ? editorAdapter_->setScale(opt) : 0;
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// The editor goes first, while the instrument and the connection it was given still exist; the
// base class, which would delete it after them, then finds none.
SynthEffect::~SynthEffect() {
    // Kept in a local because `setEditor(nullptr)` clears the member. The members are destroyed
    // only after this body ends.
    AEffEditor *ownEditor = editor;
    editorAdapter_ = nullptr;
    setEditor(nullptr);
    delete ownEditor;
}

void SynthEffect::setParameter(std::int32_t index, float value) {
    instrument_.setParameter(index, value);
}

float SynthEffect::getParameter(std::int32_t index) {
    return instrument_.parameter(index);
}

// A missing output array becomes two null channels; one that is present must hold two entries.
void SynthEffect::render(float **outputs, std::int32_t sampleFrames, OutputMode mode) {
    float *const left = outputs != nullptr ? outputs[0] : nullptr;
    float *const right = outputs != nullptr ? outputs[1] : nullptr;
    instrument_.render(left, right, sampleFrames, mode);
}

void SynthEffect::process(float **, float **outputs, std::int32_t sampleFrames) {
    render(outputs, sampleFrames, OutputMode::Accumulate);
}

void SynthEffect::processReplacing(float **, float **outputs, std::int32_t sampleFrames) {
    render(outputs, sampleFrames, OutputMode::Replace);
}

void SynthEffect::getParameterLabel(std::int32_t, char *label) {
    copyToField(label, vst2::kParameterTextLength + 1, kParameterLabel);
}

// An index outside the table leaves the host's buffer untouched.
void SynthEffect::getParameterDisplay(std::int32_t index, char *text) {
    if (isParameterIndex(index)) formatParameterValue(instrument_.parameter(index), text);
}

void SynthEffect::getParameterName(std::int32_t index, char *text) {
    if (isParameterIndex(index)) copyToField(text, vst2::kParameterTextLength + 1, kParameters[index].name);
}

void SynthEffect::setSampleRate(float rate) {
    instrument_.setSampleRate(rate);
}

void SynthEffect::resume() {
    wantEvents(1);
}

// Answers 1 even when the list is null or holds no MIDI.
std::int32_t SynthEffect::processEvents(VstEvents *events) {
    deliverMidiEvents(events, instrument_);
    return 1;
}

bool SynthEffect::getOutputProperties(std::int32_t index, VstPinProperties *properties) {
    // The index is checked before it is used to look up a name.
    if (index < 0 || index >= identity::kNumOutputs || properties == nullptr) return false;
    copyToField(properties->label, vst2::kPinLabelLength + 1, identity::kOutputNames[static_cast<std::size_t>(index)]);
    properties->flags = vst2::kVstPinIsActive | vst2::kVstPinIsStereo;
    return true;
}

std::int32_t SynthEffect::canDo(const char *text) {
    if (text == nullptr) return 0;
    for (std::string_view capability : kCapabilities) {
        // Compares the whole text, not the pointers.
        if (capability == text) return 1;
    }
    return 0;
}

// Only tells the host; the instrument is not touched here.
void SynthEffect::reportChange(ParameterIndex index, float value) {
    callHost(vst2::audioMasterAutomate, index, 0, nullptr, value);
}

}  // namespace quorvane
