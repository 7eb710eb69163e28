#include "core/instrument.h"

#include "core/parameter_table.h"

namespace quorvane {

void Instrument::setParameter(std::int32_t index, float value) {
    if (!isParameterIndex(index)) return;
    const auto parameter = static_cast<ParameterIndex>(index);
    parameters_.set(parameter, limitToRange(parameter, value));
    editorState_.requestRedraw();
}

float Instrument::parameter(std::int32_t index) const {
    return isParameterIndex(index) ? parameters_.get(static_cast<ParameterIndex>(index)) : 0.0f;
}

bool Instrument::setSampleRate(double rate) {
    if (!(rate >= kLowestVoiceSampleRate && rate <= kHighestVoiceSampleRate)) return false;
    sampleRate_.store(static_cast<float>(rate), std::memory_order_relaxed);
    return true;
}

void Instrument::render(float *left, float *right, std::int32_t frames, OutputMode mode) {
    beginBlock(left, right, frames, mode);
    // Each stretch between two notes is a block of its own to the renderer, so its block setup
    // sees the notes before it: a note-on holds the voice from its frame, a release lets the
    // loudness target decay from its frame. Without notes the block is rendered whole.
    notes_.playBlock(block_.frames, parameters_, voice_,
                     [&](std::int32_t start, std::int32_t count) { renderStretch(start, count); });
    block_ = Block{};
    editorState_.requestRedraw();
}

void Instrument::beginBlock(float *left, float *right, std::int32_t frames, OutputMode mode) {
    // Without buffers nothing can be rendered: the block has no samples, and its events act at once.
    const bool writable = left != nullptr && right != nullptr && frames > 0;
    block_ = Block{left, right, writable ? frames : 0, mode, sampleRate(), 0};
}

void Instrument::renderUntil(std::int32_t frame) {
    const std::int32_t lastFrame = block_.frames > 0 ? block_.frames - 1 : 0;
    const std::int32_t end = frame < lastFrame ? frame : lastFrame;
    if (end <= block_.rendered) return;
    renderStretch(block_.rendered, end - block_.rendered);
    block_.rendered = end;
}

void Instrument::playMidi(const unsigned char *bytes, std::size_t size) {
    NoteMessage message{};
    if (readNoteMessage(bytes, size, message)) applyNoteMessage(message, parameters_, voice_);
}

void Instrument::endBlock() {
    if (block_.frames > block_.rendered) renderStretch(block_.rendered, block_.frames - block_.rendered);
    block_ = Block{};
    editorState_.requestRedraw();
}

void Instrument::renderStretch(std::int32_t start, std::int32_t count) {
    renderBlock(parameters_, voice_, sineTable_, block_.sampleRate, editorState_.padHeld(),
                RenderTarget{block_.left + start, block_.right + start, count, block_.mode}, renderCache_);
}

}  // namespace quorvane
