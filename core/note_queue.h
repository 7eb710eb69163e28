// The notes of the coming block, each kept with the frame it falls on.
//
// A format adapter hands over each MIDI message of the coming block with its frame, the offset
// into the block, before the render call that plays the block, in the order the host gave them.
// They are copied here, into storage of fixed size that the instrument owns, since the audio
// thread may not allocate; the render call then plays the block in stretches, the messages of
// each frame applied just before that frame's sample. A render thus does not depend on how the
// host cuts its blocks, nor on the format that delivered its notes.
//
// Messages wait only for the next render call; a suspend, a resume or a new sample rate in
// between leaves them waiting, as it leaves the voice.
//
// Threads: audio thread only, like the two calls it serves.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/note_input.h"
#include "engine/parameters.h"
#include "engine/voice.h"

namespace quorvane {

class NoteQueue {
public:
    // Messages kept for one block. A performance sends a handful per block; a list longer than
    // this (only a broken or hostile host sends one) keeps its first kCapacity messages on their
    // frames, and the rest take effect, in their order, at the frame of the last one kept, so the
    // held note and the targets still end as the whole list says. Only the messages that move the
    // voice are kept and counted (8 bytes each).
    static constexpr std::int32_t kCapacity = 1024;

    // One message of `size` bytes for frame `frame` of the coming block. A message for the block's
    // first frame is applied at once: it acts before the block's first sample either way, and so
    // the host and the editor see its targets straight away. The others wait for the render call.
    //
    // A frame before the block means its start. One smaller than the message before it is raised
    // to that one's, so the order given is never reversed: messages on one frame act in that
    // order, a later one overriding an earlier one. This holds across calls until the render
    // call, so a host may split a block's messages over several deliveries.
    void add(std::int32_t frame, const unsigned char *bytes, std::size_t size, ParameterBlock &parameters,
             VoiceState &voice);

    // From the render call: plays a block of `frames` samples. `renderStretch(start, count)`
    // renders `count` samples (at least one) from frame `start` as a block of its own; the
    // messages due by `start` have been applied when it is called.
    template <class RenderStretch>
    void playBlock(std::int32_t frames, ParameterBlock &parameters, VoiceState &voice, RenderStretch &&renderStretch) {
        if (count_ == 0) {
            if (frames > 0) renderStretch(0, frames);
            return;
        }
        // The block's length is known only now. An offset at or past its end sounds just before
        // its last sample: late, but in the block the host meant, not carried into the next one.
        // A block with no samples (a count of 0 or less, or no buffers) applies everything at
        // once, as its only moment is its start.
        const std::int32_t lastFrame = frames > 0 ? frames - 1 : 0;
        std::int32_t start = 0;
        for (std::int32_t i = 0; i < count_; ++i) {
            const std::int32_t frame = std::min(pending_[i].frame, lastFrame);
            if (frame > start) {
                renderStretch(start, frame - start);
                start = frame;
            }
            applyNoteMessage(pending_[i].message, parameters, voice);
        }
        overflow_.apply(parameters, voice);
        if (frames > start) renderStretch(start, frames - start);
        clear();
    }

private:
    struct TimedMessage {
        std::int32_t frame;
        NoteMessage message;
    };
    static_assert(sizeof(TimedMessage) == 8);

    void clear() {
        count_ = 0;
        lastFrame_ = 0;
        overflow_.clear();
    }

    std::array<TimedMessage, kCapacity> pending_{};
    std::int32_t count_ = 0;
    // The frame of the last message taken since the last render call.
    std::int32_t lastFrame_ = 0;
    // What did not fit, to be applied right after the last message kept.
    NoteRun overflow_;
};

}  // namespace quorvane
