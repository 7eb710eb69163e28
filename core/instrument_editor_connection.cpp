/*
 * Reads the voice's positions for the editor, and passes a knob move on to the instrument before
 * the reporter hears of it.
 */
#include "core/instrument_editor_connection.h"

namespace quorvane {

VoicePositions InstrumentEditorConnection::voicePositions() const {
    const VoiceState &voice = instrument_.voice();
    return {voice.ampPos.load(std::memory_order_relaxed), voice.freqPos.load(std::memory_order_relaxed)};
}

void InstrumentEditorConnection::changeKnob(ParameterIndex index, float value) {
    instrument_.setParameter(index, value);
    reporter_.reportChange(index, value);
}

}  // namespace quorvane
