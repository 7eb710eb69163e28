#include "bench/playing_voice.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quorvane::bench {
namespace {

constexpr double kSampleRate = 44100.0;

}  // namespace

PlayingVoice::PlayingVoice() : effect_(nullptr), left_(kBlockFrames), right_(kBlockFrames) {}

void PlayingVoice::note(int number, int velocity) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = 0x90;
    event.midiData[1] = static_cast<unsigned char>(number);
    event.midiData[2] = static_cast<unsigned char>(velocity);
    vst2::VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<vst2::VstEvent *>(&event);
    effect_.processEvents(&events);
}

void PlayingVoice::renderBlock() {
    float *outputs[] = {left_.data(), right_.data()};
    effect_.processReplacing(nullptr, outputs, kBlockFrames);
}

void PlayingVoice::play(double seconds) {
    for (double frames = 0.0; frames < seconds * kSampleRate; frames += kBlockFrames) renderBlock();
}

double PlayingVoice::pitchMovingShare() {
    float *outputs[] = {left_.data(), right_.data()};
    const int samples = static_cast<int>(kSampleRate);
    int moved = 0;
    auto position = [this] { return std::bit_cast<std::uint32_t>(effect_.voice().freqPos.load()); };
    for (int i = 0; i < samples; ++i) {
        const std::uint32_t before = position();
        effect_.processReplacing(nullptr, outputs, 1);
        if (position() != before) ++moved;
    }
    return static_cast<double>(moved) / samples;
}

float PlayingVoice::lastBlockPeak() const {
    float peak = 0.0f;
    for (float sample : left_) peak = std::max(peak, std::fabs(sample));
    return peak;
}

}  // namespace quorvane::bench
