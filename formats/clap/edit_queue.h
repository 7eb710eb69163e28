// The knob drags of the editor on their way to the host, as CLAP wants them: gesture begin, one
// value per step, gesture end, handed over from process or from a parameter flush.
//
// One producer (the user-interface thread, in the editor's drag) and one consumer at a time (the
// audio thread in process, or the main thread in flush while the plug-in is not processing; the
// host never runs the two at once). The slots are published with release and read with acquire
// ordering: a relaxed index could be seen before the slot it covers. Nothing here allocates or
// locks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace quorvane::clap_format {

struct Edit {
    enum class Kind : std::uint8_t { Begin, Value, End };
    Kind kind;
    std::uint8_t parameter;
    float value;  // Value only
};

class EditQueue {
public:
    // A drag sends one step per mouse move; a host that neither processes nor flushes for this
    // many loses the newest, whole gestures at a time (see push).
    static constexpr std::uint32_t kCapacity = 1024;

    // User-interface thread. A gesture whose begin finds no room is left out whole, so the host
    // never sees an end without its begin; a value without room is dropped (the instrument holds
    // it, and the host reads it back); an end is always kept, a slot being held back for it.
    bool push(const Edit &edit) {
        const std::uint32_t head = head_.load(std::memory_order_relaxed);
        const std::uint32_t used = head - tail_.load(std::memory_order_acquire);
        const std::uint32_t room = kCapacity - used;
        auto &dropping = dropping_[edit.parameter % dropping_.size()];
        if (edit.kind == Edit::Kind::Begin) {
            dropping = room < 3;
            if (dropping) return false;
        } else if (dropping) {
            return false;
        } else if (edit.kind == Edit::Kind::Value && room < 2) {
            return false;
        } else if (room < 1) {
            return false;
        }
        slots_[head % kCapacity] = edit;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest edit, or null when there is none; `pop` removes it once it is sent.
    const Edit *front() const {
        const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return nullptr;
        return &slots_[tail % kCapacity];
    }
    void pop() { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    std::array<Edit, kCapacity> slots_{};
    std::atomic<std::uint32_t> head_{0};
    std::atomic<std::uint32_t> tail_{0};
    // Producer only: the parameters whose current gesture is being left out.
    std::array<bool, 8> dropping_{};
};

}  // namespace quorvane::clap_format
