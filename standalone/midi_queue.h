// Hands MIDI messages from one input thread to the audio thread: a fixed ring of short messages
// with one writer and one reader, so neither side waits, locks or allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quorvane::standalone {

class MidiQueue {
public:
    struct Message {
        std::uint8_t size = 0;
        std::uint8_t bytes[3] = {};
    };

    // Input thread. Messages longer than three bytes (SysEx) are not for the instrument; when
    // the ring is full the message is dropped.
    void push(const unsigned char *bytes, std::size_t size) {
        if (size == 0 || size > 3) return;
        const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == kSlots) return;
        Message &slot = ring_[tail % kSlots];
        slot.size = static_cast<std::uint8_t>(size);
        for (std::size_t i = 0; i < size; ++i) slot.bytes[i] = bytes[i];
        tail_.store(tail + 1, std::memory_order_release);
    }

    // Audio thread: every message waiting, oldest first.
    template <typename Take>
    void drain(Take &&take) {
        const std::uint32_t tail = tail_.load(std::memory_order_acquire);
        std::uint32_t head = head_.load(std::memory_order_relaxed);
        for (; head != tail; ++head) {
            const Message &slot = ring_[head % kSlots];
            take(slot.bytes, slot.size);
        }
        head_.store(head, std::memory_order_release);
    }

private:
    static constexpr std::uint32_t kSlots = 256;
    std::array<Message, kSlots> ring_{};
    std::atomic<std::uint32_t> head_{0};
    std::atomic<std::uint32_t> tail_{0};
};

}  // namespace quorvane::standalone
