/*
 * Loads the module under test, makes instances of its plug-ins and renders blocks whose samples
 * are inspected one by one. A check builds a ClapSubject first, takes ids and instances from it,
 * and lets the instances go before it, because its destructor unloads the module they run in. Each
 * stage is announced to the probe before the plug-in is called, so the last step named is the one
 * that was running if the process dies. The random helpers draw from a generator that the caller
 * passes in, so their results depend on the order of the calls.
 */
#include "validator/clap/clap_check_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "interfaces/midi.h"

namespace quorvane::host::validator::clap_checks {

// A unique_ptr calls its deleter only for a non-null pointer. The probe is held by plain pointer
// and must outlive the instance.
void ClosingInstance::operator()(ClapInstance *instance) const {
    probe->step("destroy");
    delete instance;
}

ClapSubject::ClapSubject(Probe &probe) : probe_(probe) {
    probe.step("load the module and read its factory");
    std::string error;
    module_ = ClapModule::load(probe.options().pluginPath, error);
    // The lines after this dereference `module_`, so a failed load must not get past here.
    if (module_ == nullptr) probe.failFatally(error);
    if (module_->plugins().empty()) probe.failFatally("the factory lists no plug-in with an id");
    const std::string &id = probe.options().pluginId;
    if (!id.empty() && module_->find(id) == nullptr) probe.failFatally("the factory lists no plug-in with id " + id);
}

ClapSubject::~ClapSubject() {
    probe_.step("deinit the module and unload it");
    // Reset by hand so that the unloading happens inside the step just announced.
    module_.reset();
}

std::vector<std::string> ClapSubject::pluginIds() const {
    // An id given in the options is the only one checked, wherever it stands in the factory's
    // list, so the limit below does not hide it.
    if (!probe_.options().pluginId.empty()) return {probe_.options().pluginId};
    std::vector<std::string> ids;
    for (const auto &plugin : module_->plugins()) {
        if (ids.size() == kMostPluginsChecked) break;
        ids.push_back(plugin.id);
    }
    return ids;
}

Instance ClapSubject::instance(const std::string &id, ClapSettings settings) {
    probe_.step("create, init and activate " + id);
    std::string error;
    auto created = ClapInstance::create(*module_, id, settings, error);
    if (created == nullptr) probe_.fail(error);
    created->setOutputFill(std::nanf(""));
    // Ownership passes to a pointer whose deleter announces the destruction to the probe.
    return Instance(created.release(), ClosingInstance{&probe_});
}

void processBlock(Probe &probe, ClapInstance &instance, std::uint32_t frames, const std::string &where) {
    probe.step("process " + where);
    const std::string who = instance.description().id + ": ";
    // The counter runs on over the instance's life, so only its growth during this block counts
    // against the block.
    const std::int64_t pastBefore = instance.writesPastBlock();
    const auto status = instance.process(frames);
    if (status == ::clap::kProcessError) probe.fail(who + "process answered an error " + where);
    if (instance.writesPastBlock() != pastBefore)
        probe.fail(who + "process wrote past the block's " + std::to_string(frames) + " frames " + where);
    for (std::uint32_t channel = 0; channel < instance.outputChannelCount(); ++channel) {
        const float *samples = instance.outputs()[channel];
        for (std::uint32_t frame = 0; frame < frames; ++frame) {
            // The first bad sample is named by channel and frame. Infinity fails here as well as
            // not-a-number.
            if (!std::isfinite(samples[frame]))
                probe.fail(who + "channel " + std::to_string(channel) + " frame " + std::to_string(frame) +
                           " is not finite or was left unwritten " + where);
        }
    }
}

// Both ends are included, and `low` must not be above `high`.
std::uint32_t uniform(std::mt19937 &random, std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
}

void addRandomNotes(hosting::clap::InputEventList &events, std::mt19937 &random, std::uint32_t frames, int count) {
    for (int i = 0; i < count; ++i) {
        // With no frames, `frames - 1` would wrap round to 4294967295, so the time is set to 0
        // instead.
        const std::uint32_t time = frames > 0 ? uniform(random, 0, frames - 1) : 0;
        const auto key = static_cast<std::int16_t>(uniform(random, 0, 127));
        const auto channel = static_cast<std::int16_t>(uniform(random, 0, 15));
        const double velocity = uniform(random, 0, 1000) / 1000.0;
        // Of six equal draws, two give a note on, one an off, one a choke and two a MIDI message.
        // Keys are drawn anew each time, so an off may name a key that is not sounding.
        switch (uniform(random, 0, 5)) {
        case 0:
        case 1:
            events.addNote(::clap::kEventNoteOn, time, key, channel, velocity, static_cast<std::int32_t>(i));
            break;
        case 2:
            events.addNote(::clap::kEventNoteOff, time, key, channel, velocity);
            break;
        case 3:
            events.addNote(::clap::kEventNoteChoke, time, key, channel, 0.0);
            break;
        default: {
            constexpr unsigned char kStatus[] = {midi::kNoteOn, midi::kNoteOff, midi::kControlChange, midi::kPitchBend,
                                                 midi::kChannelPressure};
            // The channel, 0 to 15, fills the low four bits of the status: a note on, 0x90, on
            // channel 3 becomes 0x93. Both data bytes stay below 128, as MIDI requires.
            const unsigned char bytes[3] = {static_cast<unsigned char>(kStatus[uniform(random, 0, 4)] | channel),
                                            static_cast<unsigned char>(key),
                                            static_cast<unsigned char>(uniform(random, 0, 127))};
            events.addMidi(time, bytes, 3);
            break;
        }
        }
    }
}

std::string number(double value) {
    char text[40];
    // 17 significant digits identify every double, so 0.1 appears as 0.10000000000000001. The
    // longest result, with sign and exponent, is 24 characters and fits.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace quorvane::host::validator::clap_checks
