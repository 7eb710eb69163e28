#include "plugin/note_queue.h"

namespace quorvane {

void NoteQueue::take(const vst2::VstEvents *events, ParameterBlock &parameters, VoiceState &voice) {
    if (events == nullptr) return;
    const std::int32_t count = events->numEvents;
    // The interface declares the pointer array with two slots, yet it holds `numEvents`: it is
    // walked as the storage the host allocated, by pointer from its first slot, never by an
    // index into the declared array.
    const vst2::VstEvent *const *slot = events->events;
    for (std::int32_t i = 0; i < count; ++i, ++slot) {
        const vst2::VstEvent *event = *slot;
        if (event == nullptr || event->type != vst2::kVstMidiType) continue;
        const auto *midi = reinterpret_cast<const vst2::VstMidiEvent *>(event);
        NoteMessage message{};
        if (!readNoteMessage(midi->midiData, message)) continue;

        // An offset before the block means its start. One smaller than the message before it is
        // raised to that one's, so the list's order is never reversed: messages on one frame act
        // in list order, a later one overriding an earlier one. A second list before the same
        // render call continues the first (hosts may split a block's events over several calls),
        // so its offsets are raised the same way.
        lastFrame_ = std::max(lastFrame_, midi->deltaFrames);
        if (lastFrame_ == 0) {
            applyNoteMessage(message, parameters, voice);
        } else if (count_ < kCapacity) {
            pending_[static_cast<std::size_t>(count_++)] = {lastFrame_, message};
        } else {
            overflow_.add(message);
        }
    }
}

}  // namespace quorvane
