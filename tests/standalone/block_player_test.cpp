// The callback's body against a plug-in that shows in its output what it was handed: each event
// at its own frame, also where a block is longer than the plug-in's block size and is rendered in
// pieces.
#include "standalone/block_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/host/test_modules.h"

// Every allocation through operator new in this test program is counted, so a test can see that
// a stretch of code made none. The replacements pair malloc with free, which the compiler cannot
// see through its inlined allocators. The nothrow forms are replaced too: the plug-ins make their
// objects with them, and a sanitizer's runtime would otherwise supply its own, whose memory the
// replaced delete could not free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> allocationCount{0};

void *countedAllocation(std::size_t size) noexcept {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void *operator new(std::size_t size) {
    if (void *memory = countedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
    if (void *memory = countedAllocation(size)) return memory;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return countedAllocation(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return countedAllocation(size);
}
void operator delete(void *memory) noexcept {
    std::free(memory);
}
void operator delete[](void *memory) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept {
    std::free(memory);
}

namespace quorvane::standalone {
namespace {

using host::testing::instantiate;
using host::testing::kAccumulatingRecorder;
using host::testing::kRecorder;

float code(unsigned char status, unsigned char data1, unsigned char data2) {
    return static_cast<float>(status << 16 | data1 << 8 | data2);
}

TEST(BlockPlayer, HandsEachEventToThePlugInAtItsFrame) {
    for (const char *module : {kRecorder, kAccumulatingRecorder}) {
        SCOPED_TRACE(module);
        auto instance = instantiate(module, {48000.0, 256});
        instance->resume();
        BlockPlayer player;
        player.attach(instance->effect(), 256);

        // A 600-frame block: pieces of 256, 256 and 88 frames.
        struct Sent {
            std::uint32_t frame;
            unsigned char bytes[3];
            std::uint32_t heardAt;
            float delta;
        };
        const Sent sent[] = {
            {0, {0x90, 60, 100}, 0, 1},   {100, {0x80, 60, 0}, 100, 101}, {255, {0xB0, 7, 1}, 255, 256},
            {256, {0x91, 61, 2}, 256, 1}, {599, {0x92, 62, 3}, 599, 88},  {900, {0x93, 63, 4}, 599, 88},
        };
        player.beginBlock();
        for (const Sent &event : sent) player.addMidi(event.frame, event.bytes, 3);
        // Not for an instrument: left out.
        const unsigned char sysex[] = {0xF0, 0x7E, 0xF7};
        player.addMidi(10, sysex, 3);

        std::vector<float> left(600, 7.0f);
        std::vector<float> right(600, 7.0f);
        player.render(left.data(), right.data(), 600);
        std::vector<float> expectedLeft(600, 0.0f);
        std::vector<float> expectedRight(600, 0.0f);
        for (const Sent &event : sent) {
            expectedLeft[event.heardAt] += code(event.bytes[0], event.bytes[1], event.bytes[2]);
            expectedRight[event.heardAt] += event.delta;
        }
        EXPECT_EQ(left, expectedLeft);
        EXPECT_EQ(right, expectedRight);

        // The next block starts empty.
        player.beginBlock();
        player.render(left.data(), right.data(), 64);
        EXPECT_EQ(std::vector<float>(left.begin(), left.begin() + 64), std::vector<float>(64, 0.0f));
    }
}

TEST(BlockPlayer, IsSilentUntilAPlugInIsAttachedAndDropsEventsPastItsList) {
    BlockPlayer player;
    std::vector<float> left(32, 1.0f);
    std::vector<float> right(32, 1.0f);
    player.beginBlock();
    player.render(left.data(), right.data(), 32);
    EXPECT_EQ(left, std::vector<float>(32, 0.0f));
    EXPECT_EQ(right, std::vector<float>(32, 0.0f));

    auto instance = instantiate(kRecorder, {48000.0, 4096});
    instance->resume();
    player.attach(instance->effect(), 4096);
    player.beginBlock();
    const unsigned char note[] = {0x90, 1, 1};
    for (std::size_t i = 0; i < BlockPlayer::kMaxEvents + 100; ++i)
        player.addMidi(static_cast<std::uint32_t>(i), note, 3);
    std::vector<float> many(BlockPlayer::kMaxEvents + 100);
    std::vector<float> deltas(many.size());
    player.render(many.data(), deltas.data(), static_cast<std::uint32_t>(many.size()));
    EXPECT_EQ(many[BlockPlayer::kMaxEvents - 1], code(0x90, 1, 1));
    EXPECT_EQ(many[BlockPlayer::kMaxEvents], 0.0f);
}

TEST(BlockPlayer, ABlockAllocatesNothing) {
    auto instance = instantiate(host::testing::kQuorvane, {48000.0, 256});
    instance->resume();
    BlockPlayer player;
    player.attach(instance->effect(), 256);
    std::vector<float> left(1024), right(1024);
    const unsigned char on[] = {0x90, 69, 100};
    const unsigned char off[] = {0x80, 69, 0};
    const long before = ::allocationCount.load();
    for (std::uint32_t block = 0; block < 200; ++block) {
        player.beginBlock();
        player.addMidi(block % 256, block % 2 == 0 ? on : off, 3);
        player.addMidi(300, on, 3);
        player.render(left.data(), right.data(), block % 3 == 0 ? 1024 : 256);
    }
    EXPECT_EQ(::allocationCount.load(), before);
}

}  // namespace
}  // namespace quorvane::standalone
