// A tiny CLAP instrument of our own for the loader's and the validator's tests: one stereo output,
// one note input (CLAP and MIDI dialects) and one parameter, "Level". While a key is held both
// channels carry level * velocity, from the frame of the note on to the frame of its note off,
// so the output shows exactly where each event took effect. The factory offers it twice, the
// second plug-in at twice the level, to pick one by id.
//
// Built once as it is and once per fault (a BROKEN_... definition), each breaking one rule a
// host relies on.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "interfaces/clap.h"

namespace {

constexpr char kQuietId[] = "org.quorvane.test.tone";
constexpr char kLoudId[] = "org.quorvane.test.tone-loud";
constexpr clap::Id kLevelId = 7;                   // not an index, so a host that mixes the two shows it
constexpr std::uint32_t kStateMagic = 0x54455354;  // "TEST"

#if defined(BROKEN_NO_CATEGORY)
const char *const kFeatures[] = {clap::kFeatureStereo, nullptr};
#else
// The null pointer ends the list; the descriptor carries no count, so a reader walks until it
// meets it.
const char *const kFeatures[] = {clap::kFeatureInstrument, clap::kFeatureStereo, nullptr};
#endif

// Order matters here: pluginDescriptor hands these out by index, and createPlugin gives the
// doubled gain to whichever instance matched the second entry.
const clap::PluginDescriptor kDescriptors[2] = {
    {clap::kVersion, kQuietId, "Test Tone", "Quorvane tests", "", "", "", "1.0.0", "A steady tone per key", kFeatures},
    {clap::kVersion, kLoudId, "Test Tone Loud", "Quorvane tests", "", "", "", "1.0.0", "The same, twice as loud",
     kFeatures},
};

// One instance. The host sees only the plugin member, whose pluginData points back at the whole
// Tone; createPlugin allocates it and destroy frees it.
struct Tone {
    clap::Plugin plugin{};
    const clap::Host *host = nullptr;
    // Null until init has run, and still null afterwards if the host offers no thread check.
    const clap::HostThreadCheck *threads = nullptr;
    const clap::HostParams *hostParams = nullptr;
    // Fixed by createPlugin at 1.0 or 2.0 and not part of the saved state, so a state saved by one
    // plug-in gives the other the same level but not the same loudness.
    double gain = 1.0;
    // Stays within 0 to 1: parameter events and loaded states outside that are refused. The
    // starting value matches the default that paramInfo reports.
    double level = 0.5;
    // The one key that sounds, or -1 for none. A second note on replaces the first.
    int heldKey = -1;
    double velocity = 0.0;
    bool active = false;
    std::uint32_t maxFrames = 0;
};

Tone *self(const clap::Plugin *plugin) {
    return static_cast<Tone *>(plugin->pluginData);
}

bool onMainThread(const Tone *tone) {
    return tone->threads == nullptr || tone->threads->isMainThread(tone->host);
}

// Both process and paramFlush send their events through here. The space is checked first because a
// type number only has a meaning within its own space; the casts below rely on each core event
// starting with its header.
void apply(Tone *tone, const clap::EventHeader *event) {
    if (event->spaceId != clap::kCoreEventSpace) return;
    switch (event->type) {
    case clap::kEventNoteOn: {
        const auto *note = reinterpret_cast<const clap::NoteEvent *>(event);
        // A key of -1 is CLAP's wildcard, and stored in heldKey it would read as no key held.
        if (note->key < 0 || note->key > 127) break;
        tone->heldKey = note->key;
        // Limits the velocity to 0 to 1. A NaN fails both comparisons and ends up as 0.
        tone->velocity = note->velocity > 1.0 ? 1.0 : note->velocity >= 0.0 ? note->velocity : 0.0;
        break;
    }
    case clap::kEventNoteOff:
    case clap::kEventNoteChoke: {
        const auto *note = reinterpret_cast<const clap::NoteEvent *>(event);
        // A release counts only for the sounding key or for the wildcard -1. With 60 held and then
        // 64 pressed, the release of 60 changes nothing and 64 sounds on.
        if (note->key == -1 || note->key == tone->heldKey) tone->heldKey = -1;
        break;
    }
    case clap::kEventMidi: {
        const auto *midi = reinterpret_cast<const clap::MidiEvent *>(event);
        // Drops the low four bits, the MIDI channel, so notes on every channel drive the same key.
        const int status = midi->data[0] & 0xF0;
        // A note on with velocity 0 is a release in MIDI, so it falls through to the branch below.
        // The bytes 0x93, 60, 127 hold key 60 at velocity 1.0; 0x93, 60, 0 let it go.
        if (status == 0x90 && midi->data[2] != 0) {
            tone->heldKey = midi->data[1] & 0x7F;
            tone->velocity = (midi->data[2] & 0x7F) / 127.0;
        } else if ((status == 0x80 || status == 0x90) && (midi->data[1] & 0x7F) == tone->heldKey) {
            tone->heldKey = -1;
        }
        break;
    }
    case clap::kEventParamValue: {
        const auto *value = reinterpret_cast<const clap::ParamValueEvent *>(event);
        // A value out of range is ignored rather than limited, so the level keeps its last good
        // value; NaN fails the comparisons too.
        if (value->paramId == kLevelId && value->value >= 0.0 && value->value <= 1.0) tone->level = value->value;
        break;
    }
    default:
        break;
    }
}

// At the starting level of 0.5 and full velocity the quiet plug-in gives 0.5 and the loud one 1.0;
// at level 1 the loud one reaches 2.0.
float sample(const Tone *tone) {
#if defined(BROKEN_NAN_ON_NOTE)
    if (tone->heldKey >= 0) return std::nanf("");
#endif
    return tone->heldKey >= 0 ? static_cast<float>(tone->level * tone->velocity * tone->gain) : 0.0f;
}

clap::ProcessStatus CLAP_CALL process(const clap::Plugin *plugin, const clap::Process *process) {
    Tone *tone = self(plugin);
    // Refuses before any buffer is touched, since the loop below writes to two channels of the
    // first output.
    if (process == nullptr || process->audioOutputsCount < 1 || process->audioOutputs[0].channelCount < 2)
        return clap::kProcessError;
#if defined(BROKEN_MAIN_THREAD_CALL)
    // A rescan belongs to the main thread.
    if (tone->hostParams != nullptr) tone->hostParams->rescan(tone->host, clap::kParamRescanValues);
#endif
    float *left = process->audioOutputs[0].data32[0];
    float *right = process->audioOutputs[0].data32[1];
    const std::uint32_t count = process->inEvents != nullptr ? process->inEvents->size(process->inEvents) : 0;
    // Carries on from frame to frame, so each event is applied once. This relies on the host's
    // list being sorted by time.
    std::uint32_t next = 0;
    for (std::uint32_t frame = 0; frame < process->framesCount; ++frame) {
        for (; next < count; ++next) {
            const clap::EventHeader *event = process->inEvents->get(process->inEvents, next);
#if !defined(BROKEN_IGNORES_EVENT_TIME)
            // Events due at this frame or earlier are applied before its sample is computed. With
            // a note on at time 10 and its note off at 20, frames 10 to 19 sound and frame 20 is
            // silent again.
            if (event->time > frame) break;
#endif
            apply(tone, event);
        }
        left[frame] = right[frame] = sample(tone);
    }
    // Events timed at or beyond the end of the block still take effect, so a late note off leaves
    // no key hanging; in a block of no frames this handles the whole list.
    for (; next < count; ++next) apply(tone, process->inEvents->get(process->inEvents, next));
#if defined(BROKEN_WRITES_PAST_BLOCK)
    // One frame too many, wherever the buffers have room for it.
    if (process->framesCount < tone->maxFrames) left[process->framesCount] = 0.25f;
#endif
    return clap::kProcessContinue;
}

// ---- Extensions ----

std::uint32_t CLAP_CALL audioPortCount(const clap::Plugin *, bool isInput) {
    return isInput ? 0 : 1;
}

bool CLAP_CALL audioPortGet(const clap::Plugin *, std::uint32_t index, bool isInput, clap::AudioPortInfo *info) {
    if (isInput || index != 0 || info == nullptr) return false;
    info->id = 0;
    std::strcpy(info->name, "Out");
    info->flags = clap::kAudioPortIsMain;
    info->channelCount = 2;
    info->portType = clap::kPortStereo;
    // There is no input port to share a buffer with.
    info->inPlacePair = clap::kInvalidId;
    return true;
}

const clap::PluginAudioPorts kAudioPorts{&audioPortCount, &audioPortGet};

std::uint32_t CLAP_CALL notePortCount(const clap::Plugin *, bool isInput) {
    return isInput ? 1 : 0;
}

bool CLAP_CALL notePortGet(const clap::Plugin *, std::uint32_t index, bool isInput, clap::NotePortInfo *info) {
    if (!isInput || index != 0 || info == nullptr) return false;
    info->id = 0;
    // Both dialects are offered because apply understands CLAP note events as well as raw MIDI.
    info->supportedDialects = clap::kNoteDialectClap | clap::kNoteDialectMidi;
    info->preferredDialect = clap::kNoteDialectClap;
    std::strcpy(info->name, "Notes");
    return true;
}

const clap::PluginNotePorts kNotePorts{&notePortCount, &notePortGet};

std::uint32_t CLAP_CALL paramCount(const clap::Plugin *) {
    return 1;
}

bool CLAP_CALL paramInfo(const clap::Plugin *, std::uint32_t index, clap::ParamInfo *info) {
    if (index != 0 || info == nullptr) return false;
    *info = {};
    info->id = kLevelId;
    info->flags = clap::kParamIsAutomatable;
    std::strcpy(info->name, "Level");
    info->minValue = 0.0;
    info->maxValue = 1.0;
    info->defaultValue = 0.5;
    return true;
}

bool CLAP_CALL paramValue(const clap::Plugin *plugin, clap::Id id, double *value) {
    if (id != kLevelId || value == nullptr) return false;
    *value = self(plugin)->level;
    return true;
}

bool CLAP_CALL paramToText(const clap::Plugin *, clap::Id id, double value, char *buffer, std::uint32_t capacity) {
    // Texts of values in range, such as "0.500", take six bytes with the terminator, so 16 leaves
    // room to spare.
    if (id != kLevelId || buffer == nullptr || capacity < 16) return false;
    std::snprintf(buffer, capacity, "%.3f", value);
    return true;
}

bool CLAP_CALL paramFromText(const clap::Plugin *, clap::Id id, const char *text, double *value) {
    if (id != kLevelId || text == nullptr || value == nullptr) return false;
    char *end = nullptr;
    *value = std::strtod(text, &end);
    // strtod leaves end at the start of the text when it finds no number: "0.25" is accepted,
    // "abc" is not.
    return end != text;
}

// Changes parameters without rendering. With no frames to place them on, events apply at once in
// list order and their times are ignored.
void CLAP_CALL paramFlush(const clap::Plugin *plugin, const clap::InputEvents *in, const clap::OutputEvents *) {
    if (in == nullptr) return;
    for (std::uint32_t index = 0; index < in->size(in); ++index) apply(self(plugin), in->get(in, index));
}

const clap::PluginParams kParams{&paramCount, &paramInfo, &paramValue, &paramToText, &paramFromText, &paramFlush};

// Saved and loaded as raw bytes. The reserved word fills the gap that would otherwise precede an
// 8-byte aligned double, so no unset padding is written.
struct SavedState {
    std::uint32_t magic;
    std::uint32_t reserved;
    double level;
};

bool CLAP_CALL stateSave(const clap::Plugin *plugin, const clap::OutputStream *stream) {
    if (stream == nullptr) return false;
    const SavedState state{kStateMagic, 0, self(plugin)->level};
    return stream->write(stream, &state, sizeof state) == static_cast<std::int64_t>(sizeof state);
}

bool CLAP_CALL stateLoad(const clap::Plugin *plugin, const clap::InputStream *stream) {
    if (stream == nullptr) return false;
    SavedState state{};
    auto *bytes = reinterpret_cast<unsigned char *>(&state);
    std::size_t got = 0;
    // A stream may hand over the record in pieces, say 10 bytes and then 6, so reading goes on
    // until it is full, the stream ends (0) or an error comes back (negative).
    while (got < sizeof state) {
        const std::int64_t count = stream->read(stream, bytes + got, sizeof state - got);
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
#if !defined(BROKEN_STATE_ACCEPTS_ANYTHING)
    // Everything is checked before the level is assigned, so a refused state leaves the instance
    // as it was. The negated range test also turns away NaN.
    if (got != sizeof state || state.magic != kStateMagic || !(state.level >= 0.0 && state.level <= 1.0)) return false;
#endif
    self(plugin)->level = state.level;
    return true;
}

const clap::PluginState kState{&stateSave, &stateLoad};

// ---- The plug-in record ----

bool CLAP_CALL init(const clap::Plugin *plugin) {
    Tone *tone = self(plugin);
    // The host's extensions are fetched here and not in createPlugin, because CLAP forbids asking
    // for them before init.
    tone->threads =
        static_cast<const clap::HostThreadCheck *>(tone->host->getExtension(tone->host, clap::kExtThreadCheck));
    tone->hostParams = static_cast<const clap::HostParams *>(tone->host->getExtension(tone->host, clap::kExtParams));
    return true;
}

void CLAP_CALL destroy(const clap::Plugin *plugin) {
    // Frees the plugin record along with its Tone, so the host's pointer is dead after this call.
    delete self(plugin);
}

bool CLAP_CALL activate(const clap::Plugin *plugin, double sampleRate, std::uint32_t, std::uint32_t maxFrames) {
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!(sampleRate > 0.0) || maxFrames == 0) return false;
    self(plugin)->active = true;
    self(plugin)->maxFrames = maxFrames;
    return true;
}

void CLAP_CALL deactivate(const clap::Plugin *plugin) {
    self(plugin)->active = false;
}

bool CLAP_CALL startProcessing(const clap::Plugin *) {
    return true;
}

void CLAP_CALL stopProcessing(const clap::Plugin *) {}

void CLAP_CALL reset(const clap::Plugin *plugin) {
    // Releases the key but keeps the level, which is a parameter and not playing state.
    self(plugin)->heldKey = -1;
}

const void *CLAP_CALL getExtension(const clap::Plugin *plugin, const char *id) {
    if (id == nullptr) return nullptr;
    // Extensions are asked for on the main thread; the answer elsewhere is none.
    if (!onMainThread(self(plugin))) return nullptr;
    if (std::strcmp(id, clap::kExtAudioPorts) == 0) return &kAudioPorts;
    if (std::strcmp(id, clap::kExtNotePorts) == 0) return &kNotePorts;
    if (std::strcmp(id, clap::kExtParams) == 0) return &kParams;
    if (std::strcmp(id, clap::kExtState) == 0) return &kState;
    return nullptr;
}

void CLAP_CALL onMainThreadCallback(const clap::Plugin *) {}

std::uint32_t CLAP_CALL pluginCount(const clap::PluginFactory *) {
    // Must match the size of kDescriptors and the bound in pluginDescriptor.
    return 2;
}

const clap::PluginDescriptor *CLAP_CALL pluginDescriptor(const clap::PluginFactory *, std::uint32_t index) {
    return index < 2 ? &kDescriptors[index] : nullptr;
}

const clap::Plugin *CLAP_CALL createPlugin(const clap::PluginFactory *, const clap::Host *host, const char *id) {
    if (host == nullptr || id == nullptr) return nullptr;
    const clap::PluginDescriptor *descriptor = nullptr;
    for (const auto &each : kDescriptors)
        if (std::strcmp(id, each.id) == 0) descriptor = &each;
    if (descriptor == nullptr) return nullptr;
    // A failed allocation becomes a null result instead of an exception crossing the C interface.
    auto *tone = new (std::nothrow) Tone;
    if (tone == nullptr) return nullptr;
    tone->host = host;
    tone->gain = descriptor == &kDescriptors[1] ? 2.0 : 1.0;
    tone->plugin = {descriptor,
                    tone,
                    &init,
                    &destroy,
                    &activate,
                    &deactivate,
                    &startProcessing,
                    &stopProcessing,
                    &reset,
                    &process,
                    &getExtension,
                    &onMainThreadCallback};
    // The host now holds the instance and gives it back through destroy.
    return &tone->plugin;
}

const clap::PluginFactory kFactory{&pluginCount, &pluginDescriptor, &createPlugin};

bool CLAP_CALL entryInit(const char *path) {
    return path != nullptr;
}

void CLAP_CALL entryDeinit() {}

const void *CLAP_CALL entryFactory(const char *id) {
    return id != nullptr && std::strcmp(id, clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace

// The host looks this symbol up by name in the loaded library, so it needs C linkage and must stay
// outside the unnamed namespace.
extern "C" CLAP_EXPORT const clap::PluginEntry clap_entry{clap::kVersion, &entryInit, &entryDeinit, &entryFactory};
