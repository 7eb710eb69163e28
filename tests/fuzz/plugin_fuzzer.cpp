// The plug-in as the most careless host would drive it: the fuzzer's bytes are read as a script of
// calls through the exported entry point and the record it returns. Any opcode with any index,
// value and opt, a pointer that is null or addresses a buffer of exactly the size the interface
// allows; parameters set and read at any index with any value; event lists of any length holding
// events of any type and offset; renders of any frame count at any sample rate.
//
// Every buffer is its own heap block of the exact size, so AddressSanitizer reports a text or a
// sample written one byte past its end. The checks here add what a sanitizer cannot see: every
// sample written is finite, every text the plug-in writes ends within its buffer, and every
// parameter value read back is finite.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "interfaces/vst2.h"

// The module's exported entry point, linked from Quorvane.so itself.
extern "C" vst2::AEffect *VSTPluginMain(vst2::HostCallback host);

namespace {

using vst2::AEffect;
using vst2::intptr;

[[noreturn]] void fail(const char *what, std::int32_t opcode) {
    std::fprintf(stderr, "plugin_fuzzer: %s (opcode %d)\n", what, opcode);
    std::abort();
}

// The fuzzer's input, read front to back; past the end every value reads as zero.
class Script {
public:
    Script(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return position_ >= size_; }

    template <typename T>
    T take() {
        T value{};
        const std::size_t count = std::min(sizeof value, size_ - std::min(position_, size_));
        std::memcpy(&value, data_ + position_, count);
        position_ += sizeof value;
        return value;
    }
    std::uint8_t byte() { return take<std::uint8_t>(); }
    std::uint32_t below(std::uint32_t limit) { return take<std::uint16_t>() % limit; }

    // Mostly the small numbers a host uses, sometimes anything at all.
    std::int32_t index() {
        const std::uint8_t choice = byte();
        if (choice < 200) return static_cast<std::int32_t>(choice % 12) - 2;
        if (choice < 230) return take<std::int32_t>();
        return choice % 2 == 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }

    intptr value() {
        const std::uint8_t choice = byte();
        if (choice < 160) return static_cast<intptr>(choice % 8) - 1;
        if (choice < 200) return static_cast<intptr>(take<std::uint16_t>());
        if (choice < 240) return take<intptr>();
        return choice % 2 == 0 ? std::numeric_limits<intptr>::min() : std::numeric_limits<intptr>::max();
    }

    // Floats a host sends by mistake as often as the ones it means.
    float real() {
        static constexpr float kOdd[] = {
            std::numeric_limits<float>::quiet_NaN(),
            -std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            0.0f,
            -0.0f,
            std::numeric_limits<float>::denorm_min(),
            std::numeric_limits<float>::min(),
            std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(),
            1.0f,
            -1.0f,
            0.5f,
            1.0000001f,
            1e-30f,
            1e30f,
            999.0f,
            1000.0f,
            22050.0f,
            44100.0f,
            48000.0f,
            96000.0f,
            192000.0f,
            1e7f,
            1.1e7f,
            -44100.0f,
        };
        const std::uint8_t choice = byte();
        if (choice < 128) return kOdd[choice % std::size(kOdd)];
        if (choice < 192) return static_cast<float>(take<std::uint16_t>()) / 65535.0f;
        return take<float>();
    }

    // 0, negative, or up to 4096 frames.
    std::int32_t frames() {
        const std::uint8_t choice = byte();
        if (choice < 8) return 0;
        if (choice < 16) return choice % 2 == 0 ? -1 : std::numeric_limits<std::int32_t>::min();
        if (choice < 24) return -static_cast<std::int32_t>(below(5000));
        return static_cast<std::int32_t>(below(4097));
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A buffer the plug-in may write up to `capacity` bytes into, as its own heap block, filled with
// a byte that is not a terminating zero.
class Guarded {
public:
    explicit Guarded(std::size_t capacity, char fill = '\x5A') : bytes_(capacity, fill) {}
    char *data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool changed(char fill = '\x5A') const {
        return std::any_of(bytes_.begin(), bytes_.end(), [fill](char c) { return c != fill; });
    }
    bool terminated() const { return std::memchr(bytes_.data(), '\0', bytes_.size()) != nullptr; }

private:
    std::vector<char> bytes_;
};

// What the host callback answers and checks.
struct Host {
    intptr versionAnswer = 2400;
    AEffect *effect = nullptr;
};
Host host;

intptr hostCallback(AEffect *effect, std::int32_t opcode, std::int32_t index, intptr, void *, float opt) {
    switch (opcode) {
    case vst2::audioMasterVersion:
        return host.versionAnswer;
    case vst2::audioMasterAutomate:
        // A report of automation names a parameter of the plug-in and a value a host can store.
        if (effect == nullptr || index < 0 || index >= effect->numParams) fail("automation of no parameter", opcode);
        if (!(opt >= 0.0f && opt <= 1.0f)) fail("automation outside 0 to 1", opcode);
        return 0;
    default:
        return 0;
    }
}

// The text requests with the length the interface gives them, the zero not counted.
std::size_t textLimit(std::int32_t opcode) {
    switch (opcode) {
    case vst2::effGetParamLabel:
    case vst2::effGetParamDisplay:
    case vst2::effGetParamName:
        return vst2::kParameterTextLength;
    case vst2::effGetProgramName:
    case vst2::effGetProgramNameIndexed:
        return vst2::kProgramNameLength;
    case vst2::effGetEffectName:
        return vst2::kEffectNameLength;
    case vst2::effGetVendorString:
        return vst2::kVendorStringLength;
    case vst2::effGetProductString:
        return vst2::kProductStringLength;
    default:
        return 0;
    }
}

// A zero-terminated text of the script's choosing, in a block of its own exact length.
Guarded inputText(Script &script) {
    static constexpr const char *kKnown[] = {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "bypass", ""};
    Guarded text(1 + script.below(72));
    if (script.byte() < 64) {
        const char *known = kKnown[script.below(std::size(kKnown))];
        std::strncpy(text.data(), known, text.size() - 1);
    } else {
        for (std::size_t i = 0; i + 1 < text.size(); ++i) text.data()[i] = static_cast<char>(script.byte());
    }
    text.data()[text.size() - 1] = '\0';
    return text;
}

constexpr std::size_t kUnknownBlock = 512;

void dispatch(AEffect *effect, Script &script) {
    const std::uint8_t choice = script.byte();
    const std::int32_t opcode = choice < 240 ? static_cast<std::int32_t>(choice % 82) : script.take<std::int32_t>();
    // effClose ends the instance: the script does that on its own step.
    if (opcode == vst2::effClose) return;
    const std::int32_t index = script.index();
    intptr value = script.value();
    const float opt = script.real();
    const bool nullPointer = script.byte() < 48;

    if (const std::size_t limit = textLimit(opcode); limit != 0) {
        Guarded text(limit + 1);
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : text.data(), opt);
        if (!nullPointer && text.changed() && !text.terminated()) fail("text not ended within its length", opcode);
        return;
    }

    switch (opcode) {
    case vst2::effSetProgramName:
    case vst2::effString2Parameter:
    case vst2::effCanDo: {
        Guarded text = inputText(script);
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : text.data(), opt);
        return;
    }
    case vst2::effGetInputProperties:
    case vst2::effGetOutputProperties: {
        auto pin = std::make_unique<vst2::VstPinProperties>();
        std::memset(pin.get(), 0x5A, sizeof *pin);
        const intptr answer = effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : pin.get(), opt);
        if (answer == 1 && !nullPointer) {
            if (std::memchr(pin->label, '\0', vst2::kPinLabelLength) == nullptr) fail("pin label too long", opcode);
            if (std::memchr(pin->shortLabel, '\0', vst2::kPinShortLabelLength) == nullptr &&
                std::memchr(pin->shortLabel, '\x5A', vst2::kPinShortLabelLength) == nullptr)
                fail("pin short label too long", opcode);
        }
        return;
    }
    case vst2::effEditGetRect: {
        auto slot = std::make_unique<vst2::ERect *>(nullptr);
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : slot.get(), opt);
        // The rectangle must be readable; its values are the editor's to choose.
        if (*slot != nullptr) {
            volatile std::int16_t sum = static_cast<std::int16_t>((*slot)->top + (*slot)->left + (*slot)->bottom);
            (void)sum;
        }
        return;
    }
    case vst2::effGetChunk: {
        auto slot = std::make_unique<void *>(nullptr);
        const intptr size = effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : slot.get(), opt);
        if (size > 0 && *slot != nullptr) {
            const auto *bytes = static_cast<const volatile unsigned char *>(*slot);
            for (intptr i = 0; i < size; ++i) (void)bytes[i];
        }
        return;
    }
    case vst2::effSetChunk: {
        Guarded chunk(script.below(256));
        value = static_cast<intptr>(chunk.size());
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : chunk.data(), opt);
        return;
    }
    case vst2::effProcessEvents:
        return;  // its own step, with a list built for it
    case vst2::effEditOpen: {
        // No window of ours can be the editor's parent here (the window layer keeps its windows
        // per module): null, or a window id the plug-in does not know.
        void *parent = nullPointer ? nullptr : reinterpret_cast<void *>(static_cast<std::uintptr_t>(1 + script.byte()));
        effect->dispatcher(effect, opcode, index, value, parent, opt);
        return;
    }
    case vst2::effEditDraw:
    case vst2::effEditMouse: {
        auto rect = std::make_unique<vst2::ERect>();
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : rect.get(), opt);
        return;
    }
    case vst2::effSetSpeakerArrangement:
    case vst2::effGetSpeakerArrangement: {
        // Both arguments are pointers here.
        Guarded in(kUnknownBlock, '\0'), out(kUnknownBlock, '\0');
        effect->dispatcher(effect, opcode, index, nullPointer ? 0 : reinterpret_cast<intptr>(in.data()),
                           nullPointer ? nullptr : out.data(), opt);
        return;
    }
    default: {
        // A request the plug-in does not know the structure of: a zeroed block it may not need.
        Guarded block(kUnknownBlock, '\0');
        effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : block.data(), opt);
        return;
    }
    }
}

void sendEvents(AEffect *effect, Script &script) {
    const std::uint8_t choice = script.byte();
    std::int32_t count;
    if (choice < 16) {
        count = 0;
    } else if (choice < 24) {
        count = -static_cast<std::int32_t>(script.below(100)) - 1;  // a host's garbage: no events at all
    } else if (choice < 32) {
        count = 4096 + static_cast<std::int32_t>(script.below(60000));
    } else {
        count = static_cast<std::int32_t>(choice % 24);
    }
    const std::size_t slots = count > 0 ? static_cast<std::size_t>(count) : 0;

    // A handful of distinct events; a long list points at them again and again.
    const std::size_t distinct = std::min<std::size_t>(slots, 32);
    std::vector<std::unique_ptr<vst2::VstMidiEvent>> storage;
    for (std::size_t i = 0; i < distinct; ++i) {
        auto event = std::make_unique<vst2::VstMidiEvent>();
        const std::uint8_t kind = script.byte();
        event->type =
            kind < 160 ? vst2::kVstMidiType : (kind < 200 ? vst2::kVstSysExType : script.take<std::int32_t>());
        event->byteSize =
            script.byte() < 200 ? static_cast<std::int32_t>(sizeof(vst2::VstMidiEvent)) : script.take<std::int32_t>();
        const std::uint8_t where = script.byte();
        event->deltaFrames = where < 200 ? static_cast<std::int32_t>(script.below(4200)) : script.take<std::int32_t>();
        event->flags = script.byte();
        static constexpr unsigned char kStatus[] = {0x80, 0x90, 0xB0, 0x9F, 0x8F, 0xE0, 0xF0, 0xFF};
        const std::uint8_t status = script.byte();
        event->midiData[0] = status < 200 ? kStatus[status % std::size(kStatus)] : status;
        event->midiData[1] = script.byte();
        event->midiData[2] = script.byte();
        event->midiData[3] = script.byte();
        storage.push_back(std::move(event));
    }

    // The header and exactly `slots` pointers, as one block.
    const std::size_t bytes = offsetof(vst2::VstEvents, events) + slots * sizeof(vst2::VstEvent *);
    std::unique_ptr<std::byte[]> block(new std::byte[bytes]);
    auto *list = reinterpret_cast<vst2::VstEvents *>(block.get());
    list->numEvents = count;
    list->reserved = 0;
    auto **pointers = reinterpret_cast<vst2::VstEvent **>(block.get() + offsetof(vst2::VstEvents, events));
    for (std::size_t i = 0; i < slots; ++i) {
        const bool none = distinct == 0 || script.byte() >= 250;
        pointers[i] = none ? nullptr : reinterpret_cast<vst2::VstEvent *>(storage[i % distinct].get());
    }
    effect->dispatcher(effect, vst2::effProcessEvents, script.index(), script.value(),
                       script.byte() < 16 ? nullptr : list, script.real());
}

// Renders once. Replacing output is filled with not-a-number first, so a sample left unwritten
// shows; accumulating output starts from a finite signal, which must stay finite.
void render(AEffect *effect, Script &script, bool replacing, std::int32_t &framesLeft) {
    const std::int32_t frames = std::min(script.frames(), framesLeft);
    if (frames > 0) framesLeft -= frames;
    const std::size_t length = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    const std::uint8_t shape = script.byte();
    const bool noOutputs = shape < 8;
    const bool oneChannelMissing = shape >= 8 && shape < 16;

    const int channels = std::clamp(effect->numOutputs, 0, 16);
    const float fill = replacing && !oneChannelMissing ? std::numeric_limits<float>::quiet_NaN() : 0.25f;
    std::vector<std::unique_ptr<float[]>> buffers;
    std::unique_ptr<float *[]> outputs(new float *[static_cast<std::size_t>(channels)]);
    for (int c = 0; c < channels; ++c) {
        buffers.emplace_back(new float[length]);
        std::fill_n(buffers.back().get(), length, fill);
        outputs[static_cast<std::size_t>(c)] = buffers.back().get();
    }
    if (oneChannelMissing && channels > 0) outputs[script.below(static_cast<std::uint32_t>(channels))] = nullptr;

    const int inputChannels = std::clamp(effect->numInputs, 0, 16);
    std::vector<std::unique_ptr<float[]>> inputBuffers;
    std::unique_ptr<float *[]> inputs(new float *[static_cast<std::size_t>(inputChannels)]);
    for (int c = 0; c < inputChannels; ++c) {
        inputBuffers.emplace_back(new float[length]());
        inputs[static_cast<std::size_t>(c)] = inputBuffers.back().get();
    }

    float **out = noOutputs ? nullptr : outputs.get();
    float **in = script.byte() < 128 ? nullptr : inputs.get();
    if (replacing) {
        if (effect->processReplacing == nullptr) return;
        effect->processReplacing(effect, in, out, frames);
    } else {
        if (effect->process == nullptr) return;
        effect->process(effect, in, out, frames);
    }
    if (noOutputs) return;
    for (int c = 0; c < channels; ++c) {
        const float *samples = outputs[static_cast<std::size_t>(c)];
        if (samples == nullptr) continue;
        for (std::size_t i = 0; i < length; ++i) {
            if (!std::isfinite(samples[i])) fail(replacing ? "non-finite sample (replacing)" : "non-finite sample", 0);
        }
    }
}

AEffect *create(Script &script) {
    const std::uint8_t version = script.byte();
    host.versionAnswer = version < 200 ? 2400 : (version < 230 ? 2300 : (version < 245 ? 0 : 1));
    AEffect *effect = VSTPluginMain(&hostCallback);
    if (host.versionAnswer == 0) {
        if (effect != nullptr) fail("an instance for a host that answers no version", 0);
        return nullptr;
    }
    if (effect == nullptr) fail("no instance", 0);
    if (effect->magic != vst2::kEffectMagic) fail("bad magic", 0);
    return effect;
}

void close(AEffect *effect) {
    if (effect != nullptr) effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Script script(data, size);
    AEffect *effect = create(script);
    if (effect == nullptr) return 0;
    host.effect = effect;

    // Enough to reach any state, little enough to keep each run quick.
    constexpr int kMostSteps = 256;
    std::int32_t framesLeft = 1 << 16;
    for (int step = 0; step < kMostSteps && !script.done(); ++step) {
        switch (script.byte() % 10) {
        case 0:
        case 1:
        case 2:
            dispatch(effect, script);
            break;
        case 3: {
            const std::int32_t index = script.index();
            effect->setParameter(effect, index, script.real());
            break;
        }
        case 4: {
            const float value = effect->getParameter(effect, script.index());
            if (!std::isfinite(value)) fail("non-finite parameter value", 0);
            break;
        }
        case 5:
            sendEvents(effect, script);
            break;
        case 6:
            render(effect, script, true, framesLeft);
            break;
        case 7:
            render(effect, script, false, framesLeft);
            break;
        case 8: {
            const float rate = script.real();
            if (script.byte() % 2 == 0) {
                effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, rate);
            } else {
                effect->dispatcher(effect, vst2::effSetBlockSizeAndSampleRate, 0, script.value(), nullptr, rate);
            }
            break;
        }
        case 9:
            // A host that closes the instance and makes a new one.
            close(effect);
            effect = create(script);
            if (effect == nullptr) return 0;
            host.effect = effect;
            break;
        }
        if (effect->magic != vst2::kEffectMagic) fail("record overwritten", 0);
    }
    close(effect);
    host.effect = nullptr;
    return 0;
}
