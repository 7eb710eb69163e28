/*
 * Cuts the requested length into blocks and, for each one, queues the messages due in it, renders,
 * measures the output and hands it to the sink. One cursor over the messages runs on through the
 * blocks, so the sequence must be in time order. Only queueing and rendering are timed; measuring
 * and the sink stay outside the clock.
 */
#include "hosting/lv2/lv2_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace quorvane::host::lv2 {

bool renderSequence(Lv2Instrument &instrument, const Lv2Settings &settings, const MidiSequence &sequence,
                    std::int64_t totalFrames, const BlockSink &sink, RenderResult &result, std::string &error) {
    using Clock = std::chrono::steady_clock;
    const std::uint32_t blockSize = settings.blockSize;
    std::vector<float> left(blockSize);
    std::vector<float> right(blockSize);
    const float *const channels[] = {left.data(), right.data()};

    result = RenderResult{};
    Clock::duration processing{};
    std::size_t next = 0;
    for (std::int64_t start = 0; start < totalFrames; start += blockSize) {
        // The last block may be short: 1000 frames in blocks of 512 give 512, then 488.
        const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(blockSize, totalFrames - start));
        const Clock::time_point begin = Clock::now();
        for (; next < sequence.messages.size(); ++next) {
            const TimedMidiMessage &message = sequence.messages[next];
            const std::int64_t frame = frameAt(message.seconds, settings.sampleRate);
            // The end frame belongs to the next block: with start 512 and 512 frames, frame 1023
            // gets offset 511 and frame 1024 waits. Messages at or past `totalFrames` are
            // therefore not queued at all.
            if (frame >= start + frames) break;
            // Only a time before zero could fall before this block; it sounds at the very start.
            const auto offset = static_cast<std::uint32_t>(std::max<std::int64_t>(frame - start, 0));
            // A refused message is not counted, and not offered again either, since the cursor
            // moves on.
            if (instrument.queueMidi(offset, message.bytes.data(), message.size)) ++result.eventsSent;
        }
        instrument.render(frames, left.data(), right.data());
        processing += Clock::now() - begin;

        for (const float *channel : channels) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                if (!std::isfinite(channel[i])) {
                    ++result.nonFiniteSamples;
                } else {
                    result.peak = std::max(result.peak, std::fabs(channel[i]));
                }
            }
        }
        if (!sink(channels, static_cast<std::int32_t>(frames), error)) return false;
        result.frames += frames;
    }
    result.processingSeconds = std::chrono::duration<double>(processing).count();
    return true;
}

}  // namespace quorvane::host::lv2
