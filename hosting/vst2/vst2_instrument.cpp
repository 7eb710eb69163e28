/*
 * Translates format-neutral host calls into VST 2 dispatcher calls on one Vst2Instance, and turns
 * the plug-in's identity into printable rows. For each block, the MIDI events are gathered in a
 * reused list, handed to the plug-in and then rendered, in that order. The editor calls pass
 * straight to the plug-in's dispatcher. Opening goes through module load, then instance creation,
 * and a failure at either stage gives null with the error text that stage set.
 */
#include "hosting/vst2/vst2_instrument.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "hosting/formatted.h"

namespace quorvane::hosting::vst2 {
namespace {

using hosting::formatted;

std::string orNone(const std::string &text) {
    return text.empty() ? "(none)" : text;
}

const char *categoryName(::vst2::intptr category) {
    switch (category) {
    case ::vst2::kPlugCategEffect:
        return "effect";
    case ::vst2::kPlugCategSynth:
        return "synth";
    case ::vst2::kPlugCategAnalysis:
        return "analysis";
    case ::vst2::kPlugCategMastering:
        return "mastering";
    case ::vst2::kPlugCategSpacializer:
        return "spatializer";
    case ::vst2::kPlugCategRoomFx:
        return "room effect";
    case ::vst2::kPlugSurroundFx:
        return "surround effect";
    case ::vst2::kPlugCategRestoration:
        return "restoration";
    case ::vst2::kPlugCategOfflineProcess:
        return "offline process";
    case ::vst2::kPlugCategShell:
        return "shell";
    case ::vst2::kPlugCategGenerator:
        return "generator";
    default:
        return "unknown";
    }
}

// Builds a space-separated list and collects the listed bits in `known`, so that bits outside the
// table still show up. For example, effFlagsIsSynth together with an unlisted 0x10000 gives
// "IsSynth (other bits 0x10000)".
std::string flagNames(std::int32_t flags) {
    static constexpr struct {
        std::int32_t flag;
        const char *name;
    } kFlags[] = {
        {::vst2::effFlagsHasEditor, "HasEditor"},
        {::vst2::effFlagsHasClip, "HasClip"},
        {::vst2::effFlagsHasVu, "HasVu"},
        {::vst2::effFlagsCanMono, "CanMono"},
        {::vst2::effFlagsCanReplacing, "CanReplacing"},
        {::vst2::effFlagsProgramChunks, "ProgramChunks"},
        {::vst2::effFlagsIsSynth, "IsSynth"},
        {::vst2::effFlagsNoSoundInStop, "NoSoundInStop"},
        {::vst2::effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
    };
    std::string names;
    std::int32_t known = 0;
    for (const auto &[flag, name] : kFlags) {
        known |= flag;
        if ((flags & flag) != 0) names += (names.empty() ? "" : " ") + std::string(name);
    }
    if ((flags & ~known) != 0) names += formatted("%s(other bits 0x%X)", names.empty() ? "" : " ", flags & ~known);
    return names.empty() ? "(none)" : names;
}

// Only the sign of the answer counts, so a plug-in that answers with some other positive or
// negative number is still understood.
const char *answerText(::vst2::intptr answer) {
    return answer > 0 ? "yes" : answer < 0 ? "no" : "don't know";
}

// A unique id as its four characters where they are printable, always with its hex value.
std::string describeUniqueId(std::int32_t id) {
    // Unsigned, so the shifts below bring in zeros and a negative id prints as plain hex.
    const auto bits = static_cast<std::uint32_t>(id);
    std::string characters;
    // Highest byte first: 0x51764E31 reads as 'QvN1'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((bits >> shift) & 0xFF);
        // One unprintable byte drops the characters altogether. Bytes from 0x80 up are caught
        // whether char is signed (negative, so below 0x20) or unsigned (above 0x7E).
        if (c < 0x20 || c > 0x7E) return formatted("0x%08X", bits);
        characters += c;
    }
    return formatted("'%s' (0x%08X)", characters.c_str(), bits);
}

::vst2::ERect *editorRect(Vst2Instance &instance) {
    ::vst2::ERect *rect = nullptr;
    // The plug-in stores a pointer to its own rectangle here, so the caller must not free it. The
    // dispatcher's return value is ignored; a pointer still null means that no rectangle was
    // given.
    instance.dispatch(::vst2::effEditGetRect, 0, 0, &rect);
    return rect;
}

}  // namespace

// `instance_` is taken from `owned_`, not from the parameter, which is already empty by then. This
// relies on `owned_` being declared before `instance_`.
Vst2Instrument::Vst2Instrument(std::unique_ptr<Vst2Module> module, std::unique_ptr<Vst2Instance> instance)
    : module_(std::move(module)), owned_(std::move(instance)), instance_(owned_.get()) {}

// Most rows come from the identity read earlier, but the MIDI row asks the plug-in through canDo
// on every call. The casts to long long match %lld whatever the width of intptr.
std::vector<host::IdentityRow> Vst2Instrument::identityRows() {
    const PluginIdentity &id = instance_->identity();
    return {
        {"effect name", orNone(id.effectName)},
        {"vendor", orNone(id.vendor)},
        {"product", orNone(id.product)},
        {"unique id", describeUniqueId(id.uniqueId)},
        {"version", formatted("%d (vendor version %lld, VST version %lld)", id.version,
                              static_cast<long long>(id.vendorVersion), static_cast<long long>(id.vstVersion))},
        {"category", categoryName(id.category)},
        {"flags", flagNames(id.flags)},
        {"channels", formatted("%d in, %d out", id.numInputs, id.numOutputs)},
        {"programs", std::to_string(id.numPrograms)},
        {"MIDI input",
         formatted("receiveVstEvents: %s, receiveVstMidiEvent: %s", answerText(instance_->canDo("receiveVstEvents")),
                   answerText(instance_->canDo("receiveVstMidiEvent")))},
    };
}

void Vst2Instrument::process(std::span<const host::BlockEvent> events, std::int32_t frames) {
    // The list is a member and is cleared only here, at the start of the next block, so the events
    // handed over below stay in place while the plug-in renders.
    events_.clear();
    for (const host::BlockEvent &event : events) events_.addMidi(event.frame, event.bytes.data(), event.size);
    // Events must go before the render, because the plug-in applies them to the block it renders
    // next. A block without events sends nothing.
    if (!events_.empty()) instance_->sendEvents(events_.events());
    instance_->render(frames);
}

std::string Vst2Instrument::hostRequests() const {
    return formatted("%d for MIDI, %lld automation changes", instance_->wantMidiRequests(),
                     static_cast<long long>(instance_->automationCount()));
}

bool Vst2Instrument::hasEditor() const {
    return instance_->identity().hasFlag(::vst2::effFlagsHasEditor);
}

// Returns false and leaves `width` and `height` untouched when the plug-in gives no rectangle.
// Edges of left 10, right 650, top 0 and bottom 480 give 640 by 480.
bool Vst2Instrument::editorSize(int &width, int &height) {
    const ::vst2::ERect *rect = editorRect(*instance_);
    if (rect == nullptr) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
}

bool Vst2Instrument::openEditor(std::uintptr_t parent) {
    return instance_->dispatch(::vst2::effEditOpen, 0, 0, reinterpret_cast<void *>(parent)) != 0;
}

void Vst2Instrument::idleEditor() {
    instance_->dispatch(::vst2::effEditIdle);
}

void Vst2Instrument::closeEditor() {
    instance_->dispatch(::vst2::effEditClose);
}

std::unique_ptr<host::HostedInstrument> openVst2Instrument(const std::string &path, const std::string &id,
                                                           const host::InstanceSettings &settings, std::string &error) {
    // Refused before the file is touched, so a wrong id never runs any of the module's code.
    if (!id.empty()) {
        error = "cannot load " + path + ": a VST 2 module holds one plug-in and takes no id";
        return nullptr;
    }
    auto module = Vst2Module::load(path, error);
    if (module == nullptr) return nullptr;
    auto instance = Vst2Instance::create(*module, settings, error);
    if (instance == nullptr) return nullptr;
    // Moving the pointer does not move the module object itself, so the instance created from
    // `*module` can go on using it. Had creation failed, the local pointer would have unloaded the
    // module on return.
    return std::make_unique<Vst2Instrument>(std::move(module), std::move(instance));
}

}  // namespace quorvane::hosting::vst2
