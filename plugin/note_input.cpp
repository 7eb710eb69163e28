/*
 * Turns a host's list of MIDI events into amplitude and pitch targets and tracks which note holds
 * the voice. Each note-on overwrites both targets; a release only clears the current note and
 * leaves the targets as they are.
 */
#include "plugin/note_input.h"

#include <cstdint>

namespace quorvane {
namespace {

constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kControlChange = 0xB0;
// Channel mode message "poly mode on" is the only controller that releases the voice.
constexpr unsigned char kReleaseController = 126;

void applyNote(unsigned char status, unsigned char note, unsigned char velocity, ParameterBlock &parameters,
               VoiceState &voice) {
    // A note-on with velocity 0 counts as a release in MIDI, so both forms share the branch below.
    if (status == kNoteOff) velocity = 0;
    if (velocity != 0) {
        parameters.set(kAmpTarg, static_cast<float>(velocity / 127.0));
        // Notes up to 21 (A0) all give the lowest pitch; notes above 117 reach past 1.
        const float pitch = static_cast<float>((note - 21) / 96.0);
        parameters.set(kFrqTarg, pitch < 0.0f ? 0.0f : pitch);
        voice.currentNote = note;
    } else if (note == voice.currentNote) {
        voice.currentNote = VoiceState::kNoNote;
    }
}

}  // namespace

void applyNoteEvents(const vst2::VstEvents *events, ParameterBlock &parameters, VoiceState &voice) {
    if (events == nullptr) return;
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
        const vst2::VstEvent *event = events->events[i];
        if (event == nullptr || event->type != vst2::kVstMidiType) continue;
        const auto *midi = reinterpret_cast<const vst2::VstMidiEvent *>(event);
        // Masking off the low four bits drops the channel, so all sixteen channels play the same
        // voice.
        const auto status = static_cast<unsigned char>(midi->midiData[0] & 0xF0);
        if (status == kNoteOn || status == kNoteOff) {
            applyNote(status, midi->midiData[1] & 0x7F, midi->midiData[2] & 0x7F, parameters, voice);
        } else if (status == kControlChange && midi->midiData[1] == kReleaseController) {
            voice.currentNote = VoiceState::kNoNote;
        }
    }
}

}  // namespace quorvane
