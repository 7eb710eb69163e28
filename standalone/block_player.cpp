/*
 * Queues one block's MIDI in fixed arrays and renders that block in pieces no longer than the size
 * given to attach. The audio thread calls beginBlock, then addMidi for each message in ascending
 * frame order, then render. render walks the queue once, sends each piece its events with frames
 * counted from the piece's start, and lets renderPiece call the plug-in. attach has to finish
 * before the stream starts, because the audio thread reads the pointers it sets without a lock.
 */
#include "standalone/block_player.h"

#include <algorithm>
#include <cstring>

#include "interfaces/midi.h"

namespace quorvane::standalone {

// These two fields are the same for each message, so they are set once; addMidi rewrites the MIDI
// bytes and render the frame offset.
BlockPlayer::BlockPlayer() {
    for (vst2::VstMidiEvent &event : events_) {
        event.type = vst2::kVstMidiType;
        event.byteSize = sizeof(vst2::VstMidiEvent);
    }
}

void BlockPlayer::attach(vst2::AEffect *effect, std::int32_t maxFrames) {
    effect_ = effect;
    // At least 1, since a piece of zero frames would keep the loop in render from advancing.
    maxFrames_ = std::max(maxFrames, 1);
    replacing_ = (effect->flags & vst2::effFlagsCanReplacing) != 0 && effect->processReplacing != nullptr;
    const auto frames = static_cast<std::size_t>(maxFrames_);
    // Each input points at the same silent buffer. Both tables have at least two entries, so
    // outputs - 2 cannot wrap and renderPiece can set the first two.
    const auto inputs = static_cast<std::size_t>(std::max(effect->numInputs, 2));
    const auto outputs = static_cast<std::size_t>(std::max(effect->numOutputs, 2));
    silence_.assign(frames, 0.0f);
    spare_.assign(frames * (outputs - 2), 0.0f);
    inputs_.assign(inputs, silence_.data());
    outputs_.assign(outputs, nullptr);
    // With 4 outputs and 256 frames, output 2 writes from spare_ + 0 and output 3 from spare_ +
    // 256.
    for (std::size_t i = 2; i < outputs; ++i) outputs_[i] = spare_.data() + (i - 2) * frames;
}

void BlockPlayer::addMidi(std::uint32_t frame, const unsigned char *bytes, std::size_t size) {
    if (count_ == kMaxEvents || size == 0 || size > 3 || bytes[0] < midi::kFirstStatus ||
        bytes[0] >= midi::kSystemExclusive)
        return;
    vst2::VstMidiEvent &event = events_[count_];
    // Slots are reused from block to block; without clearing, a two-byte message would carry the
    // third byte of an older one.
    std::memset(event.midiData, 0, sizeof event.midiData);
    std::memcpy(event.midiData, bytes, size);
    frames_[count_] = frame;
    ++count_;
}

void BlockPlayer::render(float *left, float *right, std::uint32_t frames) {
    if (effect_ == nullptr) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return;
    }
    vst2::VstEvents *list = hosting::vst2::events_layout::header(list_.data());
    vst2::VstEvent **slots = hosting::vst2::events_layout::slots(list_.data());
    std::size_t next = 0;
    for (std::uint32_t start = 0; start < frames;) {
        const auto length = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - start, maxFrames_));
        const std::uint32_t end = start + static_cast<std::uint32_t>(length);
        // Events at or past the block's end (a driver's rounding) sound at its last frame.
        std::int32_t inPiece = 0;
        // With pieces of 256 in a block of 600, an event at frame 300 goes to the second piece at
        // offset 44, and one at 700 to the last piece at 599 - 512 = 87.
        while (next < count_ && (frames_[next] < end || end == frames)) {
            vst2::VstMidiEvent &event = events_[next];
            event.deltaFrames = static_cast<std::int32_t>(std::min(frames_[next], frames - 1) - start);
            slots[inPiece++] = reinterpret_cast<vst2::VstEvent *>(&event);
            ++next;
        }
        if (inPiece > 0) {
            list->numEvents = inPiece;
            list->reserved = 0;
            effect_->dispatcher(effect_, vst2::effProcessEvents, 0, 0, list, 0.0f);
        }
        renderPiece(left + start, right + start, length);
        start = end;
    }
}

void BlockPlayer::renderPiece(float *left, float *right, std::int32_t frames) {
    outputs_[0] = left;
    outputs_[1] = right;
    if (replacing_) {
        effect_->processReplacing(effect_, inputs_.data(), outputs_.data(), frames);
        return;
    }
    const auto count = static_cast<std::size_t>(frames);
    // process adds to what the buffers hold, so they start from zero; without a process function
    // they stay silent.
    for (float *output : outputs_) std::fill_n(output, count, 0.0f);
    if (effect_->process != nullptr) effect_->process(effect_, inputs_.data(), outputs_.data(), frames);
}

}  // namespace quorvane::standalone
