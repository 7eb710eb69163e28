// Checks of what a CLAP plug-in says about itself: its descriptor and ports, its parameters'
// defaults and texts, and its state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "validator/clap/clap_check_support.h"
#include "validator/clap/clap_checks.h"

namespace quorvane::host::validator::clap_checks {
namespace {

// The words of which a descriptor must carry at least one: what kind of plug-in it is.
constexpr const char *kMainCategories[] = {"instrument", "audio-effect", "note-effect", "note-detector", "analyzer"};

// Audio ports are optional, but a plug-in that offers the extension must fill in both entries,
// since both are called below. Note ports are treated more leniently: a table lacking an entry is
// passed over, unless the plug-in calls itself an instrument.
void checkPorts(Probe &probe, ClapInstance &instance, const std::string &id) {
    probe.step("read the audio ports of " + id);
    const auto *ports = instance.extension<::clap::PluginAudioPorts>(::clap::kExtAudioPorts);
    if (ports != nullptr) {
        if (ports->count == nullptr || ports->get == nullptr) probe.fail(id + ": audio-ports lacks an entry");
        for (bool isInput : {true, false}) {
            // A new set for each direction: two inputs may not share an id, but an input and an
            // output may.
            std::set<::clap::Id> seen;
            const std::uint32_t count = std::min<std::uint32_t>(ports->count(instance.plugin(), isInput), 64);
            for (std::uint32_t index = 0; index < count; ++index) {
                ::clap::AudioPortInfo info{};
                if (!ports->get(instance.plugin(), index, isInput, &info))
                    probe.fail(id + ": audio port " + std::to_string(index) + " is counted but not given");
                if (!seen.insert(info.id).second)
                    probe.fail(id + ": two audio ports share id " + std::to_string(info.id));
                // The name is a fixed array, so the search stays within its bounds even when the
                // plug-in has filled it to the last byte.
                if (std::find(std::begin(info.name), std::end(info.name), '\0') == std::end(info.name))
                    probe.fail(id + ": an audio port's name has no terminating zero");
                // Only the mono and stereo types fix a channel count here; a port of another type
                // passes with whatever count it gives.
                const std::string type = hosting::clap::readPluginText(info.portType);
                if ((type == ::clap::kPortMono && info.channelCount != 1) ||
                    (type == ::clap::kPortStereo && info.channelCount != 2))
                    probe.fail(id + ": a " + type + " audio port has " + std::to_string(info.channelCount) +
                               " channels");
            }
            ::clap::AudioPortInfo past{};
            if (ports->get(instance.plugin(), count, isInput, &past))
                probe.fail(id + ": audio port " + std::to_string(count) + " is given past the count");
        }
    }
    probe.step("read the note ports of " + id);
    const auto *notes = instance.extension<::clap::PluginNotePorts>(::clap::kExtNotePorts);
    if (notes != nullptr && notes->count != nullptr && notes->get != nullptr) {
        // The cap keeps an absurd count from turning the walk into an endless one; only the first
        // 64 note inputs are read.
        const std::uint32_t count = std::min<std::uint32_t>(notes->count(instance.plugin(), true), 64);
        for (std::uint32_t index = 0; index < count; ++index) {
            ::clap::NotePortInfo info{};
            if (!notes->get(instance.plugin(), index, true, &info))
                probe.fail(id + ": note port " + std::to_string(index) + " is counted but not given");
            // The preferred dialect must be exactly one bit, and one of the supported ones. With
            // supported 3, preferred 2 passes (3 & 2 = 2, 2 & 1 = 0), preferred 3 fails because 3
            // & 2 is not 0, and preferred 0 fails the first test.
            if ((info.supportedDialects & info.preferredDialect) == 0 ||
                (info.preferredDialect & (info.preferredDialect - 1)) != 0)
                probe.fail(id + ": a note port prefers a dialect it does not take");
        }
    }
    // Asked outside the block above, so that an instrument without the extension, without a count
    // entry or with a count of 0 fails alike.
    const bool instrument = instance.description().hasFeature("instrument");
    if (instrument && (notes == nullptr || notes->count == nullptr || notes->count(instance.plugin(), true) == 0))
        probe.fail(id + ": an instrument with no note input");
}

}  // namespace

// The factory's descriptor is judged before an instance is made, so faults in it are reported even
// for a plug-in that cannot be created.
void checkDescriptor(Probe &probe) {
    probe.rule("the factory's descriptors and each plug-in's own agree, and describe what it offers");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        // Dereferenced without a test because the ids come from the module's own list, or from the
        // option whose id the ClapSubject constructor has already looked up.
        const auto &description = *subject.module().find(id);
        if (!::clap::isCompatible(description.clapVersion))
            probe.fail(id + ": a descriptor of another interface level");
        if (description.name.empty()) probe.fail(id + ": no name");
        if (description.version.empty()) probe.fail(id + ": no version");
        if (description.features.empty()) probe.fail(id + ": no features");
        const bool categorised = std::any_of(std::begin(kMainCategories), std::end(kMainCategories),
                                             [&](const char *word) { return description.hasFeature(word); });
        if (!categorised) probe.fail(id + ": no feature says what kind of plug-in it is");
        auto instance = subject.instance(id);
        probe.step("compare the plug-in's descriptor with the factory's");
        // Only the id is compared between the two descriptors; a missing descriptor counts as a
        // mismatch.
        const ::clap::PluginDescriptor *own = instance->plugin()->desc;
        if (own == nullptr || hosting::clap::readPluginText(own->id) != id)
            probe.fail(id + ": the plug-in's own descriptor has another id");
        checkPorts(probe, *instance, id);
    }
}

// Bounds are judged before the default, and the default before the current value, so a report
// names the first thing that is wrong. The instance must be fresh: no block is processed and no
// state loaded before its values are read.
void checkParamDefaults(Probe &probe) {
    probe.rule("every parameter starts at its default, which lies within its bounds");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        std::set<::clap::Id> seen;
        for (const auto &param : instance->params()) {
            const std::string name = id + " parameter " + std::to_string(param.id) + " (" + param.name + ")";
            if (!seen.insert(param.id).second) probe.fail(id + ": two parameters share id " + std::to_string(param.id));
            // The comparisons here and below are written as negations so that a not-a-number makes
            // them fail. Equal bounds are accepted, infinite ones are not.
            if (!(param.minValue <= param.maxValue) || !std::isfinite(param.minValue) || !std::isfinite(param.maxValue))
                probe.fail(name + ": bounds " + number(param.minValue) + " to " + number(param.maxValue));
            if (!(param.defaultValue >= param.minValue && param.defaultValue <= param.maxValue))
                probe.fail(name + ": default " + number(param.defaultValue) + " outside its bounds");
            probe.step("get_value of a fresh instance");
            double value = 0.0;
            // The value may then be off by 1e-6 for defaults up to 1 in size, and in proportion
            // above that: a default of 20000 allows 0.02.
            if (!instance->paramValue(param.id, value)) probe.fail(name + ": get_value refused");
            // A plug-in may keep values at a lower precision than double.
            if (!(std::fabs(value - param.defaultValue) <= 1e-6 * std::max(1.0, std::fabs(param.defaultValue))))
                probe.fail(name + ": starts at " + number(value) + ", not at its default " +
                           number(param.defaultValue));
        }
        probe.step("get_value of an id no parameter has");
        // The search below takes the lowest free id: with ids 0, 1 and 5 in use it stops at 2.
        double ignored = 0.0;
        ::clap::Id unused = 0;
        while (instance->param(unused) != nullptr) ++unused;
        // Neither the answer nor the value is judged; the call only has to come back.
        instance->paramValue(unused, ignored);
    }
}

void checkParamConversions(Probe &probe) {
    probe.rule("a parameter's text, read back, gives a value with the same text");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto instance = subject.instance(id);
        for (const auto &param : instance->params()) {
            const std::string name = id + " parameter " + std::to_string(param.id) + " (" + param.name + ")";
            const double span = param.maxValue - param.minValue;
            for (int step = 0; step <= 8; ++step) {
                // Steps 0 to 7 run evenly from the minimum to the maximum, both included, and step
                // 8 is the default. Bounds of 0 and 14 give 0, 2, 4 and so on up to 14.
                const double value = step == 8 ? param.defaultValue : param.minValue + span * step / 7.0;
                probe.step("value_to_text and text_to_value");
                const std::string text = instance->paramText(param.id, value);
                if (text.empty()) continue;  // a parameter may have no text
                double back = 0.0;
                if (!instance->paramFromText(param.id, text, back))
                    probe.fail(name + ": \"" + text + "\" is not read back");
                // Texts are compared, not values, because a text may round: 0.123 shown as "0.12"
                // may read back as 0.12, which shows the same text again.
                const std::string again = instance->paramText(param.id, back);
                if (again != text)
                    probe.fail(name + ": \"" + text + "\" reads back as a value shown as \"" + again + "\"");
            }
            probe.step("text_to_value of texts that are no value");
            double ignored = 0.0;
            // What the plug-in answers is not judged. "nan" and "1e999" are texts that a C number
            // parser takes as not-a-number and as an overflow.
            for (const char *text : {"", "not a number", "nan", "1e999"})
                instance->paramFromText(param.id, text, ignored);
        }
    }
}

void checkStateInvalid(Probe &probe) {
    probe.rule("state that the plug-in did not write is refused, and leaves it working");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        // One instance takes every load below without being renewed, so damage done by one trial
        // can still show in a later one.
        auto instance = subject.instance(id);
        std::vector<std::uint8_t> saved;
        probe.step("save");
        if (!instance->saveState(saved)) {
            probe.note(id + ": keeps no state");
            continue;
        }
        probe.step("load an empty state");
        if (instance->loadState({})) probe.fail(id + ": an empty state was accepted");
        for (int trial = 0; trial < 32; ++trial) {
            // At least one byte, since the empty state was tried above. The copy below takes half
            // of the shorter of the two: 100 saved bytes and 40 of noise give 20 saved bytes
            // followed by 20 random ones.
            std::vector<std::uint8_t> noise(uniform(probe.random(), 1, 512));
            for (auto &byte : noise) byte = static_cast<std::uint8_t>(uniform(probe.random(), 0, 255));
            // Half the trials keep the saved state's first bytes, to reach past a tag check.
            if (trial % 2 == 1) std::copy_n(saved.begin(), std::min(saved.size(), noise.size()) / 2, noise.begin());
            probe.step("load random bytes");
            // The answer is not judged, as random bytes may happen to be acceptable. What counts
            // is that the parameters stay within their bounds and the next block renders properly.
            instance->loadState(noise);
            for (const auto &param : instance->params()) {
                double value = 0.0;
                // A not-a-number value fails as well, because the range test is negated. A
                // parameter whose value is refused is passed over.
                if (instance->paramValue(param.id, value) && !(value >= param.minValue && value <= param.maxValue))
                    probe.fail(id + ": random state left parameter " + std::to_string(param.id) + " at " +
                               number(value) + ", outside its bounds");
            }
            processBlock(probe, *instance, 64, "after loading random bytes");
        }
    }
}

void checkStateReproducibility(Probe &probe) {
    probe.rule("a saved state loads into a new instance as the same state, however the host reads it");
    ClapSubject subject(probe);
    for (const std::string &id : subject.pluginIds()) {
        auto first = subject.instance(id);
        // Random values into every parameter first, so that the state is not the defaults.
        for (const auto &param : first->params()) {
            // One of 1001 even steps from minimum to maximum: a draw of 250 gives 0.25, which
            // between -10 and 10 is -5.
            const double share = uniform(probe.random(), 0, 1000) / 1000.0;
            first->events().addParamValue(0, param.id, param.minValue + (param.maxValue - param.minValue) * share,
                                          param.cookie);
        }
        // The new values are only queued as events until a block is processed, so this must come
        // before the save.
        processBlock(probe, *first, 64, "with new values for every parameter");
        std::vector<std::uint8_t> saved;
        probe.step("save");
        if (!first->saveState(saved)) {
            probe.note(id + ": keeps no state");
            continue;
        }
        std::vector<std::uint8_t> again;
        first->saveState(again);
        // Bytes must match exactly, so a state that holds anything changing from save to save,
        // such as a clock time, fails here.
        if (again != saved) probe.fail(id + ": two saves in a row differ");
        // SIZE_MAX sets no practical limit on a read, while 1 hands the state over a byte at a
        // time, which catches a plug-in that expects one read to fill its buffer.
        for (std::size_t chunk : {SIZE_MAX, std::size_t{1}}) {
            // A new instance for each chunk size, so that the second load cannot pass on values
            // left by the first.
            auto second = subject.instance(id);
            probe.step(chunk == 1 ? "load byte by byte into a new instance" : "load into a new instance");
            if (!second->loadState(saved, chunk)) probe.fail(id + ": its own state was refused");
            for (const auto &param : first->params()) {
                double expected = 0.0, got = 0.0;
                first->paramValue(param.id, expected);
                second->paramValue(param.id, got);
                // No tolerance here, unlike the check of defaults: both values come from the same
                // plug-in, so any loss of precision has to be the same on both sides.
                if (expected != got)
                    probe.fail(id + ": parameter " + std::to_string(param.id) + " loads as " + number(got) +
                               ", saved as " + number(expected));
            }
            std::vector<std::uint8_t> resaved;
            second->saveState(resaved);
            if (resaved != saved) probe.fail(id + ": the loaded state saves as other bytes");
        }
    }
}

}  // namespace quorvane::host::validator::clap_checks
