/*
 * Sends each message one of three ways: applied at once, stored with its frame, or folded into the
 * overflow run.
 */
#include "core/note_queue.h"

namespace quorvane {

void NoteQueue::add(std::int32_t frame, const unsigned char *bytes, std::size_t size, ParameterBlock &parameters,
                    VoiceState &voice) {
    NoteMessage message{};
    if (!readNoteMessage(bytes, size, message)) return;
    // Frames 10 then 4 are both taken as 10.
    lastFrame_ = std::max(lastFrame_, frame);
    if (lastFrame_ == 0) {
        applyNoteMessage(message, parameters, voice);
    } else if (count_ < kCapacity) {
        pending_[static_cast<std::size_t>(count_++)] = {lastFrame_, message};
    } else {
        overflow_.add(message);
    }
}

}  // namespace quorvane
