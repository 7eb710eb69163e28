// The instrument without any plug-in format: what every format adapter drives.
//
// `Instrument` owns the parameter values, the sine table, the voice, the notes waiting for the
// coming block and the state its editor shares with the renderer. An adapter turns its format's
// calls into the few entry points below; a render depends only on what reached them, so every
// format renders the same samples, bit for bit, from the same notes and values.
//
// Threads: the host's audio thread delivers notes and renders; values and the sample rate may be
// set from either thread, and the editor reads and writes from the user-interface thread. Nothing
// locks: every value that crosses threads is one relaxed atomic, so a reader sees an old or a new
// value, a block may be rendered with one new and one old target, and a frame may show values
// from different blocks. The audio-thread entry points allocate nothing and make no system call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/note_queue.h"
#include "engine/parameters.h"
#include "engine/sine_table.h"
#include "engine/voice.h"

namespace quorvane {

// The two values that cross between the editor and the renderer, each one relaxed atomic: a
// reader sees the old or the new value, and a redraw request that races with its own clearing is
// renewed by the next block.
class EditorState {
public:
    // User-interface thread writes it while the left button, pressed inside the pad, is down;
    // the renderer reads it once per block: while it is set the loudness target does not decay.
    void setPadHeld(bool held) { padHeld_.store(held ? 1 : 0, std::memory_order_relaxed); }
    bool padHeld() const { return padHeld_.load(std::memory_order_relaxed) != 0; }

    // Any thread, the audio thread included: only marks the editor for its next idle.
    void requestRedraw() { redrawRequested_.store(1, std::memory_order_relaxed); }
    // User-interface thread, at each idle: whether a redraw was requested since the last one.
    bool takeRedrawRequest() { return redrawRequested_.exchange(0, std::memory_order_relaxed) != 0; }

private:
    std::atomic<std::uint8_t> padHeld_{0};
    std::atomic<std::int32_t> redrawRequested_{0};
};

class Instrument {
public:
    static constexpr float kInitialSampleRate = 44100.0f;

    Instrument() = default;
    Instrument(const Instrument &) = delete;
    Instrument &operator=(const Instrument &) = delete;

    // Either thread. A value from outside (host automation, generic controls, a restored project)
    // is held to the parameter's range, so nothing a host sends reaches the voice as
    // not-a-number; an index outside the table changes nothing. The editor is asked to redraw.
    void setParameter(std::int32_t index, float value);
    // Either thread. 0 for an index outside the table.
    float parameter(std::int32_t index) const;

    // Either thread. A rate the voice cannot be rendered at (zero, negative, not finite, or
    // outside kLowestVoiceSampleRate to kHighestVoiceSampleRate) is ignored, and the last usable
    // one stays: 44100 until a host sets one. True when the rate was taken.
    bool setSampleRate(double rate);
    float sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }

    // Audio thread, before the render call of the block it belongs to: one MIDI message for frame
    // `frame` of that block (see NoteQueue for the frame rules and the capacity of a block).
    void addMidi(std::int32_t frame, const unsigned char *bytes, std::size_t size) {
        notes_.add(frame, bytes, size, parameters_, voice_);
    }

    // Audio thread: renders one block of `frames` samples into the two channels, replacing what
    // they hold or adding to it. The block is everything since the last render call: its notes
    // sound on their frames. Without both buffers, or with no frames, nothing is written and the
    // block's notes act at once. At the end the editor is asked to redraw.
    void render(float *left, float *right, std::int32_t frames, OutputMode mode);

    // Audio thread: the same block driven from inside a format's process call, for formats whose
    // notes and parameter changes arrive there, in time order, each with its frame. Between
    // beginBlock and endBlock the adapter calls renderUntil(frame) before each event and then
    // applies it at that frame: playMidi for a message, setParameter for a value. The frame rules
    // are the note queue's, so the same notes on the same frames render the same samples either
    // way, and a change at frame 0 is a change before the block. An adapter drives a block one
    // way or the other: notes queued with addMidi wait for render.
    void beginBlock(float *left, float *right, std::int32_t frames, OutputMode mode);
    // Renders the samples before `frame`. A frame at or past the block's end means its last
    // frame, so an event there still sounds in this block; one before what is already rendered
    // means the present frame, so events never act out of their order.
    void renderUntil(std::int32_t frame);
    // One MIDI message of `size` bytes, acting at the present frame.
    void playMidi(const unsigned char *bytes, std::size_t size);
    // Renders the rest of the block; the editor is asked to redraw.
    void endBlock();

    // The in-process editor's side (InstrumentEditorConnection), and tests.
    ParameterBlock &parameters() { return parameters_; }
    const ParameterBlock &parameters() const { return parameters_; }
    const VoiceState &voice() const { return voice_; }
    const SineTable &sineTable() const { return sineTable_; }
    EditorState &editorState() { return editorState_; }

private:
    struct Block {
        float *left = nullptr;
        float *right = nullptr;
        std::int32_t frames = 0;
        OutputMode mode = OutputMode::Replace;
        float sampleRate = kInitialSampleRate;  // read once, at the block's start
        std::int32_t rendered = 0;              // frames rendered so far
    };

    void renderStretch(std::int32_t start, std::int32_t count);

    ParameterBlock parameters_;
    SineTable sineTable_;
    VoiceState voice_;
    RenderCache renderCache_;  // audio thread only
    EditorState editorState_;
    NoteQueue notes_;
    Block block_;
    std::atomic<float> sampleRate_{kInitialSampleRate};
};

}  // namespace quorvane
