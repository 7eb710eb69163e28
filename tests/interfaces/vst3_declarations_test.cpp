// Our VST 3 declarations against the numbers hosts were built with: every interface id, the
// bytes it takes in memory on this platform, and the vtable slot of each method a host calls.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <typeinfo>

#include "interfaces/vst3.h"

namespace {

// One interface id from two sources: `id` is what our header declares, `numbers` the four 32-bit
// values it should read back as. `name` is for the failure message.
struct KnownId {
    const char *name;
    vst3::Uid id;
    std::array<vst3::uint32, 4> numbers;
};

// The numbers are spelled out and not taken from our header, so a wrong digit there shows as a
// difference. An interface left out of this table is checked neither for its value nor for sharing
// an id.
const KnownId kKnownIds[] = {
    {"FUnknown", vst3::FUnknown::iid, {0x00000000, 0x00000000, 0xC0000000, 0x00000046}},
    {"IPluginBase", vst3::IPluginBase::iid, {0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625}},
    {"IPluginFactory", vst3::IPluginFactory::iid, {0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F}},
    {"IPluginFactory2", vst3::IPluginFactory2::iid, {0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB}},
    {"IPluginFactory3", vst3::IPluginFactory3::iid, {0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931}},
    {"IBStream", vst3::IBStream::iid, {0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B}},
    {"IComponent", vst3::IComponent::iid, {0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802}},
    {"IAudioProcessor", vst3::IAudioProcessor::iid, {0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D}},
    {"IEditController", vst3::IEditController::iid, {0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E}},
    {"IComponentHandler", vst3::IComponentHandler::iid, {0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6}},
    {"IEventList", vst3::IEventList::iid, {0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44}},
    {"IParameterChanges", vst3::IParameterChanges::iid, {0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D}},
    {"IParamValueQueue", vst3::IParamValueQueue::iid, {0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA}},
    {"IPlugView", vst3::IPlugView::iid, {0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29}},
    {"IPlugFrame", vst3::IPlugFrame::iid, {0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3}},
    {"IConnectionPoint", vst3::IConnectionPoint::iid, {0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1}},
    {"IMessage", vst3::IMessage::iid, {0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613}},
    {"IAttributeList", vst3::IAttributeList::iid, {0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4}},
    {"IHostApplication", vst3::IHostApplication::iid, {0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5}},
    {"IEventHandler", vst3::IEventHandler::iid, {0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983}},
    {"ITimerHandler", vst3::ITimerHandler::iid, {0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9}},
    {"IRunLoop", vst3::IRunLoop::iid, {0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389}},
};

TEST(Vst3Ids, EveryInterfaceReadsBackAsTheNumbersHostsPrint) {
    for (const KnownId &known : kKnownIds) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(known.id.number(i), known.numbers[i]) << known.name << " number " << i;
        int same = 0;
        // The loop meets the entry itself as well, so 1 means no other entry has this id and 2
        // would mean a pair shares it.
        for (const KnownId &other : kKnownIds) same += other.id == known.id ? 1 : 0;
        EXPECT_EQ(same, 1) << known.name << " shares its id";
    }
}

// Windows keeps an id as a COM GUID: the first number is little-endian, the second is two
// little-endian halves, and the other two stay in reading order. For IComponent E831FF31 becomes
// 31 FF 31 E8 and F2D54301 becomes D5 F2 01 43. Elsewhere the sixteen bytes follow the numbers as
// written.
TEST(Vst3Ids, BytesAreInThePlatformsOrder) {
#if defined(_WIN32)
    const unsigned char expected[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                        0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#else
    const unsigned char expected[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                        0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#endif
    EXPECT_EQ(std::memcmp(vst3::IComponent::iid.bytes, expected, 16), 0);
    EXPECT_TRUE(vst3::IComponent::iid.matches(reinterpret_cast<const char *>(expected)));
    EXPECT_FALSE(vst3::IComponent::iid.matches(nullptr));
    EXPECT_FALSE(vst3::IComponent::iid.matches(vst3::IAudioProcessor::iid.bytes));
}

TEST(Vst3ResultCodes, MatchThePlatformsConvention) {
#if defined(_WIN32)
    // On Windows these are COM's HRESULT values. They have the top bit set and are negative as
    // signed 32-bit numbers, hence the cast before comparing with unsigned literals.
    EXPECT_EQ(static_cast<vst3::uint32>(vst3::kNoInterface), 0x80004002u);
    EXPECT_EQ(static_cast<vst3::uint32>(vst3::kInvalidArgument), 0x80070057u);
    EXPECT_EQ(static_cast<vst3::uint32>(vst3::kNotImplemented), 0x80004001u);
#else
    EXPECT_EQ(vst3::kNoInterface, -1);
    EXPECT_EQ(vst3::kInvalidArgument, 2);
    EXPECT_EQ(vst3::kNotImplemented, 3);
    EXPECT_EQ(vst3::kOutOfMemory, 6);
#endif
    EXPECT_EQ(vst3::kResultOk, 0);
    EXPECT_EQ(vst3::kResultFalse, 1);
}

TEST(Vst3Layouts, EventPayloadsSitWhereHostsWriteThem) {
    vst3::Event event{};
    const auto base = reinterpret_cast<const char *>(&event);
    // Two 16-bit fields, channel and pitch, and a 32-bit float, tuning, come before velocity: 2 +
    // 2 + 4 = 8.
    EXPECT_EQ(reinterpret_cast<const char *>(&event.noteOn.velocity) - base, offsetof(vst3::Event, noteOn) + 8);
    // Measured from noteOn because the payloads share one union, so a noteOff has to start at the
    // same byte. Its pitch follows the 16-bit channel, at 2.
    EXPECT_EQ(reinterpret_cast<const char *>(&event.noteOff.pitch) - base, offsetof(vst3::Event, noteOn) + 2);
    // Three 32-bit fields and a name of 128 16-bit characters come first: 12 + 256 = 268.
    EXPECT_EQ(offsetof(vst3::BusInfo, busType), 268u);
    // A 16-byte id, a 4-byte count, 32 bytes of category, 64 of name and 4 of flags make 120. The
    // wide form has two bytes to each of the name's 64 characters, which adds 64 and gives 184.
    EXPECT_EQ(offsetof(vst3::PClassInfo2, subCategories), 120u);
    EXPECT_EQ(offsetof(vst3::PClassInfoW, subCategories), 184u);
}

// Each method's vtable slot, checked by calling through the raw table: a probe object records
// which of its methods ran. The 64-bit conventions leave argument clean-up to the caller, so a
// slot can be called with no arguments; 32-bit Windows' callee-cleans convention cannot.
#if defined(__x86_64__) || defined(_WIN64)
struct Probe {
    // -1 is no slot's number, so it stands for no probe method having run.
    int ran = -1;
    // Overrides pass their slot number here and get kResultOk back whichever one ran; the slot is
    // therefore read from `ran`, not from what a method returns.
    vst3::tresult hit(int slot) {
        ran = slot;
        return vst3::kResultOk;
    }
};

// Calls one slot as a host's compiled code would, by position and not by name, and gives back the
// number of the method that answered.
template <class Interface>
int slotThatRuns(Interface &object, Probe &probe, int slot) {
    using Raw = void (*)(void *);
    // The first word of such an object points to its vtable, an array of code pointers under both
    // the Itanium and the Microsoft 64-bit ABI.
    auto table = *reinterpret_cast<Raw *const *>(&object);
    // Cleared before the call, or a slot that recorded nothing would pass on the number of the
    // slot before it.
    probe.ran = -1;
    // Only the object is handed over. The probe methods leave their parameters unnamed and so read
    // none of them.
    table[slot](&object);
    return probe.ran;
}

// The three methods each interface probed here begins with, slots 0 to 2. The probes derive from
// different interfaces and have to override them one by one, so they are a macro rather than a
// shared base.
#define PROBE_UNKNOWN                                                              \
    vst3::tresult VST3_METHOD queryInterface(const vst3::TUID, void **) override { \
        return hit(0);                                                             \
    }                                                                              \
    vst3::uint32 VST3_METHOD addRef() override {                                   \
        return static_cast<vst3::uint32>(hit(1));                                  \
    }                                                                              \
    vst3::uint32 VST3_METHOD release() override {                                  \
        return static_cast<vst3::uint32>(hit(2));                                  \
    }

// The numbers state the order the slots must have; reordering the overrides here would change
// nothing, as the interface's declaration fixes the table. Slots 3 and 4 come from IPluginBase,
// and IComponent's own methods start at 5.
struct ComponentProbe final : vst3::IComponent, Probe {
    PROBE_UNKNOWN
    vst3::tresult VST3_METHOD initialize(vst3::FUnknown *) override { return hit(3); }
    vst3::tresult VST3_METHOD terminate() override { return hit(4); }
    vst3::tresult VST3_METHOD getControllerClassId(vst3::TUID) override { return hit(5); }
    vst3::tresult VST3_METHOD setIoMode(vst3::IoMode) override { return hit(6); }
    vst3::int32 VST3_METHOD getBusCount(vst3::MediaType, vst3::BusDirection) override { return hit(7); }
    vst3::tresult VST3_METHOD getBusInfo(vst3::MediaType, vst3::BusDirection, vst3::int32, vst3::BusInfo &) override {
        return hit(8);
    }
    vst3::tresult VST3_METHOD getRoutingInfo(vst3::RoutingInfo &, vst3::RoutingInfo &) override { return hit(9); }
    vst3::tresult VST3_METHOD activateBus(vst3::MediaType, vst3::BusDirection, vst3::int32, vst3::TBool) override {
        return hit(10);
    }
    vst3::tresult VST3_METHOD setActive(vst3::TBool) override { return hit(11); }
    vst3::tresult VST3_METHOD setState(vst3::IBStream *) override { return hit(12); }
    vst3::tresult VST3_METHOD getState(vst3::IBStream *) override { return hit(13); }
};

// IAudioProcessor does not extend IPluginBase, so its own methods begin at 3, right after the
// three of FUnknown.
struct ProcessorProbe final : vst3::IAudioProcessor, Probe {
    PROBE_UNKNOWN
    vst3::tresult VST3_METHOD setBusArrangements(vst3::SpeakerArrangement *, vst3::int32, vst3::SpeakerArrangement *,
                                                 vst3::int32) override {
        return hit(3);
    }
    vst3::tresult VST3_METHOD getBusArrangement(vst3::BusDirection, vst3::int32, vst3::SpeakerArrangement &) override {
        return hit(4);
    }
    vst3::tresult VST3_METHOD canProcessSampleSize(vst3::int32) override { return hit(5); }
    vst3::uint32 VST3_METHOD getLatencySamples() override { return static_cast<vst3::uint32>(hit(6)); }
    vst3::tresult VST3_METHOD setupProcessing(vst3::ProcessSetup &) override { return hit(7); }
    vst3::tresult VST3_METHOD setProcessing(vst3::TBool) override { return hit(8); }
    vst3::tresult VST3_METHOD process(vst3::ProcessData &) override { return hit(9); }
    vst3::uint32 VST3_METHOD getTailSamples() override { return static_cast<vst3::uint32>(hit(10)); }
};

// Like the component it extends IPluginBase, but setState and getState sit at 6 and 7 here,
// against 12 and 13 there.
struct ControllerProbe final : vst3::IEditController, Probe {
    PROBE_UNKNOWN
    vst3::tresult VST3_METHOD initialize(vst3::FUnknown *) override { return hit(3); }
    vst3::tresult VST3_METHOD terminate() override { return hit(4); }
    vst3::tresult VST3_METHOD setComponentState(vst3::IBStream *) override { return hit(5); }
    vst3::tresult VST3_METHOD setState(vst3::IBStream *) override { return hit(6); }
    vst3::tresult VST3_METHOD getState(vst3::IBStream *) override { return hit(7); }
    vst3::int32 VST3_METHOD getParameterCount() override { return hit(8); }
    vst3::tresult VST3_METHOD getParameterInfo(vst3::int32, vst3::ParameterInfo &) override { return hit(9); }
    vst3::tresult VST3_METHOD getParamStringByValue(vst3::ParamID, vst3::ParamValue, vst3::String128) override {
        return hit(10);
    }
    vst3::tresult VST3_METHOD getParamValueByString(vst3::ParamID, vst3::char16 *, vst3::ParamValue &) override {
        return hit(11);
    }
    vst3::ParamValue VST3_METHOD normalizedParamToPlain(vst3::ParamID, vst3::ParamValue) override { return hit(12); }
    vst3::ParamValue VST3_METHOD plainParamToNormalized(vst3::ParamID, vst3::ParamValue) override { return hit(13); }
    vst3::ParamValue VST3_METHOD getParamNormalized(vst3::ParamID) override { return hit(14); }
    vst3::tresult VST3_METHOD setParamNormalized(vst3::ParamID, vst3::ParamValue) override { return hit(15); }
    vst3::tresult VST3_METHOD setComponentHandler(vst3::IComponentHandler *) override { return hit(16); }
    // The comma records the slot and then yields null, since a result code does not convert to a
    // view pointer.
    vst3::IPlugView *VST3_METHOD createView(vst3::FIDString) override { return hit(17), nullptr; }
};

struct ViewProbe final : vst3::IPlugView, Probe {
    PROBE_UNKNOWN
    vst3::tresult VST3_METHOD isPlatformTypeSupported(vst3::FIDString) override { return hit(3); }
    vst3::tresult VST3_METHOD attached(void *, vst3::FIDString) override { return hit(4); }
    vst3::tresult VST3_METHOD removed() override { return hit(5); }
    vst3::tresult VST3_METHOD onWheel(float) override { return hit(6); }
    vst3::tresult VST3_METHOD onKeyDown(vst3::char16, vst3::int16, vst3::int16) override { return hit(7); }
    vst3::tresult VST3_METHOD onKeyUp(vst3::char16, vst3::int16, vst3::int16) override { return hit(8); }
    vst3::tresult VST3_METHOD getSize(vst3::ViewRect *) override { return hit(9); }
    vst3::tresult VST3_METHOD onSize(vst3::ViewRect *) override { return hit(10); }
    vst3::tresult VST3_METHOD onFocus(vst3::TBool) override { return hit(11); }
    vst3::tresult VST3_METHOD setFrame(vst3::IPlugFrame *) override { return hit(12); }
    vst3::tresult VST3_METHOD canResize() override { return hit(13); }
    vst3::tresult VST3_METHOD checkSizeConstraint(vst3::ViewRect *) override { return hit(14); }
};

struct ScaleProbe final : vst3::IPlugViewContentScaleSupport, Probe {
    PROBE_UNKNOWN
    vst3::tresult VST3_METHOD setContentScaleFactor(float) override { return hit(3); }
};

// IPluginFactory3 extends the two older factories, so this one probe covers all three: 3 to 6 are
// the first factory's, 7 the second's, 8 and 9 its own.
struct FactoryProbe final : vst3::IPluginFactory3, Probe {
    PROBE_UNKNOWN
    vst3::tresult VST3_METHOD getFactoryInfo(vst3::PFactoryInfo *) override { return hit(3); }
    vst3::int32 VST3_METHOD countClasses() override { return hit(4); }
    vst3::tresult VST3_METHOD getClassInfo(vst3::int32, vst3::PClassInfo *) override { return hit(5); }
    vst3::tresult VST3_METHOD createInstance(vst3::FIDString, vst3::FIDString, void **) override { return hit(6); }
    vst3::tresult VST3_METHOD getClassInfo2(vst3::int32, vst3::PClassInfo2 *) override { return hit(7); }
    vst3::tresult VST3_METHOD getClassInfoUnicode(vst3::int32, vst3::PClassInfoW *) override { return hit(8); }
    vst3::tresult VST3_METHOD setHostContext(vst3::FUnknown *) override { return hit(9); }
};

// Here the host supplies the object and the plug-in makes the calls, so a wrong slot would land in
// the host's code.
struct RunLoopProbe final : vst3::IRunLoop, Probe {
    PROBE_UNKNOWN
    vst3::tresult VST3_METHOD registerEventHandler(vst3::IEventHandler *, vst3::FileDescriptor) override {
        return hit(3);
    }
    vst3::tresult VST3_METHOD unregisterEventHandler(vst3::IEventHandler *) override { return hit(4); }
    vst3::tresult VST3_METHOD registerTimer(vst3::ITimerHandler *, vst3::TimerInterval) override { return hit(5); }
    vst3::tresult VST3_METHOD unregisterTimer(vst3::ITimerHandler *) override { return hit(6); }
};

struct QueueProbe final : vst3::IParamValueQueue, Probe {
    PROBE_UNKNOWN
    vst3::ParamID VST3_METHOD getParameterId() override { return static_cast<vst3::ParamID>(hit(3)); }
    vst3::int32 VST3_METHOD getPointCount() override { return hit(4); }
    vst3::tresult VST3_METHOD getPoint(vst3::int32, vst3::int32 &, vst3::ParamValue &) override { return hit(5); }
    vst3::tresult VST3_METHOD addPoint(vst3::int32, vst3::ParamValue, vst3::int32 &) override { return hit(6); }
};

// `slots` is the highest slot number plus one, counting the three of FUnknown. More would read
// past the end of the table; fewer would leave the last methods unchecked. The type's name is in
// the message because a slot number alone does not tell which interface is wrong.
template <class ProbeType>
void expectSlotsInOrder(int slots) {
    ProbeType probe;
    // The probe serves as both arguments: the interface is its first base and the one with virtual
    // methods, so the object's address is also that of the vtable pointer.
    for (int slot = 0; slot < slots; ++slot)
        EXPECT_EQ(slotThatRuns(probe, probe, slot), slot) << typeid(ProbeType).name();
}

// Adding a method to a probe means raising its count here: ControllerProbe ends at createView,
// slot 17, hence 18.
TEST(Vst3Vtables, MethodsSitInTheSlotsHostsCall) {
    expectSlotsInOrder<ComponentProbe>(14);
    expectSlotsInOrder<ProcessorProbe>(11);
    expectSlotsInOrder<ControllerProbe>(18);
    expectSlotsInOrder<ViewProbe>(15);
    expectSlotsInOrder<ScaleProbe>(4);
    expectSlotsInOrder<FactoryProbe>(10);
    expectSlotsInOrder<RunLoopProbe>(7);
    expectSlotsInOrder<QueueProbe>(7);
}
#endif

}  // namespace
