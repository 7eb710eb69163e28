// The editor's connection to an instrument in the same process, for every format whose editor
// lives beside its instrument. The instrument's values and voice are read directly; what the host
// must hear of (the knob drags) goes to the format's `ParameterReporter`.
//
// Threads: user-interface thread, as every EditorConnection call.
#pragma once

#include "core/editor_connection.h"
#include "core/instrument.h"

namespace quorvane {

// A format's way of telling its host of a knob drag. VST 2 sends one automation callback per
// change and nothing for the drag's begin and end; formats with gestures send those too.
class ParameterReporter {
public:
    virtual void beginEdit(ParameterIndex index) = 0;
    // Sent after the instrument holds `value`, so a host that reads the parameter back sees it.
    virtual void reportChange(ParameterIndex index, float value) = 0;
    virtual void endEdit(ParameterIndex index) = 0;

protected:
    ~ParameterReporter() = default;
};

class InstrumentEditorConnection final : public EditorConnection {
public:
    // Both must outlive the connection.
    InstrumentEditorConnection(Instrument &instrument, ParameterReporter &reporter)
        : instrument_(instrument), reporter_(reporter) {}

    float parameter(ParameterIndex index) const override { return instrument_.parameters().get(index); }
    VoicePositions voicePositions() const override;
    bool takeRedrawRequest() override { return instrument_.editorState().takeRedrawRequest(); }

    void setPadHeld(bool held) override { instrument_.editorState().setPadHeld(held); }
    void changeTarget(ParameterIndex index, float value) override { instrument_.setParameter(index, value); }
    void beginKnobDrag(ParameterIndex index) override { reporter_.beginEdit(index); }
    void changeKnob(ParameterIndex index, float value) override;
    void endKnobDrag(ParameterIndex index) override { reporter_.endEdit(index); }

private:
    Instrument &instrument_;
    ParameterReporter &reporter_;
};

}  // namespace quorvane
