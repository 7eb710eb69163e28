// The instrument as an LV2 plug-in: the DSP half of the bundle.
//
// The host connects the ports and calls `run` on its audio thread; everything the editor sees or
// changes travels through ports and atom messages, since an LV2 editor may live in another process.
// A control port acts at the block where its value changes, as a VST 2 host's setParameter does,
// so the notes and the decay may move the two targets between host changes without the ports
// pulling them back. MIDI and pad messages act at their own frames.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>

#include "core/instrument.h"
#include "formats/lv2/lv2_ids.h"

namespace quorvane::lv2 {

struct Urids {
    explicit Urids(const LV2_URID_Map &map);

    LV2_URID midiEvent;
    LV2_URID atomObject;
    LV2_URID atomBlank;
    LV2_URID atomFloat;
    LV2_URID atomDouble;
    LV2_URID atomBool;
    LV2_URID padMessage;
    LV2_URID padHeld;
    LV2_URID padPitch;
    LV2_URID padLoudness;
    LV2_URID statePitchTarget;
    LV2_URID stateLoudnessTarget;
    LV2_URID sampleRate;
};

class Lv2Plugin {
public:
    Lv2Plugin(const LV2_URID_Map &map, double sampleRate);

    // Instantiation thread; the rate is refused (null from instantiate) outside the voice's range.
    static bool acceptsSampleRate(double rate);

    void connectPort(std::uint32_t port, void *data);
    // Audio thread: real-time safe, no allocation, no lock.
    void run(std::uint32_t frames);

    // State extension (the two targets); restore is never called during run.
    const Urids &urids() const { return urids_; }
    float parameter(ParameterIndex index) const { return instrument_.parameter(index); }
    void restoreTargets(const float *pitch, const float *loudness);
    // Options extension: a new sample rate, ignored where the voice cannot be rendered.
    void setSampleRate(double rate) { instrument_.setSampleRate(rate); }

private:
    void applyControlChanges();
    // One event of the events port, whole within the sequence; a pad message whole within it.
    void applyEvent(const LV2_Atom_Event &event, std::int32_t frames);
    void applyPadMessage(const LV2_Atom_Object &object);
    void publishOutputs();

    Urids urids_;
    Instrument instrument_;

    std::array<const float *, kNumParameters> controls_{};
    // The value each control port had when last applied. It starts at the instrument's own start
    // value, so a port the host leaves at its default moves nothing, and targets restored from a
    // saved state are not overwritten by ports the host never touched.
    std::array<float, kNumParameters> appliedControls_{};
    float *left_ = nullptr;
    float *right_ = nullptr;
    const LV2_Atom_Sequence *events_ = nullptr;
    std::array<float *, kNumPorts - kPitchPositionPort> outputs_{};
};

}  // namespace quorvane::lv2
