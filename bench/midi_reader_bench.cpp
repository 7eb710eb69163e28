// The MIDI reader's peak memory over the largest files it takes, against their size: 64 MiB of
// notes three bytes apart (a one-byte delta and two data bytes under running status), one tick
// apart, and the same notes spread over ten minutes. Every allocation of this program is counted,
// so the figure is the reader's whole heap at its highest, the file's own bytes included. The
// goal is at most four times the file; a run above it is reported as an error.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "files/midi_file.h"

namespace {

std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

void *counted(void *block) {
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t now = heapInUse += malloc_usable_size(block);
    std::size_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return block;
}

}  // namespace

void *operator new(std::size_t size) {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void *operator new[](std::size_t size) {
    return counted(std::malloc(size == 0 ? 1 : size));
}
void operator delete(void *block) noexcept {
    if (block == nullptr) return;
    heapInUse -= malloc_usable_size(block);
    std::free(block);
}
void operator delete[](void *block) noexcept {
    operator delete(block);
}
void operator delete(void *block, std::size_t) noexcept {
    operator delete(block);
}
void operator delete[](void *block, std::size_t) noexcept {
    operator delete(block);
}

namespace {

constexpr int kPulsesPerQuarter = 96;
// At the default 120 beats a minute.
constexpr std::uint64_t kTenMinutesOfTicks = 600 * 2 * kPulsesPerQuarter;

void putBig(std::string &out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// A format 0 file just inside the reader's limit: note-ons of alternating velocity (100, then 0
// for the release) under one running status, `ticksInAll` ticks spread evenly between them.
std::string largeFile(std::uint64_t ticksInAll) {
    constexpr std::size_t kFraming = 14 + 8 + 4 + 4;
    const std::size_t events = (quorvane::host::kMaxMidiFileBytes - kFraming) / 3;
    const std::uint64_t eventsPerTick = std::max<std::uint64_t>(events / std::max<std::uint64_t>(ticksInAll, 1), 1);
    std::string track;
    track.reserve(events * 3 + 8);
    track += std::string{'\x00', '\x90', 60, 100};
    for (std::size_t i = 1; i < events; ++i) {
        track.push_back(i % eventsPerTick == 0 ? '\x01' : '\x00');
        track.push_back(static_cast<char>(60 + i % 12));
        track.push_back(i % 2 == 0 ? 100 : 0);
    }
    track += std::string{'\x00', '\xFF', '\x2F', '\x00'};
    std::string file = "MThd";
    putBig(file, 6, 4);
    putBig(file, 0, 2);
    putBig(file, 1, 2);
    putBig(file, kPulsesPerQuarter, 2);
    file += "MTrk";
    putBig(file, static_cast<std::uint32_t>(track.size()), 4);
    return file + track;
}

void readLargeFile(benchmark::State &state, std::uint64_t ticksInAll, const char *name) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quorvane-bench-" + std::string(name) + ".mid")).string();
    std::size_t fileBytes = 0;
    {
        const std::string file = largeFile(ticksInAll);
        fileBytes = file.size();
        std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    double peakRatio = 0.0;
    std::size_t messages = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse.load();
        heapPeak = before;
        quorvane::host::MidiSequence sequence;
        std::string error;
        if (!quorvane::host::readMidiFile(path, sequence, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        messages = sequence.messages.size();
        peakRatio = std::max(peakRatio, static_cast<double>(heapPeak.load() - before) / static_cast<double>(fileBytes));
    }
    std::filesystem::remove(path);
    state.counters["file_MiB"] = static_cast<double>(fileBytes) / (1024.0 * 1024.0);
    state.counters["messages"] = static_cast<double>(messages);
    state.counters["peak_per_file_byte"] = peakRatio;
    if (peakRatio > 4.0) state.SkipWithError("the reader's peak is more than 4 times the file's size");
}

void BM_NotesOneTickApart(benchmark::State &state) {
    readLargeFile(state, ~std::uint64_t{0}, "one-tick");
}
void BM_NotesOverTenMinutes(benchmark::State &state) {
    readLargeFile(state, kTenMinutesOfTicks, "ten-minutes");
}

}  // namespace

BENCHMARK(BM_NotesOneTickApart)->Name("midi/notes_one_tick_apart")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NotesOverTenMinutes)->Name("midi/notes_over_ten_minutes")->Unit(benchmark::kMillisecond)->Iterations(2);
