// A small LV2 plug-in that the validator's tests build in several variants, each with a trait
// that a validator must judge rightly:
//   FIXTURE_WORKER     requires work:schedule: refuses to be instantiated without it, and plays
//                      NaN from its second block on until its worker's answer has come back
//   FIXTURE_MIDI_ONLY  has no audio output at all: MIDI in, one control out
//   FIXTURE_ODD_RATE   writes through a null pointer when instantiated below 8 Hz
//   FIXTURE_BLOCKS_64  refuses to be instantiated for blocks shorter than 64 frames at most
// Without one it is a plain generator: MIDI in, a quiet sine out, one gain control.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

struct Fixture {
    const LV2_Atom_Sequence *events = nullptr;
    float *output = nullptr;
    const float *gain = nullptr;
    float *level = nullptr;
    double rate = 0.0;
    double phase = 0.0;
    LV2_URID midiEvent = 0;
    const LV2_Worker_Schedule *worker = nullptr;
    bool asked = false;
    bool answered = false;
    int blocksSinceAsked = 0;
};

const void *feature(const LV2_Feature *const *features, const char *uri) {
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    }
    return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor *, double rate, const char *, const LV2_Feature *const *features) {
#if defined(FIXTURE_ODD_RATE)
    if (rate < 8.0) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    }
#endif
    const auto *map = static_cast<const LV2_URID_Map *>(feature(features, LV2_URID__map));
    if (map == nullptr) return nullptr;
    const auto *worker = static_cast<const LV2_Worker_Schedule *>(feature(features, LV2_WORKER__schedule));
#if defined(FIXTURE_WORKER)
    if (worker == nullptr) return nullptr;
#endif
#if defined(FIXTURE_BLOCKS_64)
    const auto *options = static_cast<const LV2_Options_Option *>(feature(features, LV2_OPTIONS__options));
    const LV2_URID longest = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    for (; options != nullptr && options->key != 0; ++options) {
        if (options->key == longest && options->size == sizeof(std::int32_t) &&
            *static_cast<const std::int32_t *>(options->value) < 64) {
            return nullptr;
        }
    }
#endif
    auto *self = new (std::nothrow) Fixture;
    if (self == nullptr) return nullptr;
    self->rate = rate;
    self->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    self->worker = worker;
    return self;
}

// Ports: 0 the MIDI input; 1 the audio output, or (MIDI only) a control output; 2 the gain.
void connect(LV2_Handle handle, std::uint32_t port, void *data) {
    auto &self = *static_cast<Fixture *>(handle);
    if (port == 0) self.events = static_cast<const LV2_Atom_Sequence *>(data);
#if defined(FIXTURE_MIDI_ONLY)
    if (port == 1) self.level = static_cast<float *>(data);
#else
    if (port == 1) self.output = static_cast<float *>(data);
#endif
    if (port == 2) self.gain = static_cast<const float *>(data);
}

void run(LV2_Handle handle, std::uint32_t frames) {
    auto &self = *static_cast<Fixture *>(handle);
    int notes = 0;
    if (self.events != nullptr) {
        LV2_ATOM_SEQUENCE_FOREACH(self.events, event) {
            if (event->body.type == self.midiEvent) ++notes;
        }
    }
    if (self.worker != nullptr && !self.asked) {
        static const char kQuestion[] = "ping";
        self.asked = self.worker->schedule_work(self.worker->handle, sizeof kQuestion, kQuestion) == LV2_WORKER_SUCCESS;
    } else if (self.asked) {
        ++self.blocksSinceAsked;
    }
    if (self.level != nullptr) *self.level = static_cast<float>(notes);
    if (self.output == nullptr) return;
    float gain = self.gain != nullptr ? *self.gain : 0.5f;
    if (!(gain >= 0.0f && gain <= 1.0f)) gain = 0.5f;
    for (std::uint32_t i = 0; i < frames; ++i) {
#if defined(FIXTURE_WORKER)
        // The answer is due after the block that asked: missing later, it is as if a sample
        // never loaded and the voice read garbage.
        if (!self.answered) {
            self.output[i] = self.blocksSinceAsked > 0 ? std::nanf("") : 0.0f;
            continue;
        }
#endif
        self.output[i] = static_cast<float>(0.1 * gain * std::sin(self.phase));
        self.phase = std::fmod(self.phase + 2.0 * M_PI * 440.0 / self.rate, 2.0 * M_PI);
    }
}

LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       std::uint32_t size, const void *data) {
    if (size != 5 || std::memcmp(data, "ping", 5) != 0) return LV2_WORKER_ERR_UNKNOWN;
    static const char kAnswer[] = "pong";
    return respond(handle, sizeof kAnswer, kAnswer);
}

LV2_Worker_Status workResponse(LV2_Handle handle, std::uint32_t size, const void *data) {
    auto &self = *static_cast<Fixture *>(handle);
    self.answered = size == 5 && std::memcmp(data, "pong", 5) == 0;
    return LV2_WORKER_SUCCESS;
}

const void *extensionData(const char *uri) {
    static const LV2_Worker_Interface kWorker{work, workResponse, nullptr};
    return std::strcmp(uri, LV2_WORKER__interface) == 0 ? &kWorker : nullptr;
}

void cleanup(LV2_Handle handle) {
    delete static_cast<Fixture *>(handle);
}

const LV2_Descriptor kDescriptor{FIXTURE_URI, instantiate, connect, nullptr, run, nullptr, cleanup, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
