// The DSP binary's one export, lv2_descriptor, and the C functions behind the descriptor.
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <cstring>
#include <new>

#include "formats/lv2/lv2_plugin.h"

namespace quorvane::lv2 {
namespace {

Lv2Plugin *self(LV2_Handle handle) {
    return static_cast<Lv2Plugin *>(handle);
}

// Instantiation thread. Refuses (null) without a URID map, or at a rate the voice cannot be
// rendered at; never throws into the host.
LV2_Handle instantiate(const LV2_Descriptor *, double rate, const char *, const LV2_Feature *const *features) {
    const LV2_URID_Map *map = nullptr;
    if (features != nullptr) {
        for (const LV2_Feature *const *feature = features; *feature != nullptr; ++feature) {
            if ((*feature)->URI != nullptr && std::strcmp((*feature)->URI, LV2_URID__map) == 0) {
                map = static_cast<const LV2_URID_Map *>((*feature)->data);
            }
        }
    }
    if (map == nullptr || map->map == nullptr || !Lv2Plugin::acceptsSampleRate(rate)) return nullptr;
    return new (std::nothrow) Lv2Plugin(*map, rate);
}

// Audio class (may share the audio thread with run).
void connectPort(LV2_Handle handle, std::uint32_t port, void *data) {
    self(handle)->connectPort(port, data);
}

// Nothing resets the voice: activation, like a VST 2 resume, leaves it where it stands.
void activate(LV2_Handle) {}
void deactivate(LV2_Handle) {}

void run(LV2_Handle handle, std::uint32_t frames) {
    self(handle)->run(frames);
}

void cleanup(LV2_Handle handle) {
    delete self(handle);
}

// The two targets notes and the pad set are stored with a project; the knobs travel as ports.
LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, std::uint32_t,
                           const LV2_Feature *const *) {
    const Lv2Plugin &plugin = *self(handle);
    const Urids &urids = plugin.urids();
    const float pitch = plugin.parameter(kFrqTarg);
    const float loudness = plugin.parameter(kAmpTarg);
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    const LV2_State_Status first = store(state, urids.statePitchTarget, &pitch, sizeof pitch, urids.atomFloat, flags);
    const LV2_State_Status second =
        store(state, urids.stateLoudnessTarget, &loudness, sizeof loudness, urids.atomFloat, flags);
    return first != LV2_STATE_SUCCESS ? first : second;
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              std::uint32_t, const LV2_Feature *const *) {
    Lv2Plugin &plugin = *self(handle);
    const Urids &urids = plugin.urids();
    // The host's store may keep values packed, at any address: each is copied out, never loaded
    // in place.
    auto read = [&](LV2_URID key, float &into) -> const float * {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t flags = 0;
        const void *value = retrieve(state, key, &size, &type, &flags);
        if (value == nullptr || type != urids.atomFloat || size != sizeof(float)) return nullptr;
        std::memcpy(&into, value, sizeof into);
        return &into;
    };
    // A value missing or of another type leaves that target as it is.
    float pitch = 0.0f;
    float loudness = 0.0f;
    plugin.restoreTargets(read(urids.statePitchTarget, pitch), read(urids.stateLoudnessTarget, loudness));
    return LV2_STATE_SUCCESS;
}

std::uint32_t getOptions(LV2_Handle, LV2_Options_Option *) {
    return LV2_OPTIONS_ERR_UNKNOWN;
}

// A host may tell a new sample rate without a new instance; the voice follows, as after a VST 2
// effSetSampleRate, and keeps the last usable rate when the new one cannot be rendered at.
std::uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option *options) {
    if (options == nullptr) return LV2_OPTIONS_SUCCESS;
    Lv2Plugin &plugin = *self(handle);
    const Urids &urids = plugin.urids();
    for (const LV2_Options_Option *option = options; option->key != 0 || option->value != nullptr; ++option) {
        if (option->key != urids.sampleRate || option->value == nullptr) continue;
        if (option->type == urids.atomFloat && option->size == sizeof(float)) {
            plugin.setSampleRate(*static_cast<const float *>(option->value));
        } else if (option->type == urids.atomDouble && option->size == sizeof(double)) {
            plugin.setSampleRate(*static_cast<const double *>(option->value));
        }
    }
    return LV2_OPTIONS_SUCCESS;
}

const void *extensionData(const char *uri) {
    static const LV2_State_Interface state{saveState, restoreState};
    static const LV2_Options_Interface options{getOptions, setOptions};
    if (uri == nullptr) return nullptr;
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0) return &options;
    return nullptr;
}

const LV2_Descriptor kDescriptor{kPluginUri.data(), instantiate, connectPort,  activate, run,
                                 deactivate,        cleanup,     extensionData};

}  // namespace
}  // namespace quorvane::lv2

// (LV2_SYMBOL_EXPORT gives it C linkage.)
LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &quorvane::lv2::kDescriptor : nullptr;
}
