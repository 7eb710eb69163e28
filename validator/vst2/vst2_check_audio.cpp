// Checks that play the plug-in: sample rates and block sizes, automation, values read back,
// events at random offsets, suspend and resume, and many instances at once. Every sample of
// every render is inspected (see AudioBuffers::render).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "validator/vst2/vst2_check_support.h"
#include "validator/vst2/vst2_checks.h"

namespace quorvane::host::validator {
namespace {

constexpr double kSampleRates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
// 1 and 2 are the extremes, 63 does not divide the stretch of 4096 frames, and 4096 covers it in
// one call. No entry may exceed kLargestBlock, the size the instances and buffers are made for.
constexpr std::int32_t kBlockSizes[] = {1, 2, 63, 64, 512, 4096};

// Drops any fraction, which is harmless for the whole-number rates used here.
std::string rateText(double rate) {
    return std::to_string(static_cast<int>(rate)) + " Hz";
}

// Nine significant digits are enough to tell any two floats apart, so a message never shows two
// different values as equal.
std::string valueText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Both ends are inclusive, and low must not exceed high. The mapping is up to the standard
// library, so one seed may give different sequences on different platforms.
std::int32_t uniform(std::mt19937 &random, std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}

// Keeps the low seven bits, as a MIDI data byte must have its top bit clear: 127 stays 127, 128
// becomes 0.
unsigned char byte(std::int32_t value) {
    return static_cast<unsigned char>(value & 0x7F);
}

// A random channel message, mostly notes, with now and then controllers every synth must take:
// sustain, all notes off, pitch bend, pressure and program changes.
void addRandomMessage(Vst2EventList &events, std::mt19937 &random, std::int32_t frame) {
    // These four draws are made for each message, used or not. Adding or reordering a draw changes
    // everything that follows for a given seed.
    const auto channel = static_cast<unsigned char>(uniform(random, 0, 15));
    const std::int32_t kind = uniform(random, 0, 9);
    const unsigned char a = byte(uniform(random, 0, 127));
    const unsigned char b = byte(uniform(random, 0, 127));
    switch (kind) {
    case 0:
    case 1:
    case 2:
        // A note on with velocity 0 means note off, so the lowest bit is forced on: 0 becomes 1,
        // 64 becomes 65, and 127 stays.
        events.addMidi(frame, static_cast<unsigned char>(0x90 | channel), a, static_cast<unsigned char>(b | 1));
        break;
    case 3:
        events.addMidi(frame, static_cast<unsigned char>(0x90 | channel), a, 0);  // note on at velocity 0
        break;
    case 4:
    case 5:
        events.addMidi(frame, static_cast<unsigned char>(0x80 | channel), a, b);
        break;
    case 6: {
        constexpr unsigned char kControllers[] = {1, 7, 10, 11, 64, 74, 120, 121, 123};
        // The upper bound is the last index of the table of nine, so the two must change together.
        const unsigned char controller = kControllers[uniform(random, 0, 8)];
        events.addMidi(frame, static_cast<unsigned char>(0xB0 | channel), controller, b);
        break;
    }
    case 7:
        // For pitch bend the first data byte holds the low seven bits and the second the high
        // seven.
        events.addMidi(frame, static_cast<unsigned char>(0xE0 | channel), a, b);
        break;
    case 8:
        events.addMidi(frame, static_cast<unsigned char>((uniform(random, 0, 1) != 0 ? 0xD0 : 0xA0) | channel), a, b);
        break;
    default:
        // A program change has one data byte; the 0 only fills the unused place.
        events.addMidi(frame, static_cast<unsigned char>(0xC0 | channel), a, 0);
        break;
    }
}

// Controller 123 is all notes off. It works per channel, so each of the 16 gets its own message,
// at frame 0 of the block.
void allNotesOff(Vst2EventList &events) {
    for (unsigned char channel = 0; channel < 16; ++channel) {
        events.addMidi(0, static_cast<unsigned char>(0xB0 | channel), 123, 0);
    }
}

}  // namespace

// Each rate gets a new instance, resumed once and then played at all the block sizes without a
// suspend between them, so the plug-in must cope with the size changing from call to call while it
// runs.
void checkSampleRates(Probe &probe) {
    probe.rule("a plug-in renders at every common sample rate and any block size up to the one it was given");
    Subject subject(probe);
    float loudest = 0.0f;
    for (const double rate : kSampleRates) {
        auto instance = subject.instance(rate, kLargestBlock);
        AudioBuffers buffers(*instance, kLargestBlock);
        Vst2EventList events;
        probe.step("effMainsChanged(1) at " + rateText(rate));
        instance->resume();
        // A block of 0 frames comes first, before any event or audio, so the plug-in has to accept
        // an empty call straight after resuming.
        buffers.render(probe, *instance, 0, "a block of 0 frames at " + rateText(rate));
        for (const std::int32_t block : kBlockSizes) {
            const std::string where = rateText(rate) + ", blocks of " + std::to_string(block);
            // A note sounds through the first half of the stretch, and a chord through all of it.
            constexpr std::int32_t kStretch = 4096;
            // The last block may run past the stretch: with 63 frames it takes 66 blocks, 4158
            // frames in all.
            for (std::int32_t done = 0; done < kStretch; done += block) {
                events.clear();
                if (done == 0) {
                    events.addMidi(0, 0x90, 60, 100);
                    events.addMidi(0, 0x90, 67, 80);
                }
                // True for exactly one block per size, the one holding frame 2048, where note 67
                // ends while note 60 goes on. With blocks of 63 that block starts at 2016 and the
                // offset is 32; with 4096 it is the first block and the offset is 2048.
                if (done <= kStretch / 2 && done + block > kStretch / 2)
                    events.addMidi(kStretch / 2 - done, 0x80, 67, 0);
                if (events.size() > 0) sendEvents(probe, *instance, events);
                buffers.render(probe, *instance, block, where);
                loudest = std::max(loudest, buffers.peak());
            }
            events.clear();
            events.addMidi(0, 0x80, 60, 0);
            sendEvents(probe, *instance, events);
        }
        probe.step("effMainsChanged(0) at " + rateText(rate));
        instance->suspend();
    }
    char peak[48];
    std::snprintf(peak, sizeof peak, "peak %.3f", static_cast<double>(loudest));
    // The 7 and the 6 are the lengths of kSampleRates and kBlockSizes, written out by hand, so
    // they need changing with the tables.
    probe.note(std::string(peak) + " over 7 rates and 6 block sizes");
}

// Changes one to four random parameters before each of 200 blocks while a note is held, so that
// the values act on a sounding voice. Each step names the index and value, which makes a crash
// traceable to one change.
void checkAutomation(Probe &probe) {
    probe.rule("a plug-in takes any parameter value at any time and renders finite output");
    Subject subject(probe);
    auto instance = subject.instance(48000.0, 1024);
    const std::int32_t params = instance->identity().numParams;
    // Without parameters there is no valid index: the draw below would ask for a number from 0 to
    // -1. The check ends here with a note and counts as passed.
    if (params == 0) {
        probe.note("the plug-in has no parameters");
        return;
    }
    AudioBuffers buffers(*instance, 1024);
    Vst2EventList events;
    std::mt19937 &random = probe.random();
    instance->resume();
    events.addMidi(0, 0x90, 64, 100);
    sendEvents(probe, *instance, events);
    for (int block = 0; block < 200; ++block) {
        const std::int32_t changes = uniform(random, 1, 4);
        for (std::int32_t c = 0; c < changes; ++c) {
            const std::int32_t index = uniform(random, 0, params - 1);
            // One draw in ten gives exactly 0 and one gives exactly 1. The continuous distribution
            // would hardly ever hit 0, and its range excludes 1.
            const std::int32_t pick = uniform(random, 0, 9);
            const float value = pick == 0   ? 0.0f
                                : pick == 1 ? 1.0f
                                            : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            probe.step("setParameter(" + std::to_string(index) + ", " + valueText(value) + ")");
            instance->setParameter(index, value);
            // What a host's automation lane shows beside each change.
            requestText(probe, *instance, vst2::effGetParamDisplay, index);
        }
        buffers.render(probe, *instance, uniform(random, 1, 1024), "under random automation");
    }
    instance->suspend();
}

// Sets six values on each parameter, up to kMostItemsChecked of them, and reads each back without
// resuming the plug-in. Rounding is allowed, but the rounded value must be stable.
void checkReadBack(Probe &probe) {
    probe.rule("getParameter reads back what setParameter set, or the nearest value the parameter can take");
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 512);
    const std::int32_t params = std::min(instance->identity().numParams, kMostItemsChecked);
    std::int32_t exact = 0;
    for (std::int32_t index = 0; index < params; ++index) {
        bool allExact = true;
        // All of these but 0.1 are exact in binary, so 0.1 also shows what happens to a value that
        // is already rounded as a float.
        for (const float value : {0.0f, 1.0f, 0.5f, 0.25f, 0.8125f, 0.1f}) {
            probe.step("setParameter(" + std::to_string(index) + ", " + valueText(value) + ")");
            instance->setParameter(index, value);
            probe.step("getParameter(" + std::to_string(index) + ")");
            const float read = instance->parameter(index);
            const std::string after = " after setParameter(" + std::to_string(index) + ", " + valueText(value) + ")";
            // Negated so that NaN, which fails both comparisons, is reported as well.
            if (!(read >= 0.0f && read <= 1.0f)) {
                probe.fail("getParameter(" + std::to_string(index) + ") answered " + valueText(read) + after +
                           "; parameter values run from 0 to 1");
            }
            // A stepped parameter may round, but what it answered is a value it can take: set again,
            // it reads back unchanged.
            instance->setParameter(index, read);
            const float again = instance->parameter(index);
            if (std::fabs(static_cast<double>(again) - static_cast<double>(read)) > 1e-6) {
                probe.fail("getParameter(" + std::to_string(index) + ") answered " + valueText(read) + after +
                           ", but " + valueText(again) +
                           " once that value was set; a value read back must read back "
                           "unchanged when set again");
            }
            // Only feeds the count in the final note. An on/off parameter that answers 0 for 0.25
            // passes if 0 then reads back as 0, but is not counted as exact.
            allExact = allExact && std::fabs(static_cast<double>(read) - static_cast<double>(value)) <= 1e-6;
        }
        if (allExact) ++exact;
    }
    probe.note(std::to_string(exact) + " of " + std::to_string(params) + " parameters read back exactly");
}

// Sends random messages before each of 300 blocks of random length to one instance that stays
// resumed throughout, so notes and controller states pile up from block to block.
void checkEvents(Probe &probe) {
    probe.rule("a plug-in takes events at any offset within the block that follows them");
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 1024);
    AudioBuffers buffers(*instance, 1024);
    Vst2EventList events;
    std::mt19937 &random = probe.random();
    std::int64_t sent = 0;
    instance->resume();
    for (int block = 0; block < 300; ++block) {
        const std::int32_t frames = uniform(random, 1, 1024);
        events.clear();
        // Now and then a crowded block: far more events than a block usually holds, many at one frame.
        const std::int32_t count = block % 50 == 49 ? 1000 : uniform(random, 0, 8);
        std::vector<std::int32_t> offsets(static_cast<std::size_t>(count));
        // The last valid offset is frames - 1, so a block of one frame puts all its events at 0.
        for (auto &offset : offsets) offset = uniform(random, 0, frames - 1);
        // Sorted so that the random messages are added in order of time.
        std::sort(offsets.begin(), offsets.end());
        for (const std::int32_t offset : offsets) addRandomMessage(events, random, offset);
        if (block % 100 == 99) allNotesOff(events);
        if (events.size() > 0) sendEvents(probe, *instance, events);
        // Counts the list as sent, including the 16 messages of allNotesOff in every hundredth
        // block.
        sent += static_cast<std::int64_t>(events.size());
        buffers.render(probe, *instance, frames, "after events at random offsets");
    }
    instance->suspend();
    probe.note(std::to_string(sent) + " events in 300 blocks");
}

// Takes one instance through 40 cycles with a new rate and block size each time, so anything left
// over from the old settings meets the new ones.
void checkSuspendResume(Probe &probe) {
    probe.rule("a plug-in is suspended and resumed any number of times, with new settings in between");
    Subject subject(probe);
    auto instance = subject.instance(44100.0, kLargestBlock);
    AudioBuffers buffers(*instance, kLargestBlock);
    Vst2EventList events;
    for (int cycle = 0; cycle < 40; ++cycle) {
        // The rates a device switches between most; every rate has its own check.
        constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0};
        // Four rates and six block sizes step together, so the pairs repeat after 12 cycles and
        // each rate meets three of the sizes. Cycle 0 is 44100 Hz with blocks of 1, and so is
        // cycle 12.
        const double rate = kRates[cycle % std::size(kRates)];
        const std::int32_t block = kBlockSizes[cycle % std::size(kBlockSizes)];
        const std::string where = "in cycle " + std::to_string(cycle + 1) + " of suspend and resume";
        // New settings go in only while suspended, as the interface asks of hosts.
        probe.step("effSetSampleRate(" + rateText(rate) + ")");
        instance->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        probe.step("effSetBlockSize(" + std::to_string(block) + ")");
        instance->dispatch(vst2::effSetBlockSize, 0, block);
        probe.step("effMainsChanged(1) " + where);
        instance->resume();
        events.clear();
        // The note rises with the cycle from 48 to 87. More than 80 cycles would take it past 127,
        // the highest MIDI note.
        events.addMidi(0, 0x90, static_cast<unsigned char>(48 + cycle), 100);
        sendEvents(probe, *instance, events);
        // At most 512 frames are rendered even when 4096 were announced; the announced size is a
        // maximum, and three short blocks keep the cycle quick.
        for (int i = 0; i < 3; ++i) buffers.render(probe, *instance, std::min(block, 512), where);
        probe.step("effMainsChanged(0) " + where);
        instance->suspend();
        // Hosts send a second suspend now and then (before closing, after a device change).
        if (cycle % 10 == 9) {
            probe.step("a second effMainsChanged(0) " + where);
            instance->dispatch(vst2::effMainsChanged, 0, 0);
        }
    }
}

// Opens 16 instances, compares their records, tests that a parameter stays local, closes them in
// stages while the rest play on, and finally opens and closes single ones in a row.
void checkManyInstances(Probe &probe) {
    probe.rule("instances of a plug-in are independent: each is created, played and closed on its own");
    Subject subject(probe);
    constexpr int kTogether = 16;
    std::vector<Instance> instances;
    for (int i = 0; i < kTogether; ++i) {
        instances.push_back(subject.instance(44100.0, 256));
        for (int j = 0; j < i; ++j) {
            // Each new instance is compared with all those still open. Two equal pointers mean
            // that both share one record.
            if (instances[static_cast<std::size_t>(j)]->effect() == instances.back()->effect()) {
                probe.fail("the entry point returned the same record for instances " + std::to_string(j + 1) + " and " +
                           std::to_string(i + 1) + "; each call creates a new effect");
            }
        }
    }
    // A parameter set on one instance stays there.
    if (instances.front()->identity().numParams > 0) {
        Vst2Instance &first = *instances[0];
        Vst2Instance &second = *instances[1];
        const char *shared = "setParameter(0) on one instance changed parameter 0 of another; instances share no state";
        // Tried in both directions, because shared state may show up in only one of the two
        // instances.
        for (const auto &[set, watched] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
            probe.step("setParameter(0) on two instances");
            watched->setParameter(0, 0.0f);
            // Read back instead of assumed to be 0, since the plug-in may round. Only a change
            // caused by the other instance counts as a failure.
            const float before = watched->parameter(0);
            set->setParameter(0, 1.0f);
            if (watched->parameter(0) != before) probe.fail(shared);
        }
    }
    // Runs parallel to `instances`: entry i of each belongs together, so whatever is erased from
    // one must be erased from the other.
    std::vector<AudioBuffers> buffers;
    for (auto &instance : instances) {
        buffers.emplace_back(*instance, 256);
        instance->resume();
    }
    for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < instances.size(); ++i) {
            buffers[i].render(probe, *instances[i], 256, "with " + std::to_string(instances.size()) + " instances");
        }
        // Every other instance closes, in an order unlike the one they opened in.
        for (std::size_t i = instances.size(); i-- > 0;) {
            if (i % 2 == 1 && instances.size() > 1) {
                // Set before the erase, so that a crash while closing is reported under this step.
                // The numbers are current positions, not those of opening: first 16 of 16, then 14
                // of 15.
                probe.step("closing instance " + std::to_string(i + 1) + " of " + std::to_string(instances.size()));
                instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
                buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // The last survivor closes here, so the cycles below run with no other instance of this check
    // open.
    instances.clear();
    buffers.clear();
    for (int cycle = 0; cycle < 24; ++cycle) {
        auto instance = subject.instance(44100.0, 256);
        AudioBuffers own(*instance, 256);
        instance->resume();
        own.render(probe, *instance, 256, "in create and close cycle " + std::to_string(cycle + 1));
        // The instance closes at the end of the scope, right after this step, so a crash in
        // closing is put down to it and not to the render.
        probe.step("closing the instance of cycle " + std::to_string(cycle + 1));
    }
    probe.note(std::to_string(kTogether) + " instances at once, then 24 one after another");
}

}  // namespace quorvane::host::validator
