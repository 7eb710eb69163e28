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
    if (left == nullptr || right == nullptr) frames = 0;
    const float rate = sampleRate();
    // Each stretch between two notes is a block of its own to the renderer, so its block setup
    // sees the notes before it: a note-on holds the voice from its frame, a release lets the
    // loudness target decay from its frame. Without notes the block is rendered whole.
    notes_.playBlock(frames, parameters_, voice_, [&](std::int32_t start, std::int32_t count) {
        renderBlock(parameters_, voice_, sineTable_, rate, editorState_.padHeld(),
                    RenderTarget{left + start, right + start, count, mode});
    });
    editorState_.requestRedraw();
}

}  // namespace quorvane
