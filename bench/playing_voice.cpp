/*
 * Notes go in as MIDI events and sound comes out through processReplacing, with every render
 * writing from the start of the same left_ and right_ buffers. measureMotion therefore advances
 * the voice by a second and replaces their first sample, so lastBlockPeak needs a renderBlock or
 * play after it.
 */
#include "bench/playing_voice.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "hosting/vst2/vst2_events.h"

namespace quorvane::bench {
namespace {

constexpr double kSampleRate = 44100.0;

}  // namespace

PlayingVoice::PlayingVoice() : effect_(nullptr), left_(kBlockFrames), right_(kBlockFrames) {}

void PlayingVoice::note(int number, int velocity) {
    hosting::vst2::Vst2EventList list;
    const unsigned char message[] = {0x90, static_cast<unsigned char>(number), static_cast<unsigned char>(velocity)};
    list.addMidi(0, message, sizeof message);
    effect_.processEvents(list.events());
}

void PlayingVoice::renderBlock() {
    float *outputs[] = {left_.data(), right_.data()};
    effect_.processReplacing(nullptr, outputs, kBlockFrames);
}

void PlayingVoice::play(double seconds) {
    // Rounds up to whole blocks: 5 seconds is 220500 frames, so 431 blocks run, 220672 frames.
    for (double frames = 0.0; frames < seconds * kSampleRate; frames += kBlockFrames) renderBlock();
}

PlayingVoice::Motion PlayingVoice::measureMotion() {
    float *outputs[] = {left_.data(), right_.data()};
    const int samples = static_cast<int>(kSampleRate);
    // Comparing bits counts even the smallest step, and an unchanged NaN counts as still, where a
    // float comparison would call it moved.
    auto bits = [](const std::atomic<float> &value) { return std::bit_cast<std::uint32_t>(value.load()); };
    const VoiceState &voice = effect_.instrument().voice();
    int pitchMoved = 0, loudnessMoved = 0;
    for (int i = 0; i < samples; ++i) {
        const std::uint32_t pitch = bits(voice.freqPos), loudness = bits(voice.ampPos);
        effect_.processReplacing(nullptr, outputs, 1);
        pitchMoved += bits(voice.freqPos) != pitch;
        loudnessMoved += bits(voice.ampPos) != loudness;
    }
    return {static_cast<double>(pitchMoved) / samples, static_cast<double>(loudnessMoved) / samples};
}

float PlayingVoice::lastBlockPeak() const {
    float peak = 0.0f;
    // Reads the left channel alone.
    for (float sample : left_) peak = std::max(peak, std::fabs(sample));
    return peak;
}

}  // namespace quorvane::bench
