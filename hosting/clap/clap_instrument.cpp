/*
 * Drives one CLAP plug-in from blocks of MIDI events and reads back its parameters, presets and
 * identity. The open function loads the module, creates an instance from it and hands both over to
 * the wrapper, which must drop them in reverse order. Each block goes through one path: MIDI bytes
 * become CLAP notes or raw MIDI events in the instance's queue, the instance renders them, then
 * the plug-in's pending requests are served. Parameter changes enter that same queue, so they
 * share its order with the notes.
 */
#include "hosting/clap/clap_instrument.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "interfaces/midi.h"

namespace quorvane::hosting::clap {
namespace {

std::string orNone(const std::string &text) {
    return text.empty() ? "(none)" : text;
}

std::string joined(const std::vector<std::string> &words) {
    std::string text;
    for (const std::string &word : words) text += (text.empty() ? "" : " ") + word;
    return orNone(text);
}

// Tests each bit separately, so a port with the CLAP and MIDI bits gives "CLAP MIDI", and a mask
// with none of the four gives "(none)".
std::string dialectNames(std::uint32_t dialects) {
    std::vector<std::string> names;
    if (dialects & ::clap::kNoteDialectClap) names.push_back("CLAP");
    if (dialects & ::clap::kNoteDialectMidi) names.push_back("MIDI");
    if (dialects & ::clap::kNoteDialectMidiMpe) names.push_back("MPE");
    if (dialects & ::clap::kNoteDialectMidi2) names.push_back("MIDI 2");
    return joined(names);
}

// The plug-in's first note input, or none.
bool firstNotePort(const ClapInstance &instance, ::clap::NotePortInfo &info) {
    // The extension and both of its functions are checked before a call, and the count before the
    // read of index 0. When an earlier test fails, `info` keeps what the caller put there.
    const auto *ports = instance.extension<::clap::PluginNotePorts>(::clap::kExtNotePorts);
    return ports != nullptr && ports->count != nullptr && ports->get != nullptr &&
           ports->count(instance.plugin(), true) > 0 && ports->get(instance.plugin(), 0, true, &info);
}

}  // namespace

ClapInstrument::ClapInstrument(std::unique_ptr<ClapModule> module, std::unique_ptr<ClapInstance> instance,
                               const host::InstanceSettings &settings)
    : module_(std::move(module)), instance_(std::move(instance)), settings_(settings) {
    ::clap::NotePortInfo port{};
    // A port that takes both CLAP and MIDI but prefers MIDI gets raw MIDI. Without MIDI among its
    // dialects it gets CLAP notes whatever it prefers. With no note input at all the flag stays
    // false.
    clapNotes_ = firstNotePort(*instance_, port) && (port.preferredDialect == ::clap::kNoteDialectClap ||
                                                     (port.supportedDialects & ::clap::kNoteDialectMidi) == 0);
}

ClapInstrument::~ClapInstrument() {
    // Destroying the instance still calls into the plug-in's code, which lives in the module, so
    // the module has to be released last.
    instance_.reset();
    module_.reset();
}

std::vector<host::IdentityRow> ClapInstrument::identityRows() {
    const auto &description = instance_->description();
    ::clap::NotePortInfo port{};
    const bool notes = firstNotePort(*instance_, port);
    // Longer text is cut to 63 characters and the terminator, so a very long plug-in version can
    // push out the CLAP version after it.
    char version[64];
    std::snprintf(version, sizeof version, "%s (CLAP %u.%u.%u)", orNone(description.version).c_str(),
                  description.clapVersion.major, description.clapVersion.minor, description.clapVersion.revision);
    return {
        {"plug-in id", description.id},
        {"name", orNone(description.name)},
        {"vendor", orNone(description.vendor)},
        {"version", version},
        {"features", joined(description.features)},
        {"channels", std::to_string(instance_->inputChannelCount()) + " in, " +
                         std::to_string(instance_->outputChannelCount()) + " out"},
        {"note input",
         notes ? dialectNames(port.supportedDialects) + " (prefers " + dialectNames(port.preferredDialect) + ")"
               : "(none)"},
    };
}

const std::vector<ClapPreset> &ClapInstrument::presets() {
    // The flag, rather than an empty list, marks the search as done, so a plug-in without presets
    // is not searched again on every call.
    if (!presetsIndexed_) presets_ = discoverPresets(*module_, instance_->description().id);
    presetsIndexed_ = true;
    return presets_;
}

std::vector<std::string> ClapInstrument::presetNames() {
    std::vector<std::string> names;
    for (const auto &preset : presets()) names.push_back(preset.name);
    return names;
}

bool ClapInstrument::loadPreset(const std::string &name) {
    // With duplicate names the first preset found wins. The `clap::` qualifier is needed because
    // the member of the same name would hide the free function.
    for (const auto &preset : presets())
        if (preset.name == name) return clap::loadPreset(*instance_, preset);
    return false;
}

const ClapParam *ClapInstrument::param(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= instance_->params().size()) return nullptr;
    return &instance_->params()[static_cast<std::size_t>(index)];
}

std::string ClapInstrument::parameterName(std::int32_t index) {
    const auto *found = param(index);
    return found != nullptr ? found->name : std::string();
}

std::string ClapInstrument::parameterDisplay(std::int32_t index) {
    const auto *found = param(index);
    double value = 0.0;
    if (found == nullptr || !instance_->paramValue(found->id, value)) return {};
    return instance_->paramText(found->id, value);
}

float ClapInstrument::parameter(std::int32_t index) {
    const auto *found = param(index);
    double value = 0.0;
    // A bad index or an unreadable value gives 0, which a caller can't tell from a parameter that
    // really stands at 0.
    if (found == nullptr || !instance_->paramValue(found->id, value)) return 0.0f;
    return static_cast<float>(value);
}

void ClapInstrument::setParameter(std::int32_t index, float value) {
    const auto *found = param(index);
    if (found == nullptr) return;
    // While processing, the flush leaves the event queued, and it reaches the plug-in at frame 0
    // of the next block, ahead of notes added later by `process`.
    instance_->events().addParamValue(0, found->id, value, found->cookie);
    instance_->flushParams();
}

void ClapInstrument::process(std::span<const host::BlockEvent> events, std::int32_t frames) {
    auto &list = instance_->events();
    for (const host::BlockEvent &event : events) {
        const auto time = static_cast<std::uint32_t>(event.frame > 0 ? event.frame : 0);
        // Splits the status byte into kind and channel: 0x93 is a note-on for channel 3, counted
        // from 0.
        const unsigned char status = event.bytes[0] & midi::kKindMask;
        const auto channel = static_cast<std::int16_t>(event.bytes[0] & midi::kChannelMask);
        const auto key = static_cast<std::int16_t>(event.bytes[1] & 0x7F);
        const bool note = event.size == 3 && (status == midi::kNoteOn || status == midi::kNoteOff);
        if (clapNotes_ && note) {
            // By MIDI convention a note-on with velocity 0 is a note-off.
            const bool on = status == midi::kNoteOn && event.bytes[2] != 0;
            // Velocity is scaled from 1..127 to at most 1.0, so 64 becomes about 0.504. A note-off
            // goes out with 0, and its release velocity is dropped.
            list.addNote(on ? ::clap::kEventNoteOn : ::clap::kEventNoteOff, time, key, channel,
                         on ? event.bytes[2] / 127.0 : 0.0);
        } else {
            // Controllers, pitch bend and other non-note messages take this way even when notes go
            // out as CLAP events.
            list.addMidi(time, event.bytes.data(), event.size);
        }
    }
    // A negative count becomes 0 instead of wrapping to a huge unsigned one. The upper limit is
    // the block size given at creation, which the caller has to keep to.
    instance_->process(static_cast<std::uint32_t>(frames > 0 ? frames : 0));
    instance_->serviceMainThread();
}

std::string ClapInstrument::hostRequests() const {
    std::size_t values = 0, gestures = 0;
    for (const auto &event : instance_->reported()) {
        // A gesture is counted by its begin event alone, so a begin and end pair counts once.
        if (event.type == ::clap::kEventParamValue) ++values;
        if (event.type == ::clap::kEventParamGestureBegin) ++gestures;
    }
    return std::to_string(instance_->flushRequests()) + " flush requests, " + std::to_string(values) +
           " parameter values in " + std::to_string(gestures) + " gestures";
}

bool ClapInstrument::hasEditor() const {
    const auto *gui = instance_->extension<::clap::PluginGui>(::clap::kExtGui);
#if defined(_WIN32)
    const char *api = ::clap::kWindowApiWin32;
#else
    const char *api = ::clap::kWindowApiX11;
#endif
    // The last argument asks about an embedded window rather than a floating one, matching how
    // `openEditor` attaches to a parent.
    return gui != nullptr && gui->isApiSupported != nullptr && gui->isApiSupported(instance_->plugin(), api, false);
}

bool ClapInstrument::editorSize(int &width, int &height) {
    // The size is the one the instance filled in when the editor opened. With no open editor the
    // caller's variables are left untouched.
    if (!instance_->editorOpen()) return false;
    width = static_cast<int>(editorWidth_);
    height = static_cast<int>(editorHeight_);
    return true;
}

bool ClapInstrument::openEditor(std::uintptr_t parent) {
    return instance_->openEditor(parent, editorWidth_, editorHeight_);
}

void ClapInstrument::idleEditor() {
    instance_->runTimers();
    // A timeout of 0 only picks up descriptors that are already ready, so the idle call doesn't
    // wait.
    instance_->pollDescriptors(0);
    instance_->serviceMainThread();
}

void ClapInstrument::closeEditor() {
    instance_->closeEditor();
}

std::unique_ptr<host::HostedInstrument> openClapInstrument(const std::string &path, const std::string &id,
                                                           const host::InstanceSettings &settings, std::string &error) {
    // Tested before the cast to unsigned below, where -1 would turn into 4294967295 frames.
    if (!(settings.blockSize > 0)) {
        error = "invalid sample rate or block size";
        return nullptr;
    }
    auto module = ClapModule::load(path, error);
    if (module == nullptr) return nullptr;
    auto instance =
        ClapInstance::create(*module, id, {settings.sampleRate, static_cast<std::uint32_t>(settings.blockSize)}, error);
    if (instance == nullptr) return nullptr;
    // Moving the pointer leaves the module object where it is, so what the instance refers to
    // stays valid. On the failure returns above, the local pointer releases the module.
    return std::make_unique<ClapInstrument>(std::move(module), std::move(instance), settings);
}

}  // namespace quorvane::hosting::clap
