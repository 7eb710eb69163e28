// Plays a MIDI sequence through a plug-in, block by block, as a DAW does: each message goes to
// the plug-in in the block where its frame falls, with its offset in that block as `deltaFrames`,
// before that block is rendered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/midi_sequence.h"
#include "hosting/hosted_instrument.h"

namespace quorvane::host {

struct RenderResult {
    std::int64_t frames = 0;
    std::int64_t eventsSent = 0;
    // Largest magnitude over every channel; non-finite samples are counted instead.
    float peak = 0.0f;
    std::int64_t nonFiniteSamples = 0;
    // Wall-clock time spent inside the plug-in (events and rendering).
    double processingSeconds = 0.0;
};

// Receives each rendered block: `channels` holds the plug-in's outputs. Returns false (with
// `error` set) to stop the render.
using BlockSink = std::function<bool(const float *const *channels, std::int32_t frames, std::string &error)>;

// The length of a render in seconds, the sequence's end plus the tail: what the length limit is
// checked against, before any frame count is made of it (a file can ask for any length).
double renderSeconds(const MidiSequence &sequence, double tailSeconds);

// The whole length of a render: the sequence's end plus the tail, and at least up to the frame of
// the last message, so that every message is sent.
std::int64_t renderLength(const MidiSequence &sequence, double sampleRate, double tailSeconds);

// Takes `count` samples of one channel into the result's peak and count of non-finite samples.
void measureSamples(const float *samples, std::int32_t count, RenderResult &result);

// Renders `totalFrames` frames. The instrument must be running (started). Returns false when the
// sink fails, with its `error`.
bool renderSequence(HostedInstrument &instrument, const MidiSequence &sequence, std::int64_t totalFrames,
                    const BlockSink &sink, RenderResult &result, std::string &error);

}  // namespace quorvane::host
