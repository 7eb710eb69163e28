// The body of the audio callback: the MIDI of one block handed to the plug-in at its frames, then
// the block rendered straight into the sound card's buffers.
//
// Everything is prepared before the stream starts: the event list has a fixed number of slots and
// its pointer array is filled once, so a block allocates nothing, takes no lock and makes no
// system call. A block longer than the plug-in was told to expect is rendered in pieces, each
// piece given the events that fall inside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosting/vst2/vst2_events_layout.h"
#include "interfaces/vst2.h"

namespace quorvane::standalone {

class BlockPlayer {
public:
    // Events beyond this many in one block are dropped: far more than any keyboard sends in a few
    // milliseconds.
    static constexpr std::size_t kMaxEvents = 512;

    BlockPlayer();
    BlockPlayer(const BlockPlayer &) = delete;
    BlockPlayer &operator=(const BlockPlayer &) = delete;

    // Before the stream starts: the running plug-in and the block size it was given. Its first two
    // outputs are played; any others render into space of their own. Until then blocks are silent.
    void attach(vst2::AEffect *effect, std::int32_t maxFrames);

    // Audio thread. Starts a block's events; then each channel message at its frame, in order
    // of frames. Messages that are not channel messages (system, SysEx) are left out.
    void beginBlock() { count_ = 0; }
    void addMidi(std::uint32_t frame, const unsigned char *bytes, std::size_t size);
    // Renders `frames` into the two buffers, sending each piece's events first.
    void render(float *left, float *right, std::uint32_t frames);

private:
    void renderPiece(float *left, float *right, std::int32_t frames);

    vst2::AEffect *effect_ = nullptr;
    std::int32_t maxFrames_ = 0;
    bool replacing_ = false;
    std::size_t count_ = 0;
    std::array<std::uint32_t, kMaxEvents> frames_{};
    std::array<vst2::VstMidiEvent, kMaxEvents> events_{};
    // The VstEvents header followed by its pointer slots.
    std::array<vst2::intptr, hosting::vst2::events_layout::wordsFor(kMaxEvents)> list_{};
    // Silent inputs for plug-ins that read them, and room for outputs beyond the first two.
    std::vector<float> silence_;
    std::vector<float> spare_;
    std::vector<float *> inputs_;
    std::vector<float *> outputs_;
};

}  // namespace quorvane::standalone
