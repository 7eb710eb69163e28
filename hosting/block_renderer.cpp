#include "hosting/block_renderer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::host {
namespace {

// Exact on any samples: read by their bits, with the sign cleared a finite float orders as its
// bits do, and every bit pattern from that of infinity up is infinite or not a number. Four
// samples at a time in the compiler's vector type: a branch per sample, as std::isfinite and
// std::max take, cost about a third of the whole render.
void measureAnySamples(const float *samples, std::int32_t count, RenderResult &result) {
    using Lanes = std::int32_t __attribute__((vector_size(16)));
    constexpr std::int32_t kLanes = 4;
    constexpr std::int32_t kMagnitude = 0x7FFFFFFF, kInfinity = 0x7F800000;
    Lanes peaks{}, bad{};
    std::int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Lanes bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= kMagnitude;
        const Lanes finite = bits < kInfinity;  // all ones where true
        const Lanes magnitude = bits & finite;
        peaks = peaks > magnitude ? peaks : magnitude;
        bad -= ~finite;  // adds 1 where not finite
    }
    std::int32_t peak = 0, notFinite = 0;
    for (std::int32_t lane = 0; lane < kLanes; ++lane) {
        peak = std::max(peak, peaks[lane]);
        notFinite += bad[lane];
    }
    for (; i < count; ++i) {
        const std::int32_t bits = std::bit_cast<std::int32_t>(samples[i]) & kMagnitude;
        if (bits >= kInfinity) {
            ++notFinite;
        } else {
            peak = std::max(peak, bits);
        }
    }
    // The peak so far is a finite magnitude too, so it orders by its bits as well.
    result.peak = std::bit_cast<float>(std::max(std::bit_cast<std::int32_t>(result.peak), peak));
    result.nonFiniteSamples += notFinite;
}

}  // namespace

#if defined(__SSE2__)
// Every block is first read the short way, as all but a faulty plug-in's are: the largest
// magnitude by the processor's own maximum, which passes over not-a-number (it returns its
// second operand when either is one), and whether any sample is not a number. Only a block
// with an infinite or not-a-number sample is read again, exactly.
void measureSamples(const float *samples, std::int32_t count, RenderResult &result) {
    constexpr std::int32_t kLanes = 4;
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peaks[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    __m128 unordered = _mm_setzero_ps();
    std::int32_t i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
        const __m128 first = _mm_loadu_ps(samples + i), second = _mm_loadu_ps(samples + i + kLanes);
        peaks[0] = _mm_max_ps(_mm_and_ps(first, magnitudeMask), peaks[0]);
        peaks[1] = _mm_max_ps(_mm_and_ps(second, magnitudeMask), peaks[1]);
        unordered = _mm_or_ps(unordered, _mm_or_ps(_mm_cmpunord_ps(first, first), _mm_cmpunord_ps(second, second)));
    }
    float lanes[kLanes];
    _mm_storeu_ps(lanes, _mm_max_ps(peaks[0], peaks[1]));
    float peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    bool faulty = _mm_movemask_ps(unordered) != 0;
    for (; i < count; ++i) {
        const float magnitude = std::fabs(samples[i]);
        faulty |= magnitude != magnitude;
        peak = std::max(peak, magnitude);
    }
    if (faulty || peak > std::numeric_limits<float>::max()) return measureAnySamples(samples, count, result);
    result.peak = std::max(result.peak, peak);
}
#else
void measureSamples(const float *samples, std::int32_t count, RenderResult &result) {
    measureAnySamples(samples, count, result);
}
#endif

double renderSeconds(const MidiSequence &sequence, double tailSeconds) {
    return std::max(sequence.lengthSeconds, 0.0) + tailSeconds;
}

std::int64_t renderLength(const MidiSequence &sequence, double sampleRate, double tailSeconds) {
    const std::int64_t length = std::max<std::int64_t>(frameAt(sequence.lengthSeconds, sampleRate), 0) +
                                std::max<std::int64_t>(frameAt(tailSeconds, sampleRate), 0);
    // The sequence ends at its last message's time, often a note-off, which falls on the frame just
    // past a render without a tail: the render holds that frame too, so that the message is sent.
    if (sequence.messages.empty()) return length;
    // At 48000 Hz a last message at 1 s falls on frame 48000. A length of 48000 covers frames 0 to
    // 47999 only, so it is raised to 48001.
    return std::max(length, frameAt(sequence.messages.back().seconds, sampleRate) + 1);
}

bool renderSequence(HostedInstrument &instrument, const MidiSequence &sequence, std::int64_t totalFrames,
                    const BlockSink &sink, RenderResult &result, std::string &error) {
    using Clock = std::chrono::steady_clock;
    const double sampleRate = instrument.settings().sampleRate;
    const std::int32_t blockSize = instrument.settings().blockSize;
    const auto channels = static_cast<std::size_t>(instrument.outputCount());

    result = RenderResult{};
    std::vector<BlockEvent> events;
    Clock::duration processing{};
    std::size_t next = 0;
    for (std::int64_t start = 0; start < totalFrames; start += blockSize) {
        const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(blockSize, totalFrames - start));
        events.clear();
        for (; next < sequence.messages.size(); ++next) {
            const TimedMidiMessage &message = sequence.messages[next];
            const std::int64_t frame = frameAt(message.seconds, sampleRate);
            if (frame >= start + frames) break;
            // Only a time before zero could fall before this block; it sounds at the very start.
            events.push_back(
                {static_cast<std::int32_t>(std::max<std::int64_t>(frame - start, 0)), message.bytes, message.size});
        }

        const Clock::time_point begin = Clock::now();
        instrument.process(events, frames);
        processing += Clock::now() - begin;
        result.eventsSent += static_cast<std::int64_t>(events.size());

        const float *const *outputs = instrument.outputs();
        for (std::size_t channel = 0; channel < channels; ++channel) measureSamples(outputs[channel], frames, result);
        if (!sink(outputs, frames, error)) return false;
        result.frames += frames;
    }
    result.processingSeconds = std::chrono::duration<double>(processing).count();
    return true;
}

}  // namespace quorvane::host
