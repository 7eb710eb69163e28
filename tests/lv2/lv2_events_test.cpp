// The DSP binary fed what a careless or hostile host may forward: atoms whose sizes do not fit
// what holds them, and state values at addresses no float is aligned to. Every buffer is its own
// heap block of the exact size, so the sanitized build reports any read past it.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/parameter_table.h"
#include "formats/lv2/lv2_ids.h"
#include "tests/lv2/lv2_test_support.h"

namespace quorvane::testing {
namespace {

constexpr std::uint32_t kFrames = 64;

// One instance of the DSP binary with its outputs and AmpDcy connected, driven block by block.
class DrivenDsp {
public:
    explicit DrivenDsp(float ampDcy) : ampDcy_(ampDcy) {
        handle_ = descriptor().instantiate(&descriptor(), 44100.0, bundleDirectory().c_str(), map_.features());
        if (handle_ == nullptr) return;
        descriptor().connect_port(handle_, lv2::kLeftOutputPort, left_.data());
        descriptor().connect_port(handle_, lv2::kRightOutputPort, right_.data());
        descriptor().connect_port(handle_, kAmpDcy, &ampDcy_);
        for (std::uint32_t i = 0; i < outputs_.size(); ++i)
            descriptor().connect_port(handle_, lv2::kPitchPositionPort + i, &outputs_[i]);
        descriptor().activate(handle_);
    }
    ~DrivenDsp() {
        if (handle_ == nullptr) return;
        descriptor().deactivate(handle_);
        descriptor().cleanup(handle_);
    }
    DrivenDsp(const DrivenDsp &) = delete;
    DrivenDsp &operator=(const DrivenDsp &) = delete;

    static const LV2_Descriptor &descriptor() { return DspBinary::descriptor(); }
    LV2_Handle handle() const { return handle_; }
    TestUridMap &map() { return map_; }
    LV2_URID_Map *uridMap() const { return static_cast<LV2_URID_Map *>(map_.features()[0]->data); }
    LV2_URID urid(std::string_view uri) { return map_.map(std::string(uri).c_str()); }

    // One block with `sequence` (a whole LV2_Atom_Sequence, its size as the host states it) on
    // the events port.
    void run(const std::vector<std::uint8_t> &sequence) {
        events_ = sequence;
        descriptor().connect_port(handle_, lv2::kEventsPort, events_.data());
        descriptor().run(handle_, kFrames);
    }
    float output(lv2::Port port) const { return outputs_[port - lv2::kPitchPositionPort]; }
    bool samplesFinite() const {
        for (std::uint32_t i = 0; i < kFrames; ++i)
            if (!std::isfinite(left_[i]) || !std::isfinite(right_[i])) return false;
        return true;
    }

private:
    TestUridMap map_;
    LV2_Handle handle_ = nullptr;
    float ampDcy_;
    std::array<float, kFrames> left_{};
    std::array<float, kFrames> right_{};
    std::array<float, 4> outputs_{};
    std::vector<std::uint8_t> events_;
};

// The editor's pad message as it forges it: held, loudness and pitch, each property padded to 8
// bytes, so the object's body runs to 80 bytes.
std::vector<std::uint8_t> padObject(DrivenDsp &dsp, float loudness, float pitch) {
    std::vector<std::uint8_t> buffer(256);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, dsp.uridMap());
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, dsp.urid(lv2::kPadMessageUri));
    lv2_atom_forge_key(&forge, dsp.urid(lv2::kPadHeldUri));
    lv2_atom_forge_bool(&forge, true);
    lv2_atom_forge_key(&forge, dsp.urid(lv2::kPadLoudnessUri));
    lv2_atom_forge_float(&forge, loudness);
    lv2_atom_forge_key(&forge, dsp.urid(lv2::kPadPitchUri));
    lv2_atom_forge_float(&forge, pitch);
    lv2_atom_forge_pop(&forge, &frame);
    buffer.resize(sizeof(LV2_Atom) + reinterpret_cast<const LV2_Atom *>(buffer.data())->size);
    return buffer;
}

// A sequence of one event at frame 0 holding `atom` (header and body), or of none, its stated
// sizes honest: nothing after the atom's last byte belongs to the buffer.
std::vector<std::uint8_t> sequenceOf(DrivenDsp &dsp, const std::vector<std::uint8_t> &atom = {}) {
    const std::size_t event = atom.empty() ? 0 : sizeof(LV2_Atom_Event::time) + atom.size();
    std::vector<std::uint8_t> bytes(sizeof(LV2_Atom_Sequence) + event);
    auto *sequence = reinterpret_cast<LV2_Atom_Sequence *>(bytes.data());
    sequence->atom.type = dsp.urid(LV2_ATOM__Sequence);
    sequence->atom.size = static_cast<std::uint32_t>(bytes.size() - sizeof(LV2_Atom));
    if (!atom.empty())
        std::memcpy(bytes.data() + sizeof(LV2_Atom_Sequence) + sizeof(LV2_Atom_Event::time), atom.data(), atom.size());
    return bytes;
}

// The object cut to `size` bytes of body, as a sender that trusts its own arithmetic may cut it.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> object, std::uint32_t size) {
    object.resize(sizeof(LV2_Atom) + size);
    reinterpret_cast<LV2_Atom *>(object.data())->size = size;
    return object;
}

// The size field of the property value at `offset` (counted from the object's body).
void setValueSize(std::vector<std::uint8_t> &object, std::size_t offset, std::uint32_t size) {
    std::memcpy(object.data() + sizeof(LV2_Atom) + offset + offsetof(LV2_Atom_Property_Body, value), &size,
                sizeof size);
}

// What a pad message did: a held pad keeps the loudness target from decaying (AmpDcy 1 takes it
// down within one block otherwise), and each target shows whether its property acted.
struct PadEffect {
    bool held;
    bool loudness;
    bool pitch;
};

PadEffect padEffect(const DrivenDsp &dsp) {
    const float loudness = dsp.output(lv2::kLoudnessTargetPort);
    return {loudness == 0.75f || loudness == 0.5f, loudness == 0.75f, dsp.output(lv2::kPitchTargetPort) == 0.25f};
}

TEST(Lv2Events, AnObjectCutAnywhereActsOnlyOnThePropertiesThatFitWhole) {
    // Property k (held, loudness, pitch) starts at 8 + 24k: 16 bytes of key and value header,
    // then 4 of value. It acts when all 20 fit; its padding may be cut.
    for (std::uint32_t size = 0; size <= 80; ++size) {
        SCOPED_TRACE("object body of " + std::to_string(size) + " bytes");
        DrivenDsp dsp(1.0f);
        ASSERT_NE(dsp.handle(), nullptr);
        dsp.run(sequenceOf(dsp, cut(padObject(dsp, 0.75f, 0.25f), size)));
        const PadEffect effect = padEffect(dsp);
        EXPECT_EQ(effect.held, size >= 28);
        EXPECT_EQ(effect.loudness, size >= 52);
        EXPECT_EQ(effect.pitch, size >= 76);
        EXPECT_TRUE(dsp.samplesFinite());
    }
}

TEST(Lv2Events, SizesThatDoNotFitWhatHoldsThemAreDropped) {
    struct Case {
        const char *what;
        std::size_t valueAt;  // the property whose value size is damaged, from the object's body
        std::uint32_t valueSize;
        PadEffect expected;
    };
    // A size that would wrap a 32-bit step, or one a byte too large: the walk stops there, since
    // where the next property begins is not known.
    const Case cases[] = {
        {"a first value of 0xFFFFFFF0 bytes", 8, 0xFFFFFFF0u, {false, false, false}},
        {"a first value of 0xFFFFFFFF bytes", 8, 0xFFFFFFFFu, {false, false, false}},
        {"a second value of 0xFFFFFFF8 bytes", 32, 0xFFFFFFF8u, {true, false, false}},
        {"a last value a byte past the object", 56, 21, {true, true, false}},
        {"a last value of the room left", 56, 8, {true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DrivenDsp dsp(1.0f);
        ASSERT_NE(dsp.handle(), nullptr);
        std::vector<std::uint8_t> object = padObject(dsp, 0.75f, 0.25f);
        setValueSize(object, c.valueAt, c.valueSize);
        dsp.run(sequenceOf(dsp, object));
        const PadEffect effect = padEffect(dsp);
        EXPECT_EQ(effect.held, c.expected.held);
        EXPECT_EQ(effect.loudness, c.expected.loudness);
        EXPECT_EQ(effect.pitch, c.expected.pitch);
    }
}

TEST(Lv2Events, AnEventLargerThanItsSequenceIsDroppedAndTheEarlierOnesPlay) {
    DrivenDsp dsp(0.0f);
    ASSERT_NE(dsp.handle(), nullptr);
    const std::vector<std::uint8_t> pad = padObject(dsp, 0.75f, 0.25f);
    std::vector<std::uint8_t> bytes = sequenceOf(dsp, pad);
    // A second event whose header fits but whose stated body runs far past the sequence, then a
    // sequence cut inside a third event's header.
    const std::size_t second = bytes.size() + (8 - bytes.size() % 8) % 8;
    bytes.resize(second + sizeof(LV2_Atom_Event) + 4);
    auto *event = reinterpret_cast<LV2_Atom_Event *>(bytes.data() + second);
    event->body.type = dsp.urid(LV2_MIDI__MidiEvent);
    event->body.size = 0xFFFFFFF0u;
    for (std::size_t extra : {std::size_t{0}, std::size_t{12}}) {
        SCOPED_TRACE(std::to_string(extra) + " bytes of a third event");
        std::vector<std::uint8_t> sequence = bytes;
        sequence.resize(bytes.size() + extra);
        reinterpret_cast<LV2_Atom *>(sequence.data())->size = static_cast<std::uint32_t>(sequence.size() - 8);
        dsp.run(sequence);
        EXPECT_EQ(dsp.output(lv2::kLoudnessTargetPort), 0.75f);
        EXPECT_EQ(dsp.output(lv2::kPitchTargetPort), 0.25f);
        EXPECT_TRUE(dsp.samplesFinite());
    }
}

// A host's store may keep values packed, so the one it hands back can lie at any address.
TEST(Lv2State, ATargetHandedAtAnOddAddressIsRestored) {
    DrivenDsp dsp(0.0f);
    ASSERT_NE(dsp.handle(), nullptr);
    const auto *state =
        static_cast<const LV2_State_Interface *>(DrivenDsp::descriptor().extension_data(LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    struct Store {
        LV2_URID floatType, pitchKey, loudnessKey;
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(2 * sizeof(float) + 1);
    } store{dsp.urid(LV2_ATOM__Float), dsp.urid(lv2::kStatePitchTargetUri), dsp.urid(lv2::kStateLoudnessTargetUri)};
    const float pitch = 0.875f, loudness = 0.125f;
    std::memcpy(store.bytes.data() + 1, &pitch, sizeof pitch);
    std::memcpy(store.bytes.data() + 1 + sizeof pitch, &loudness, sizeof loudness);
    auto retrieve = [](LV2_State_Handle handle, std::uint32_t key, std::size_t *size, std::uint32_t *type,
                       std::uint32_t *flags) -> const void * {
        const Store &store = *static_cast<const Store *>(handle);
        *size = sizeof(float);
        *type = store.floatType;
        *flags = LV2_STATE_IS_POD;
        if (key == store.pitchKey) return store.bytes.data() + 1;
        if (key == store.loudnessKey) return store.bytes.data() + 1 + sizeof(float);
        return nullptr;
    };
    ASSERT_EQ(state->restore(dsp.handle(), retrieve, &store, 0, nullptr), LV2_STATE_SUCCESS);
    dsp.run(sequenceOf(dsp));
    EXPECT_EQ(dsp.output(lv2::kPitchTargetPort), pitch);
    EXPECT_EQ(dsp.output(lv2::kLoudnessTargetPort), loudness);
}

}  // namespace
}  // namespace quorvane::testing
