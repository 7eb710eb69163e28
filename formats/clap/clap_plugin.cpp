#include "formats/clap/clap_plugin.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

#include "core/fixed_text.h"
#include "core/identity.h"
#include "core/instrument_state.h"
#include "core/parameter_table.h"
#include "core/parameter_units.h"
#include "core/presets.h"
#include "formats/clap/clap_note_events.h"
#include "formats/clap/clap_presets.h"
#include "interfaces/midi.h"

namespace quorvane::clap_format {
namespace {

#if defined(_WIN32)
constexpr const char *kWindowApi = clap::kWindowApiWin32;
#else
constexpr const char *kWindowApi = clap::kWindowApiX11;
#endif

const char *const kFeatures[] = {clap::kFeatureInstrument, clap::kFeatureSynthesizer, clap::kFeatureMono,
                                 clap::kFeatureStereo, nullptr};

bool equal(const char *text, std::string_view expected) {
    return text != nullptr && std::string_view(text, strnlen(text, expected.size() + 1)) == expected;
}

template <class Extension>
const Extension *hostExtension(const clap::Host *host, const char *id) {
    return host->getExtension != nullptr ? static_cast<const Extension *>(host->getExtension(host, id)) : nullptr;
}

}  // namespace

const clap::PluginDescriptor &ClapPlugin::descriptor() {
    static const clap::PluginDescriptor kDescriptor{
        clap::kVersion,
        identity::kClapId.data(),
        identity::kName.data(),
        identity::kVendor.data(),
        identity::kVendorUrl.data(),
        "",
        "",
        identity::kVersionText.data(),
        "One sine voice whose pitch and loudness glide to their targets through damped springs",
        kFeatures};
    return kDescriptor;
}

const clap::Plugin *ClapPlugin::create(const clap::Host *host) {
    if (host == nullptr || !clap::isCompatible(host->clapVersion)) return nullptr;
    auto *plugin = new (std::nothrow) ClapPlugin(host);
    return plugin != nullptr ? &plugin->record_ : nullptr;
}

ClapPlugin::ClapPlugin(const clap::Host *host) : host_(host) {
    record_ = {&descriptor(),   this,   &init,    &destroy,      &activate,    &deactivate, &startProcessing,
               &stopProcessing, &reset, &process, &getExtension, &onMainThread};
}

ClapPlugin::~ClapPlugin() = default;

ClapPlugin *ClapPlugin::self(const clap::Plugin *plugin) {
    return static_cast<ClapPlugin *>(plugin->pluginData);
}

bool ClapPlugin::onHostMainThread() const {
    return hostThreads_ == nullptr || hostThreads_->isMainThread == nullptr || hostThreads_->isMainThread(host_);
}

// ---- The plug-in record ------------------------------------------------------------------------

// Main thread: the host's extensions are asked for here, where the interface first allows it.
bool CLAP_CALL ClapPlugin::init(const clap::Plugin *plugin) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    self->hostParams_ = hostExtension<clap::HostParams>(self->host_, clap::kExtParams);
    self->hostThreads_ = hostExtension<clap::HostThreadCheck>(self->host_, clap::kExtThreadCheck);
    self->hostTimers_ = hostExtension<clap::HostTimerSupport>(self->host_, clap::kExtTimerSupport);
    return true;
}

// Main thread. The editor goes first, while the instrument it reads still exists.
void CLAP_CALL ClapPlugin::destroy(const clap::Plugin *plugin) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    guiDestroy(plugin);
    delete self;
}

// Main thread. Any rate and block size are taken: a rate the voice cannot play at leaves the last
// usable one (44100 at first), and blocks of any length need no memory of their own. The value
// texts follow the rate, since the springs act per sample: a new one asks the host for new texts.
bool CLAP_CALL ClapPlugin::activate(const clap::Plugin *plugin, double sampleRate, std::uint32_t, std::uint32_t) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    const float before = self->instrument_.sampleRate();
    self->instrument_.setSampleRate(sampleRate);
    if (self->instrument_.sampleRate() != before && self->hostParams_ != nullptr &&
        self->hostParams_->rescan != nullptr)
        self->hostParams_->rescan(self->host_, clap::kParamRescanText);
    return true;
}

void CLAP_CALL ClapPlugin::deactivate(const clap::Plugin *) {}

// Audio thread.
bool CLAP_CALL ClapPlugin::startProcessing(const clap::Plugin *plugin) {
    self(plugin)->processing_.store(true, std::memory_order_relaxed);
    return true;
}

void CLAP_CALL ClapPlugin::stopProcessing(const clap::Plugin *plugin) {
    self(plugin)->processing_.store(false, std::memory_order_relaxed);
}

// Audio thread. A reset silences what plays: the held note is released (as controller 126 does)
// and the loudness falls away; the voice is otherwise never reset, as in every format.
void CLAP_CALL ClapPlugin::reset(const clap::Plugin *plugin) {
    constexpr unsigned char kReleaseAll[3] = {midi::kControlChange, 126, 0};
    self(plugin)->instrument_.addMidi(0, kReleaseAll, sizeof kReleaseAll);
}

// Audio thread: real-time safe, nothing allocated or locked.
//
// The block is driven from inside this call: the instrument renders up to each event's frame and
// then takes it, a note as its MIDI message, a value as a setParameter, so the same notes on the
// same frames give the VST 2 build's samples, and a value at frame 0 is a value before the block.
// Events after the block's end act at its last frame; one earlier than what is already rendered
// acts at the present frame.
clap::ProcessStatus CLAP_CALL ClapPlugin::process(const clap::Plugin *plugin, const clap::Process *process) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    if (process == nullptr) return clap::kProcessError;
    float *left = nullptr;
    float *right = nullptr;
    if (process->audioOutputsCount > 0 && process->audioOutputs != nullptr) {
        clap::AudioBuffer &output = process->audioOutputs[0];
        if (output.data32 != nullptr && output.channelCount >= 2) {
            left = output.data32[0];
            right = output.data32[1];
        }
        output.constantMask = 0;
    }
    // A count past what a block can hold is no block a host renders: it plays as none.
    const auto frames = process->framesCount <= static_cast<std::uint32_t>(INT32_MAX)
                            ? static_cast<std::int32_t>(process->framesCount)
                            : 0;
    Instrument &instrument = self->instrument_;
    instrument.beginBlock(left, right, frames, OutputMode::Replace);
    const clap::InputEvents *in = process->inEvents;
    const std::uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        const clap::EventHeader *event = in->get(in, index);
        if (event == nullptr || event->size < sizeof(clap::EventHeader)) continue;
        const auto frame = static_cast<std::int32_t>(std::min<std::uint32_t>(event->time, INT32_MAX));
        MidiBytes midi;
        if (noteEventToMidi(*event, midi)) {
            instrument.renderUntil(frame);
            instrument.playMidi(midi.data(), midi.size());
        } else if (event->spaceId == clap::kCoreEventSpace && event->type == clap::kEventParamValue) {
            instrument.renderUntil(frame);
            self->applyParamValue(*event);
        }
    }
    instrument.endBlock();
    self->sendEdits(process->outEvents);
    return clap::kProcessContinue;
}

const void *CLAP_CALL ClapPlugin::getExtension(const clap::Plugin *, const char *id) {
    static const clap::PluginAudioPorts kAudioPorts{&audioPortCount, &audioPortGet};
    static const clap::PluginNotePorts kNotePorts{&notePortCount, &notePortGet};
    static const clap::PluginParams kParams{&paramCount,       &paramInfo,        &paramValue,
                                            &paramValueToText, &paramTextToValue, &paramFlush};
    static const clap::PluginState kState{&stateSave, &stateLoad};
    static const clap::PluginLatency kLatency{&latency};
    static const clap::PluginRender kRender{&hardRealtime, &setRenderMode};
    static const clap::PluginGui kGui{&guiIsApiSupported, &guiPreferredApi, &guiCreate,    &guiDestroy,
                                      &guiSetScale,       &guiGetSize,      &guiCanResize, &guiResizeHints,
                                      &guiAdjustSize,     &guiSetSize,      &guiSetParent, &guiSetTransient,
                                      &guiSuggestTitle,   &guiShow,         &guiHide};
    static const clap::PluginTimerSupport kTimer{&onTimer};
    static const clap::PluginPresetLoad kPresetLoad{&presetLoad};
    if (id == nullptr) return nullptr;
    const std::string_view name(id, strnlen(id, clap::kNameSize));
    if (name == clap::kExtAudioPorts) return &kAudioPorts;
    if (name == clap::kExtNotePorts) return &kNotePorts;
    if (name == clap::kExtParams) return &kParams;
    if (name == clap::kExtState) return &kState;
    if (name == clap::kExtLatency) return &kLatency;
    if (name == clap::kExtRender) return &kRender;
    if (name == clap::kExtGui) return &kGui;
    if (name == clap::kExtTimerSupport) return &kTimer;
    if (name == clap::kExtPresetLoad || name == clap::kExtPresetLoadCompat) return &kPresetLoad;
    return nullptr;
}

void CLAP_CALL ClapPlugin::onMainThread(const clap::Plugin *) {}

// ---- Ports -------------------------------------------------------------------------------------

// Main thread: no inputs, one stereo output.
std::uint32_t CLAP_CALL ClapPlugin::audioPortCount(const clap::Plugin *, bool isInput) {
    return isInput ? 0 : 1;
}

bool CLAP_CALL ClapPlugin::audioPortGet(const clap::Plugin *, std::uint32_t index, bool isInput,
                                        clap::AudioPortInfo *info) {
    if (isInput || index != 0 || info == nullptr) return false;
    info->id = 0;
    copyToField(info->name, identity::kName);
    info->flags = clap::kAudioPortIsMain;
    info->channelCount = identity::kNumOutputs;
    info->portType = clap::kPortStereo;
    info->inPlacePair = clap::kInvalidId;
    return true;
}

// Main thread: one note input, in CLAP's dialect or MIDI's.
std::uint32_t CLAP_CALL ClapPlugin::notePortCount(const clap::Plugin *, bool isInput) {
    return isInput ? 1 : 0;
}

bool CLAP_CALL ClapPlugin::notePortGet(const clap::Plugin *, std::uint32_t index, bool isInput,
                                       clap::NotePortInfo *info) {
    if (!isInput || index != 0 || info == nullptr) return false;
    info->id = 0;
    info->supportedDialects = clap::kNoteDialectClap | clap::kNoteDialectMidi;
    info->preferredDialect = clap::kNoteDialectClap;
    copyToField(info->name, "Notes");
    return true;
}

// ---- Parameters --------------------------------------------------------------------------------
// A parameter's id is its index. The knobs' parameters are automatable; the two targets are not
// flagged so, since the pad and the notes move them while the instrument plays and never tell the
// host: an automation lane would fight the player. A host may still set them.

std::uint32_t CLAP_CALL ClapPlugin::paramCount(const clap::Plugin *) {
    return kNumParameters;
}

bool CLAP_CALL ClapPlugin::paramInfo(const clap::Plugin *, std::uint32_t index, clap::ParamInfo *info) {
    if (index >= static_cast<std::uint32_t>(kNumParameters) || info == nullptr) return false;
    const ParameterInfo &parameter = kParameters[index];
    *info = {};
    info->id = index;
    info->flags = isAutomatable(parameter) ? clap::kParamIsAutomatable : 0;
    info->cookie = nullptr;
    copyToField(info->name, parameter.fullName);
    copyToField(info->module, groupName(parameter.group));
    info->minValue = parameter.lowerLimit;
    info->maxValue = parameter.upperLimit;
    info->defaultValue = parameter.defaultValue;
    return true;
}

bool CLAP_CALL ClapPlugin::paramValue(const clap::Plugin *plugin, clap::Id id, double *value) {
    if (id >= static_cast<clap::Id>(kNumParameters) || value == nullptr) return false;
    *value = self(plugin)->instrument_.parameter(static_cast<std::int32_t>(id));
    return true;
}

// The value in the unit the sound has, at the instrument's present sample rate.
bool CLAP_CALL ClapPlugin::paramValueToText(const clap::Plugin *plugin, clap::Id id, double value, char *buffer,
                                            std::uint32_t capacity) {
    if (id >= static_cast<clap::Id>(kNumParameters) || buffer == nullptr || capacity == 0) return false;
    char text[kUnitTextCapacity];
    const Instrument &instrument = self(plugin)->instrument_;
    if (!formatParameterInUnits(static_cast<ParameterIndex>(id), static_cast<float>(value), instrument.sampleRate(),
                                text, sizeof text))
        return false;
    // A short buffer takes what fits, always terminated.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), capacity - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

bool CLAP_CALL ClapPlugin::paramTextToValue(const clap::Plugin *plugin, clap::Id id, const char *text, double *value) {
    if (id >= static_cast<clap::Id>(kNumParameters) || text == nullptr || value == nullptr) return false;
    float read = 0.0f;
    if (!readParameterInUnits(static_cast<ParameterIndex>(id), std::string_view(text, strnlen(text, 256)),
                              self(plugin)->instrument_.sampleRate(), read))
        return false;
    *value = read;
    return true;
}

// Main thread while not processing, else the audio thread (never both at once): the host's values
// in, the editor's drags out.
void CLAP_CALL ClapPlugin::paramFlush(const clap::Plugin *plugin, const clap::InputEvents *in,
                                      const clap::OutputEvents *out) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    const std::uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        const clap::EventHeader *event = in->get(in, index);
        if (event != nullptr && event->spaceId == clap::kCoreEventSpace && event->type == clap::kEventParamValue)
            self->applyParamValue(*event);
    }
    self->sendEdits(out);
}

void ClapPlugin::applyParamValue(const clap::EventHeader &event) {
    if (event.size < sizeof(clap::ParamValueEvent)) return;
    const auto &change = reinterpret_cast<const clap::ParamValueEvent &>(event);
    if (change.paramId >= static_cast<clap::Id>(kNumParameters)) return;
    // Rounded once to the float the instrument keeps, then held to the range there.
    instrument_.setParameter(static_cast<std::int32_t>(change.paramId), static_cast<float>(change.value));
}

void ClapPlugin::sendEdits(const clap::OutputEvents *out) {
    EditQueue *const edits = edits_.load(std::memory_order_acquire);
    if (out == nullptr || out->tryPush == nullptr || edits == nullptr) return;
    while (const Edit *edit = edits->front()) {
        bool sent = false;
        if (edit->kind == Edit::Kind::Value) {
            clap::ParamValueEvent event{};
            event.header = {sizeof event, 0, clap::kCoreEventSpace, clap::kEventParamValue, clap::kEventIsLive};
            event.paramId = edit->parameter;
            event.noteId = -1;
            event.portIndex = -1;
            event.channel = -1;
            event.key = -1;
            event.value = edit->value;
            sent = out->tryPush(out, &event.header);
        } else {
            clap::ParamGestureEvent event{};
            const auto type =
                edit->kind == Edit::Kind::Begin ? clap::kEventParamGestureBegin : clap::kEventParamGestureEnd;
            event.header = {sizeof event, 0, clap::kCoreEventSpace, type, clap::kEventIsLive};
            event.paramId = edit->parameter;
            sent = out->tryPush(out, &event.header);
        }
        // A full host queue takes the rest at the next block or flush.
        if (!sent) return;
        edits->pop();
    }
}

// ---- The editor's knob drags (user-interface thread) -------------------------------------------

void ClapPlugin::queueEdit(const Edit &edit) {
    if (EditQueue *const edits = edits_.load(std::memory_order_relaxed)) edits->push(edit);
    // While the host processes, the next block takes the drag; otherwise it is asked to flush.
    if (!processing_.load(std::memory_order_relaxed) && hostParams_ != nullptr && hostParams_->requestFlush != nullptr)
        hostParams_->requestFlush(host_);
}

void ClapPlugin::beginEdit(ParameterIndex index) {
    queueEdit({Edit::Kind::Begin, static_cast<std::uint8_t>(index), 0.0f});
}

void ClapPlugin::reportChange(ParameterIndex index, float value) {
    queueEdit({Edit::Kind::Value, static_cast<std::uint8_t>(index), value});
}

void ClapPlugin::endEdit(ParameterIndex index) {
    queueEdit({Edit::Kind::End, static_cast<std::uint8_t>(index), 0.0f});
}

// ---- State (main thread) -----------------------------------------------------------------------

bool CLAP_CALL ClapPlugin::stateSave(const clap::Plugin *plugin, const clap::OutputStream *stream) {
    if (stream == nullptr || stream->write == nullptr) return false;
    ParameterValues values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = self(plugin)->instrument_.parameter(static_cast<std::int32_t>(i));
    const auto bytes = encodeState(values);
    // A stream may take fewer bytes than offered; what is left is offered again.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::int64_t count = stream->write(stream, bytes.data() + written, bytes.size() - written);
        if (count <= 0 || static_cast<std::uint64_t>(count) > bytes.size() - written) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

bool CLAP_CALL ClapPlugin::stateLoad(const clap::Plugin *plugin, const clap::InputStream *stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    // One byte more than a state, so that a longer stream shows as one.
    std::array<unsigned char, kStateSize + 1> bytes{};
    std::size_t size = 0;
    while (size < bytes.size()) {
        const std::int64_t count = stream->read(stream, bytes.data() + size, bytes.size() - size);
        if (count == 0) break;
        if (count < 0 || static_cast<std::uint64_t>(count) > bytes.size() - size) return false;
        size += static_cast<std::size_t>(count);
    }
    ParameterValues values{};
    if (!decodeState(bytes.data(), size, values)) return false;
    for (std::size_t i = 0; i < values.size(); ++i)
        self(plugin)->instrument_.setParameter(static_cast<std::int32_t>(i), values[i]);
    return true;
}

// ---- Presets (main thread) ---------------------------------------------------------------------

// A factory preset sets the five knobs; the targets stay where the player left them. The host
// learns the new values by a rescan, as after a state load of its own.
bool CLAP_CALL ClapPlugin::presetLoad(const clap::Plugin *plugin, std::uint32_t locationKind, const char *location,
                                      const char *loadKey) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    const Preset *preset = presetAt(locationKind, location, loadKey);
    const auto *hostPresets = hostExtension<clap::HostPresetLoad>(self->host_, clap::kExtPresetLoad);
    if (preset == nullptr) {
        if (hostPresets != nullptr && hostPresets->onError != nullptr)
            hostPresets->onError(self->host_, locationKind, location, loadKey, 0, "no such factory preset");
        return false;
    }
    for (const ParameterInfo &parameter : kParameters) {
        float value = 0.0f;
        if (preset->value(parameter.index, value)) self->instrument_.setParameter(parameter.index, value);
    }
    if (self->hostParams_ != nullptr && self->hostParams_->rescan != nullptr)
        self->hostParams_->rescan(self->host_, clap::kParamRescanValues);
    if (hostPresets != nullptr && hostPresets->loaded != nullptr)
        hostPresets->loaded(self->host_, locationKind, location, loadKey);
    return true;
}

// ---- Latency and render ------------------------------------------------------------------------

std::uint32_t CLAP_CALL ClapPlugin::latency(const clap::Plugin *) {
    return 0;
}

// Realtime and offline renders are the same.
bool CLAP_CALL ClapPlugin::hardRealtime(const clap::Plugin *) {
    return false;
}

bool CLAP_CALL ClapPlugin::setRenderMode(const clap::Plugin *, std::int32_t mode) {
    return mode == clap::kRenderRealtime || mode == clap::kRenderOffline;
}

// ---- The editor (main thread) ------------------------------------------------------------------
// Embedded only, in the platform's one window system, at the skin's fixed size at 1x or 2x, as
// set_scale asks. It opens in the window that set_parent names, fills it where the host makes it
// larger, and is idled by a timer of the host's.

bool CLAP_CALL ClapPlugin::guiIsApiSupported(const clap::Plugin *, const char *api, bool isFloating) {
    return !isFloating && equal(api, kWindowApi);
}

bool CLAP_CALL ClapPlugin::guiPreferredApi(const clap::Plugin *, const char **api, bool *isFloating) {
    if (api == nullptr || isFloating == nullptr) return false;
    *api = kWindowApi;
    *isFloating = false;
    return true;
}

bool CLAP_CALL ClapPlugin::guiCreate(const clap::Plugin *plugin, const char *api, bool isFloating) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    if (isFloating || !equal(api, kWindowApi) || self->editor_ != nullptr || !self->onHostMainThread()) return false;
    if (self->editQueue_ == nullptr) {
        self->editQueue_.reset(new (std::nothrow) EditQueue);
        if (self->editQueue_ == nullptr) return false;
        self->edits_.store(self->editQueue_.get(), std::memory_order_release);
    }
    self->editor_.reset(new (std::nothrow) SynthEditor(self->connection_));
    if (self->editor_ == nullptr) return false;
    self->editor_->fillHostWindow(true);
    if (self->hostTimers_ != nullptr && self->hostTimers_->registerTimer != nullptr)
        self->timerRegistered_ =
            self->hostTimers_->registerTimer(self->host_, SynthEditor::kIdlePeriodMs, &self->timerId_);
    return true;
}

void CLAP_CALL ClapPlugin::guiDestroy(const clap::Plugin *plugin) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    if (self->editor_ == nullptr) return;
    if (self->timerRegistered_ && self->hostTimers_->unregisterTimer != nullptr)
        self->hostTimers_->unregisterTimer(self->host_, self->timerId_);
    self->timerRegistered_ = false;
    self->editor_->close();
    self->editor_.reset();
}

// The artwork is drawn at 1x and 2x: the nearer of the two is taken (1.25 gives 1x, 1.5 and
// beyond 2x); a scale that is no number, or not above 0, is refused.
bool CLAP_CALL ClapPlugin::guiSetScale(const clap::Plugin *plugin, double scale) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    if (self->editor_ == nullptr || !(scale > 0.0) || !self->onHostMainThread()) return false;
    self->editor_->setScale(scale);
    return true;
}

bool CLAP_CALL ClapPlugin::guiGetSize(const clap::Plugin *plugin, std::uint32_t *width, std::uint32_t *height) {
    const SynthEditor *editor = self(plugin)->editor_.get();
    if (editor == nullptr || width == nullptr || height == nullptr) return false;
    *width = static_cast<std::uint32_t>(editor->scaledWidth());
    *height = static_cast<std::uint32_t>(editor->scaledHeight());
    return true;
}

bool CLAP_CALL ClapPlugin::guiCanResize(const clap::Plugin *) {
    return false;
}

// Hosts ask for hints even of an editor that cannot resize, and some complain without them: the
// answer says it keeps its one size.
bool CLAP_CALL ClapPlugin::guiResizeHints(const clap::Plugin *plugin, clap::GuiResizeHints *hints) {
    if (hints == nullptr) return false;
    std::uint32_t width = SynthEditor::kWidth, height = SynthEditor::kHeight;
    guiGetSize(plugin, &width, &height);
    *hints = clap::GuiResizeHints{false, false, false, width, height};
    return true;
}

// Whatever size the host offers, the editor's own is the only one.
bool CLAP_CALL ClapPlugin::guiAdjustSize(const clap::Plugin *plugin, std::uint32_t *width, std::uint32_t *height) {
    return guiGetSize(plugin, width, height);
}

bool CLAP_CALL ClapPlugin::guiSetSize(const clap::Plugin *plugin, std::uint32_t width, std::uint32_t height) {
    std::uint32_t ownWidth = 0, ownHeight = 0;
    return guiGetSize(plugin, &ownWidth, &ownHeight) && width == ownWidth && height == ownHeight;
}

bool CLAP_CALL ClapPlugin::guiSetParent(const clap::Plugin *plugin, const clap::Window *window) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    if (self->editor_ == nullptr || window == nullptr || !equal(window->api, kWindowApi) || !self->onHostMainThread())
        return false;
#if defined(_WIN32)
    void *parent = window->win32;
#else
    // The window layer takes an X11 window's id in a pointer, as a VST 2 host passes it.
    void *parent = reinterpret_cast<void *>(static_cast<std::uintptr_t>(window->x11));
#endif
    return parent != nullptr && self->editor_->open(parent);
}

bool CLAP_CALL ClapPlugin::guiSetTransient(const clap::Plugin *, const clap::Window *) {
    return false;
}

void CLAP_CALL ClapPlugin::guiSuggestTitle(const clap::Plugin *, const char *) {}

// The editor's window shows with the host's window it lives in.
bool CLAP_CALL ClapPlugin::guiShow(const clap::Plugin *plugin) {
    return self(plugin)->editor_ != nullptr;
}

bool CLAP_CALL ClapPlugin::guiHide(const clap::Plugin *plugin) {
    return self(plugin)->editor_ != nullptr;
}

void CLAP_CALL ClapPlugin::onTimer(const clap::Plugin *plugin, clap::Id timerId) {
    ClapPlugin *self = ClapPlugin::self(plugin);
    if (self->editor_ != nullptr && self->timerRegistered_ && timerId == self->timerId_) self->editor_->idle();
}

}  // namespace quorvane::clap_format
