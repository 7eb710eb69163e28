// The editor's side of the instrument: everything the editor reads and changes, and nothing more.
//
// The editor (editor/) talks only to an `EditorConnection`. Where the instrument runs in the same
// process (VST 2, CLAP, VST 3) the connection is `InstrumentEditorConnection`, which reads the
// instrument directly and hands the changes the host must hear of to the format's
// `ParameterReporter`. A format whose user interface runs apart from the instrument (an LV2 UI
// may be a process of its own) implements this interface itself: it keeps the values the host
// sends it and passes every change on in that format's own messages, so the same editor runs
// there with no instrument at all.
//
// Threads: the editor calls every operation here on the user-interface thread.
#pragma once

#include "engine/parameters.h"

namespace quorvane {

// Where the voice stands now, in parameter units: what the position marker shows.
struct VoicePositions {
    float loudness;  // ampPos
    float pitch;     // freqPos
};

class EditorConnection {
public:
    // A read-only view of the seven values and of the voice.
    virtual float parameter(ParameterIndex index) const = 0;
    virtual VoicePositions voicePositions() const = 0;
    // Whether anything shown may have changed since the last call (a rendered block, a value the
    // host set); the call clears the mark. A change that races with the clearing is shown a
    // frame later.
    virtual bool takeRedrawRequest() = 0;

    // While the pad is held the loudness target does not decay.
    virtual void setPadHeld(bool held) = 0;
    // The pad's changes of the two targets: the instrument's own, which the host is not told of.
    virtual void changeTarget(ParameterIndex index, float value) = 0;
    // A knob drag: begin, one reported change per step (each value already within the range),
    // end. Formats with gestures wrap the changes in them; VST 2 reports the changes alone.
    virtual void beginKnobDrag(ParameterIndex index) = 0;
    virtual void changeKnob(ParameterIndex index, float value) = 0;
    virtual void endKnobDrag(ParameterIndex index) = 0;

protected:
    ~EditorConnection() = default;
};

}  // namespace quorvane
