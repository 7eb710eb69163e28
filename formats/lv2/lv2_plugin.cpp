#include "formats/lv2/lv2_plugin.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>

#include <bit>
#include <cstring>
#include <string>

namespace quorvane::lv2 {
namespace {

LV2_URID mapUri(const LV2_URID_Map &map, std::string_view uri) {
    // The ids are short literals; a copy gives them the terminating zero the map asks for.
    const std::string text(uri);
    return map.map(map.handle, text.c_str());
}

bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Calls `visit` with each element of a run of `size` bytes at `start` in which every element is a
// fixed header ending in an atom (an event, an object's property) followed by that atom's body,
// padded to 8 bytes. The atom sizes are the sender's word only: the walk stays within `size`,
// computing in 64 bits so that no stated size can wrap a step, and ends at the first element
// that does not fit whole, since where the next one begins is then unknown. The padding of the
// last element may be cut.
template <class Header, LV2_Atom Header::*kAtom, class Visit>
void forEachWhole(const void *start, std::uint64_t size, Visit visit) {
    const auto *bytes = static_cast<const std::uint8_t *>(start);
    std::uint64_t at = 0;
    while (at <= size && size - at >= sizeof(Header)) {
        const auto &element = *reinterpret_cast<const Header *>(bytes + at);
        const std::uint64_t body = (element.*kAtom).size;
        if (body > size - at - sizeof(Header)) return;
        visit(element);
        at += sizeof(Header) + ((body + 7u) & ~std::uint64_t{7});
    }
}

// The body of a float or bool atom already known to hold at least four bytes.
template <class T>
T bodyOf(const LV2_Atom &atom) {
    T value;
    std::memcpy(&value, &atom + 1, sizeof value);
    return value;
}

}  // namespace

Urids::Urids(const LV2_URID_Map &map)
    : midiEvent(mapUri(map, LV2_MIDI__MidiEvent)),
      atomObject(mapUri(map, LV2_ATOM__Object)),
      atomBlank(mapUri(map, LV2_ATOM__Blank)),
      atomFloat(mapUri(map, LV2_ATOM__Float)),
      atomDouble(mapUri(map, LV2_ATOM__Double)),
      atomBool(mapUri(map, LV2_ATOM__Bool)),
      padMessage(mapUri(map, kPadMessageUri)),
      padHeld(mapUri(map, kPadHeldUri)),
      padPitch(mapUri(map, kPadPitchUri)),
      padLoudness(mapUri(map, kPadLoudnessUri)),
      statePitchTarget(mapUri(map, kStatePitchTargetUri)),
      stateLoudnessTarget(mapUri(map, kStateLoudnessTargetUri)),
      sampleRate(mapUri(map, LV2_PARAMETERS__sampleRate)) {}

Lv2Plugin::Lv2Plugin(const LV2_URID_Map &map, double sampleRate) : urids_(map) {
    for (const ParameterInfo &parameter : kParameters) appliedControls_[parameter.index] = parameter.defaultValue;
    instrument_.setSampleRate(sampleRate);
}

bool Lv2Plugin::acceptsSampleRate(double rate) {
    return rate >= kLowestVoiceSampleRate && rate <= kHighestVoiceSampleRate;
}

void Lv2Plugin::connectPort(std::uint32_t port, void *data) {
    if (port < kLeftOutputPort) {
        controls_[port] = static_cast<const float *>(data);
    } else if (port == kLeftOutputPort) {
        left_ = static_cast<float *>(data);
    } else if (port == kRightOutputPort) {
        right_ = static_cast<float *>(data);
    } else if (port == kEventsPort) {
        events_ = static_cast<const LV2_Atom_Sequence *>(data);
    } else if (port < kNumPorts) {
        outputs_[port - kPitchPositionPort] = static_cast<float *>(data);
    }
}

void Lv2Plugin::restoreTargets(const float *pitch, const float *loudness) {
    if (pitch != nullptr) instrument_.setParameter(kFrqTarg, *pitch);
    if (loudness != nullptr) instrument_.setParameter(kAmpTarg, *loudness);
}

void Lv2Plugin::applyControlChanges() {
    for (std::size_t index = 0; index < controls_.size(); ++index) {
        if (controls_[index] == nullptr) continue;
        const float value = *controls_[index];
        if (sameBits(value, appliedControls_[index])) continue;
        appliedControls_[index] = value;
        instrument_.setParameter(static_cast<std::int32_t>(index), value);
    }
}

void Lv2Plugin::applyPadMessage(const LV2_Atom_Object &object) {
    const LV2_Atom *held = nullptr;
    const LV2_Atom *pitch = nullptr;
    const LV2_Atom *loudness = nullptr;
    forEachWhole<LV2_Atom_Property_Body, &LV2_Atom_Property_Body::value>(
        &object.body + 1, object.atom.size - sizeof(LV2_Atom_Object_Body), [&](const LV2_Atom_Property_Body &property) {
            if (property.key == urids_.padHeld) held = &property.value;
            if (property.key == urids_.padPitch) pitch = &property.value;
            if (property.key == urids_.padLoudness) loudness = &property.value;
        });
    auto floatOf = [&](const LV2_Atom *atom, float &value) {
        if (atom == nullptr || atom->type != urids_.atomFloat || atom->size < sizeof(float)) return false;
        value = bodyOf<float>(*atom);
        return true;
    };
    // The pad writes values strictly inside 0 to 1; anything else a foreign sender puts here is
    // held to the parameters' ranges like a host's value.
    float value = 0.0f;
    if (floatOf(loudness, value)) instrument_.setParameter(kAmpTarg, value);
    if (floatOf(pitch, value)) instrument_.setParameter(kFrqTarg, value);
    if (held != nullptr && held->type == urids_.atomBool && held->size >= sizeof(std::int32_t)) {
        instrument_.editorState().setPadHeld(bodyOf<std::int32_t>(*held) != 0);
    }
}

void Lv2Plugin::publishOutputs() {
    const VoiceState &voice = instrument_.voice();
    const float values[] = {voice.freqPos.load(std::memory_order_relaxed), voice.ampPos.load(std::memory_order_relaxed),
                            instrument_.parameter(kFrqTarg), instrument_.parameter(kAmpTarg)};
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        if (outputs_[i] != nullptr) *outputs_[i] = values[i];
    }
}

void Lv2Plugin::applyEvent(const LV2_Atom_Event &event, std::int32_t frames) {
    const LV2_Atom &body = event.body;
    const bool midi = body.type == urids_.midiEvent && body.size > 0;
    const auto &object = reinterpret_cast<const LV2_Atom_Object &>(body);
    const bool pad = (body.type == urids_.atomObject || body.type == urids_.atomBlank) &&
                     body.size >= sizeof(LV2_Atom_Object_Body) && object.body.otype == urids_.padMessage;
    if (!midi && !pad) return;
    // The instrument's frame rules: past the block's end means its last frame, before what is
    // rendered means now.
    const std::int64_t time = event.time.frames;
    instrument_.renderUntil(time <= 0 ? 0 : (time >= frames ? frames : static_cast<std::int32_t>(time)));
    if (midi) {
        instrument_.playMidi(static_cast<const unsigned char *>(LV2_ATOM_BODY_CONST(&body)), body.size);
    } else {
        applyPadMessage(object);
    }
}

// Every event acts on its frame, in the sequence's order: the block is rendered up to it, then
// MIDI plays and a pad message moves the targets and the hold, as between two samples.
void Lv2Plugin::run(std::uint32_t sampleFrames) {
    applyControlChanges();
    // Without both buffers nothing can be rendered: the block has no samples, and its events act
    // at once, as at a block's only moment, its start.
    const auto frames = left_ != nullptr && right_ != nullptr ? static_cast<std::int32_t>(sampleFrames) : 0;
    instrument_.beginBlock(left_, right_, frames < 0 ? 0 : frames, OutputMode::Replace);
    if (events_ != nullptr && events_->atom.size >= sizeof(LV2_Atom_Sequence_Body)) {
        forEachWhole<LV2_Atom_Event, &LV2_Atom_Event::body>(
            &events_->body + 1, events_->atom.size - sizeof(LV2_Atom_Sequence_Body),
            [&](const LV2_Atom_Event &event) { applyEvent(event, frames); });
    }
    instrument_.endBlock();
    publishOutputs();
}

}  // namespace quorvane::lv2
