// Our own declarations of the VST 3 binary interface: the ids, records and COM-style interfaces
// that a host and a plug-in exchange. The plug-in and our hosts both include this file, so the two
// sides can never disagree about a layout, and the static asserts below pin every layout to the
// one hosts were built with.
#pragma once

#include <cstddef>
#include <cstdint>

// Every interface method, and the factory entry point, use the callee-cleans convention on
// 32-bit Windows; on 64-bit Windows and on Linux the attribute changes nothing.
#if defined(_WIN32) && !defined(_WIN64)
#define VST3_METHOD __stdcall
#else
#define VST3_METHOD
#endif

namespace vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

// A result: COM HRESULTs on Windows, small numbers elsewhere. kResultFalse is 1 on both.
using tresult = int32;
// UTF-16 on every platform; wchar_t is four bytes on Linux and cannot stand for it.
using char16 = char16_t;
using String128 = char16[128];
using TBool = uint8;
using FIDString = const char *;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using TQuarterNotes = double;

#if defined(_WIN32)
// The cast is needed because these codes exceed the largest int32; as a tresult they come out
// negative. Code shared between platforms must compare with the names, since kInvalidArgument is
// 0x80070057 here and 2 elsewhere.
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kResultOk = 0;
// Success and "true" are both zero, so a tresult must not be tested as a bool: `if (result)` is
// taken for kResultFalse and for the errors.
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
// Here kNoInterface alone is negative, so a `result < 0` test that catches the errors on Windows
// would miss the rest of them on this side.
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// ---------------------------------------------------------------------------------------------
// Ids. A host prints an id as four 32-bit numbers, the same on every platform; the 16 bytes in
// memory differ. Windows keeps COM's order (first number little-endian, the second's two halves
// each little-endian, the last eight bytes as written); elsewhere all four numbers are stored
// big-endian.

using TUID = char[16];

// Wraps the 16 bytes in a struct because a raw TUID array can be neither returned from a function
// nor compared with ==. The wrapper adds no bytes, so `bytes` can be passed wherever a TUID is
// expected.
struct Uid {
    char bytes[16];

    // Builds the memory form from the printed form at compile time. For the numbers 0x22888DDB and
    // 0x156E45AE, the first eight bytes are DB 8D 88 22 6E 15 AE 45 on Windows and 22 88 8D DB 15
    // 6E 45 AE elsewhere.
    static constexpr Uid fromNumbers(uint32 first, uint32 second, uint32 third, uint32 fourth) {
        // The braces zero the bytes; a constant expression may not leave them uninitialized before
        // they are filled.
        Uid id{};
        // Writes one byte of `value`: `shift` is the position of that byte's lowest bit, so 24
        // selects the most significant byte and 0 the least.
        auto put = [&id](int at, uint32 value, int shift) {
            id.bytes[at] = static_cast<char>((value >> shift) & 0xFF);
        };
#if defined(_WIN32)
        put(0, first, 0), put(1, first, 8), put(2, first, 16), put(3, first, 24);
        // The high half goes first, yet each half is stored low byte first, so the shifts run 16,
        // 24, 0, 8 and not 0 to 24.
        put(4, second, 16), put(5, second, 24), put(6, second, 0), put(7, second, 8);
#else
        put(0, first, 24), put(1, first, 16), put(2, first, 8), put(3, first, 0);
        put(4, second, 24), put(5, second, 16), put(6, second, 8), put(7, second, 0);
#endif
        // The last eight bytes are the same on both platforms, so they stay outside the
        // conditional.
        put(8, third, 24), put(9, third, 16), put(10, third, 8), put(11, third, 0);
        put(12, fourth, 24), put(13, fourth, 16), put(14, fourth, 8), put(15, fourth, 0);
        return id;
    }

    // The four numbers a host prints, read back from the bytes.
    constexpr uint32 number(int index) const {
        // Widening through uint8 keeps a byte of 0x80 or more from being sign-extended, which
        // would fill the upper bits of the combined number with ones.
        auto at = [this](int i) { return static_cast<uint32>(static_cast<uint8>(bytes[i])); };
#if defined(_WIN32)
        // Undoes the Windows order of fromNumbers. Only the first two numbers need it, so indexes
        // 2 and 3 fall through to the general case below.
        if (index == 0) return at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
        if (index == 1) return at(4) << 16 | at(5) << 24 | at(6) | at(7) << 8;
#endif
        // Reads four bytes big-endian, starting at 4 * index. The index must be 0 to 3; 4 would
        // read past the sixteenth byte.
        return at(4 * index) << 24 | at(4 * index + 1) << 16 | at(4 * index + 2) << 8 | at(4 * index + 3);
    }

    // Compares with 16 bytes a host hands over; a null pointer matches nothing.
    bool matches(const char *other) const {
        if (other == nullptr) return false;
        // An id is 16 raw bytes with no terminator, and zero bytes are ordinary content:
        // FUnknown's id begins with eight of them. A string comparison would stop at the first, so
        // all 16 are compared, and the pointer must have that many behind it.
        for (int i = 0; i < 16; ++i)
            if (bytes[i] != other[i]) return false;
        return true;
    }

    // A loop rather than memcmp, so that two ids can also be compared in a constant expression.
    constexpr bool operator==(const Uid &other) const {
        for (int i = 0; i < 16; ++i)
            if (bytes[i] != other.bytes[i]) return false;
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Records (natural alignment, except where the note below says otherwise).

struct PFactoryInfo {
    // The enum's type is int32, the same as the `flags` field that holds these bits.
    enum : int32 { kNoFlags = 0, kClassesDiscardable = 1 << 0, kComponentNonDiscardable = 1 << 3, kUnicode = 1 << 4 };
    char vendor[64];
    char url[256];
    char email[128];
    int32 flags;
};

// The largest int32, used in `cardinality` to say that the number of instances has no limit.
constexpr int32 kManyInstances = 0x7FFFFFFF;

// Describes one class of a factory. `cid` is raw id bytes, whereas the other arrays are
// zero-terminated text, so a name may have at most 63 characters.
struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
};

// Starts with the same four fields as PClassInfo, in the same places, and appends the rest from
// byte 116 on.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char category[32];
    char name[64];
    uint32 classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// The wide form of PClassInfo2. Only the name, vendor and the two version texts become UTF-16; the
// category and subcategories stay 8-bit, so the two records cannot be copied into each other as a
// block.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char category[32];
    char16 name[64];
    uint32 classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

enum MediaTypes : MediaType { kAudio = 0, kEvent = 1 };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };
// Selects which member of the union in AudioBusBuffers is in use.
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

// An arrangement has one bit for each speaker, so its channel count is the number of bits set;
// kStereo is 3 and has two. The literal 1 is an int, so a speaker beyond bit 30 would need a
// 64-bit one.
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// Describes one bus, addressed by media type, direction and index. For an audio bus, channelCount
// should agree with the number of speakers in its arrangement.
struct BusInfo {
    enum : uint32 { kDefaultActive = 1 << 0 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// What the host fixes before processing starts. The three int32 fields end at byte 12 and the
// double is aligned to 16, so there are four bytes of padding in between.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    // The upper bound for ProcessData::numSamples, and so the size to allocate working buffers for
    // before processing starts.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// The buffers of one bus: the union points to an array of numChannels pointers, one for each
// channel.
struct AudioBusBuffers {
    int32 numChannels;
    // Bit n set means that channel n is silent for this block. The 64-bit type also puts four
    // bytes of padding after numChannels.
    uint64 silenceFlags;
    // Both members share one pointer and nothing in this record tells which is valid.
    // ProcessData::symbolicSampleSize decides: kSample32 means channelBuffers32, kSample64 means
    // channelBuffers64.
    union {
        Sample32 **channelBuffers32;
        Sample64 **channelBuffers64;
    };
};

// Declared early because ProcessData holds pointers to these interfaces, which are defined further
// down.
class IParameterChanges;
class IEventList;
struct ProcessContext;  // read by nobody here; passed through as a pointer

// Everything passed to one call of IAudioProcessor::process. The parameter-change and event
// pointers are optional, so test each for null before use.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // May be zero, when the host calls only to deliver parameter changes; the audio buffers must
    // then not be touched.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    // Arrays with one entry for each bus, numInputs and numOutputs long; the channel counts are
    // inside the entries.
    AudioBusBuffers *inputs;
    AudioBusBuffers *outputs;
    IParameterChanges *inputParameterChanges;
    IParameterChanges *outputParameterChanges;
    IEventList *inputEvents;
    IEventList *outputEvents;
    ProcessContext *processContext;
};

struct ParameterInfo {
    enum : int32 {
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        // The bit positions jump from 4 to 15 here, so this flag is 32768 and kIsBypass is 65536.
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // The number of steps, one less than the number of values: 0 means continuous, 1 a switch, and
    // 3 gives four values at 0, 1/3, 2/3 and 1 normalized.
    int32 stepCount;
    // In the range 0 to 1, whatever the parameter's plain range is.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

constexpr UnitID kRootUnitId = 0;
// Marks the parent of the root unit. It is -1 because 0 is already the root's own id.
constexpr UnitID kNoParentUnitId = -1;
using ProgramListID = int32;
// Tells that a unit carries no program list. It is negative so that 0 remains usable as a list id.
constexpr ProgramListID kNoProgramListId = -1;

// A group of parameters, and the program list it may carry.
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

// `id` is what the program methods of IUnitInfo take, and valid program indexes run from 0 to
// programCount - 1.
struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

// The event payloads. The note-expression payloads are packed to four bytes, which keeps the event union four-byte
// aligned on 32-bit Windows (an Event is 40 bytes there, not the 48 that an eight-byte-aligned double would give).
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    // Identifies this particular note, so that a later note-off or note expression can find it; -1
    // means that the host supplies none, and the note is then matched by channel and pitch.
    int32 noteId;
};

// The order differs from NoteOnEvent: velocity comes before noteId, and tuning is last. Converting
// one into the other must go field by field.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    uint32 size;
    uint32 type;
    // The bytes lie outside the event, so copying an Event copies just the pointer. Whoever keeps
    // the event beyond the call has to copy the data too.
    const uint8 *bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const char16 *text;
};

// The three 16-bit fields take 6 bytes, so padding precedes the pointer; ChordEvent has a fourth
// field and needs none with 4-byte pointers.
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const char16 *text;
};

#pragma pack(push, 4)
// The double sits at byte 8 with or without the packing. What the packing changes is the alignment
// of the whole record, from eight to four.
struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionIntValueEvent {
    uint32 typeId;
    int32 noteId;
    uint64 value;
};

struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    // With 8-byte pointers the packing puts this at byte 12, where natural alignment would give
    // 16. Read it through the record, since a separate pointer to this field would be misaligned.
    const char16 *text;
};
#pragma pack(pop)

struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

// A tagged union: `type` tells which payload is valid, and reading another one gives meaningless
// values. The fields before the union mean the same for all the types.
struct Event {
    enum Type : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kNoteExpressionIntValueEvent = 8,
        // The largest uint16, so the type must be kept unsigned; stored in an int16 it would
        // become -1 and no longer match.
        kLegacyMIDICCOutEvent = 65535,
    };
    enum : uint16 { kIsLive = 1 << 0 };
    int32 busIndex;
    // Counted in samples from the start of the current block.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // The header ends at byte 20. With 8-byte pointers the union moves to 24 and its 20-byte
    // payloads round up to 24, giving 48 in total; with 4-byte pointers it stays at 20 and the
    // total is 40.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        NoteExpressionIntValueEvent noteExpressionIntValue;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

// The edges are left, top, right, bottom, unlike the VST 2 ERect, and 32 bits wide. Width is right
// - left.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// ---------------------------------------------------------------------------------------------
// Interfaces. Each begins with FUnknown's three methods; a derived interface's methods follow
// its base's in declaration order. No interface has a virtual destructor: an object is released
// through `release`, never deleted through an interface pointer.

class FUnknown {
public:
    // The same id as COM's IUnknown. Each interface below declares an `iid` of its own that hides
    // the inherited one; a new interface without it would compile and silently answer to its
    // base's id.
    static constexpr Uid iid = Uid::fromNumbers(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    // The parameter hides the static member of the same name, so an implementation has to write
    // FUnknown::iid to reach the constant. A pointer handed out on success carries a reference
    // that the caller must release.
    virtual tresult VST3_METHOD queryInterface(const TUID iid, void **object) = 0;
    virtual uint32 VST3_METHOD addRef() = 0;
    // Gives up one reference. The caller must not use the pointer afterwards, because the object
    // may have destroyed itself when its count reached zero.
    virtual uint32 VST3_METHOD release() = 0;
};

class IPluginBase : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    // Comes first after creation and is paired with terminate. `context` is the host's side, which
    // the plug-in can query for interfaces such as IHostApplication.
    virtual tresult VST3_METHOD initialize(FUnknown *context) = 0;
    virtual tresult VST3_METHOD terminate() = 0;
};

// The module's directory of classes: the host walks the indexes from 0 to countClasses() - 1,
// picks a class from its PClassInfo and passes that record's cid to createInstance.
class IPluginFactory : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult VST3_METHOD getFactoryInfo(PFactoryInfo *info) = 0;
    virtual int32 VST3_METHOD countClasses() = 0;
    virtual tresult VST3_METHOD getClassInfo(int32 index, PClassInfo *info) = 0;
    // Both ids are typed as strings but are 16 raw bytes. Compare them with Uid::matches, not with
    // a string function.
    virtual tresult VST3_METHOD createInstance(FIDString cid, FIDString iid, void **object) = 0;
};

// Extends the factory by appending, so the older methods keep their vtable slots: getClassInfo2 is
// slot 7, after FUnknown's three and IPluginFactory's four. One object can therefore answer for
// both ids.
class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult VST3_METHOD getClassInfo2(int32 index, PClassInfo2 *info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult VST3_METHOD getClassInfoUnicode(int32 index, PClassInfoW *info) = 0;
    virtual tresult VST3_METHOD setHostContext(FUnknown *context) = 0;
};

class IBStream : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    // The same numbers as SEEK_SET, SEEK_CUR and SEEK_END.
    enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    // A stream may deliver fewer bytes than asked for, so a reader should look at numBytesRead and
    // not just at the result.
    virtual tresult VST3_METHOD read(void *buffer, int32 numBytes, int32 *numBytesRead) = 0;
    // The buffer is an input although it is not const, so a caller with const data has to cast.
    virtual tresult VST3_METHOD write(void *buffer, int32 numBytes, int32 *numBytesWritten) = 0;
    virtual tresult VST3_METHOD seek(int64 position, int32 mode, int64 *result) = 0;
    virtual tresult VST3_METHOD tell(int64 *position) = 0;
};

// The processing half of a plug-in: its buses, activation and saved state. The audio calls are in
// IAudioProcessor, which the host gets from the same object through queryInterface.
class IComponent : public IPluginBase {
public:
    static constexpr Uid iid = Uid::fromNumbers(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    // Fills in the 16-byte class id of the matching edit controller, which the host then creates
    // through the factory.
    virtual tresult VST3_METHOD getControllerClassId(TUID classId) = 0;
    virtual tresult VST3_METHOD setIoMode(IoMode mode) = 0;
    virtual int32 VST3_METHOD getBusCount(MediaType type, BusDirection direction) = 0;
    virtual tresult VST3_METHOD getBusInfo(MediaType type, BusDirection direction, int32 index, BusInfo &bus) = 0;
    virtual tresult VST3_METHOD getRoutingInfo(RoutingInfo &in, RoutingInfo &out) = 0;
    virtual tresult VST3_METHOD activateBus(MediaType type, BusDirection direction, int32 index, TBool state) = 0;
    // Brackets processing: the host activates the component after setupProcessing and before
    // setProcessing, and deactivates it before terminate.
    virtual tresult VST3_METHOD setActive(TBool state) = 0;
    virtual tresult VST3_METHOD setState(IBStream *state) = 0;
    virtual tresult VST3_METHOD getState(IBStream *state) = 0;
};

// The changes of one parameter within one block, as points ordered by sample offset.
class IParamValueQueue : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID VST3_METHOD getParameterId() = 0;
    virtual int32 VST3_METHOD getPointCount() = 0;
    virtual tresult VST3_METHOD getPoint(int32 index, int32 &sampleOffset, ParamValue &value) = 0;
    virtual tresult VST3_METHOD addPoint(int32 sampleOffset, ParamValue value, int32 &index) = 0;
};

class IParameterChanges : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 VST3_METHOD getParameterCount() = 0;
    // The index counts the queues in this block, from 0 to getParameterCount() - 1. It is not a
    // ParamID; ask the queue for that with getParameterId.
    virtual IParamValueQueue *VST3_METHOD getParameterData(int32 index) = 0;
    virtual IParamValueQueue *VST3_METHOD addParameterData(const ParamID &id, int32 &index) = 0;
};

class IEventList : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32 VST3_METHOD getEventCount() = 0;
    // Fills the caller's record; payloads that hold pointers still refer to memory outside it.
    virtual tresult VST3_METHOD getEvent(int32 index, Event &event) = 0;
    virtual tresult VST3_METHOD addEvent(Event &event) = 0;
};

// Derives from FUnknown and not from IComponent, so a class that implements both inherits FUnknown
// twice and must give both the same reference count.
class IAudioProcessor : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    // The arrays have one arrangement for each bus, numIns and numOuts long.
    virtual tresult VST3_METHOD setBusArrangements(SpeakerArrangement *inputs, int32 numIns,
                                                   SpeakerArrangement *outputs, int32 numOuts) = 0;
    virtual tresult VST3_METHOD getBusArrangement(BusDirection direction, int32 index,
                                                  SpeakerArrangement &arrangement) = 0;
    // Answers kResultTrue, which is zero, for a supported size, so the result must be compared and
    // not used as a condition.
    virtual tresult VST3_METHOD canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 VST3_METHOD getLatencySamples() = 0;
    // Called while the component is inactive, so this is the place to allocate; process runs on
    // the audio thread and should not.
    virtual tresult VST3_METHOD setupProcessing(ProcessSetup &setup) = 0;
    virtual tresult VST3_METHOD setProcessing(TBool state) = 0;
    virtual tresult VST3_METHOD process(ProcessData &data) = 0;
    virtual uint32 VST3_METHOD getTailSamples() = 0;
};

// The controller's way back to the host. A user's gesture is one beginEdit, any number of
// performEdit calls and one endEdit, all with the same id, so that the host can record it as a
// single edit.
class IComponentHandler : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult VST3_METHOD beginEdit(ParamID id) = 0;
    virtual tresult VST3_METHOD performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3_METHOD endEdit(ParamID id) = 0;
    // Takes a combination of RestartFlags.
    virtual tresult VST3_METHOD restartComponent(int32 flags) = 0;
};

// Flags of IComponentHandler::restartComponent.
enum RestartFlags : int32 { kReloadComponent = 1 << 0, kIoChanged = 1 << 1, kParamValuesChanged = 1 << 2 };

// IPlugView and IPlugFrame refer to each other, so one has to be declared before it is defined.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult VST3_METHOD isPlatformTypeSupported(FIDString type) = 0;
    // `parent` is the native window itself, not a pointer to it: an HWND on Windows, an X11 window
    // id converted to a pointer on Linux. It ends with removed, after which the parent must no
    // longer be used.
    virtual tresult VST3_METHOD attached(void *parent, FIDString type) = 0;
    virtual tresult VST3_METHOD removed() = 0;
    virtual tresult VST3_METHOD onWheel(float distance) = 0;
    virtual tresult VST3_METHOD onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3_METHOD onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3_METHOD getSize(ViewRect *size) = 0;
    virtual tresult VST3_METHOD onSize(ViewRect *newSize) = 0;
    virtual tresult VST3_METHOD onFocus(TBool state) = 0;
    virtual tresult VST3_METHOD setFrame(IPlugFrame *frame) = 0;
    virtual tresult VST3_METHOD canResize() = 0;
    // Works in place: the view changes the proposed rectangle to the nearest size it accepts.
    virtual tresult VST3_METHOD checkSizeConstraint(ViewRect *rect) = 0;
};

// The platform types a view may be attached to.
inline constexpr char kPlatformTypeHWND[] = "HWND";
// Compare these names by content, since the host's and the plug-in's copies of the text have
// different addresses.
inline constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";
// The one view name hosts ask createView for.
inline constexpr char kEditorViewName[] = "editor";

class IPlugFrame : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    // The view asks and the host decides; the host then reports the new size through
    // IPlugView::onSize.
    virtual tresult VST3_METHOD resizeView(IPlugView *view, ViewRect *newSize) = 0;
};

// On the view: a host on a dense screen tells the factor its pixels are scaled by; getSize then
// answers in those pixels.
class IPlugViewContentScaleSupport : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
    // At factor 2, a view 400 units wide answers 800 from getSize.
    virtual tresult VST3_METHOD setContentScaleFactor(float factor) = 0;
};

// The editing half of a plug-in. It may live apart from the component, so the host keeps the two
// in step by passing state and parameter values between them.
class IEditController : public IPluginBase {
public:
    static constexpr Uid iid = Uid::fromNumbers(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    // Receives the stream that the component's getState wrote, so both must agree on one format.
    // The setState and getState below carry the controller's own data.
    virtual tresult VST3_METHOD setComponentState(IBStream *state) = 0;
    virtual tresult VST3_METHOD setState(IBStream *state) = 0;
    virtual tresult VST3_METHOD getState(IBStream *state) = 0;
    virtual int32 VST3_METHOD getParameterCount() = 0;
    virtual tresult VST3_METHOD getParameterInfo(int32 paramIndex, ParameterInfo &info) = 0;
    // A String128 parameter is really a pointer, so sizeof gives the pointer's size here. Write at
    // most 127 UTF-16 units and a zero.
    virtual tresult VST3_METHOD getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult VST3_METHOD getParamValueByString(ParamID id, char16 *string, ParamValue &valueNormalized) = 0;
    virtual ParamValue VST3_METHOD normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_METHOD plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_METHOD getParamNormalized(ParamID id) = 0;
    // Updates the controller's value, for display; the processor gets its changes through
    // ProcessData::inputParameterChanges.
    virtual tresult VST3_METHOD setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_METHOD setComponentHandler(IComponentHandler *handler) = 0;
    virtual IPlugView *VST3_METHOD createView(FIDString name) = 0;
};

class IAttributeList : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
    using AttrID = const char *;
    virtual tresult VST3_METHOD setInt(AttrID id, int64 value) = 0;
    virtual tresult VST3_METHOD getInt(AttrID id, int64 &value) = 0;
    virtual tresult VST3_METHOD setFloat(AttrID id, double value) = 0;
    virtual tresult VST3_METHOD getFloat(AttrID id, double &value) = 0;
    virtual tresult VST3_METHOD setString(AttrID id, const char16 *string) = 0;
    // The size is in bytes and not in characters: a buffer of 128 char16 is passed as 256.
    virtual tresult VST3_METHOD getString(AttrID id, char16 *string, uint32 sizeInBytes) = 0;
    virtual tresult VST3_METHOD setBinary(AttrID id, const void *data, uint32 size) = 0;
    // Hands back a pointer instead of filling a buffer, so copy the bytes if they are needed after
    // the list is gone.
    virtual tresult VST3_METHOD getBinary(AttrID id, const void *&data, uint32 &size) = 0;
};

class IMessage : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString VST3_METHOD getMessageID() = 0;
    virtual void VST3_METHOD setMessageID(FIDString id) = 0;
    virtual IAttributeList *VST3_METHOD getAttributes() = 0;
};

// Links component and controller for private messages. The host connects each to the other, and
// may put an object of its own in between, so neither side should cast `other` to a concrete
// class.
class IConnectionPoint : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult VST3_METHOD connect(IConnectionPoint *other) = 0;
    virtual tresult VST3_METHOD disconnect(IConnectionPoint *other) = 0;
    virtual tresult VST3_METHOD notify(IMessage *message) = 0;
};

class IHostApplication : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult VST3_METHOD getName(String128 name) = 0;
    // Lets a plug-in obtain host-made objects, such as an IMessage to send through a connection
    // point.
    virtual tresult VST3_METHOD createInstance(TUID cid, TUID iid, void **object) = 0;
};

// The Linux run loop a host offers through its IPlugFrame (there is no process-wide event loop on
// Linux): a view registers a handler for its X connection's descriptor and a timer for its idle.
using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void VST3_METHOD onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void VST3_METHOD onTimer() = 0;
};

// Removal goes by handler pointer alone. A view must unregister its handlers before they are
// destroyed, or the host would call into freed memory.
class IRunLoop : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult VST3_METHOD registerEventHandler(IEventHandler *handler, FileDescriptor fd) = 0;
    virtual tresult VST3_METHOD unregisterEventHandler(IEventHandler *handler) = 0;
    virtual tresult VST3_METHOD registerTimer(ITimerHandler *handler, TimerInterval milliseconds) = 0;
    virtual tresult VST3_METHOD unregisterTimer(ITimerHandler *handler) = 0;
};

// On the edit controller: its parameters' groups and its lists of programs (presets), which a host
// shows and selects through the program-change parameter.
class IUnitInfo : public FUnknown {
public:
    static constexpr Uid iid = Uid::fromNumbers(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    virtual int32 VST3_METHOD getUnitCount() = 0;
    virtual tresult VST3_METHOD getUnitInfo(int32 unitIndex, UnitInfo &info) = 0;
    virtual int32 VST3_METHOD getProgramListCount() = 0;
    // Takes a position in the range of getProgramListCount, while the methods below take the
    // list's id from the record this fills. The two numbers need not be equal.
    virtual tresult VST3_METHOD getProgramListInfo(int32 listIndex, ProgramListInfo &info) = 0;
    virtual tresult VST3_METHOD getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult VST3_METHOD getProgramInfo(ProgramListID listId, int32 programIndex, const char *attributeId,
                                               String128 value) = 0;
    virtual tresult VST3_METHOD hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult VST3_METHOD getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                    String128 name) = 0;
    virtual UnitID VST3_METHOD getSelectedUnit() = 0;
    virtual tresult VST3_METHOD selectUnit(UnitID unitId) = 0;
    virtual tresult VST3_METHOD getUnitByBus(MediaType type, BusDirection direction, int32 busIndex, int32 channel,
                                             UnitID &unitId) = 0;
    // The first argument is either a list id or a unit id, both plain int32, so the compiler
    // cannot tell a mix-up.
    virtual tresult VST3_METHOD setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream *data) = 0;
};

// Module entry points, looked up by these plain names.
using GetFactoryProc = IPluginFactory *(VST3_METHOD *)();
using ModuleEntryProc = bool (*)(void *sharedLibraryHandle);
using ModuleExitProc = bool (*)();
using InitDllProc = bool(VST3_METHOD *)();
using ExitDllProc = bool(VST3_METHOD *)();

// Class categories.
inline constexpr char kAudioModuleClass[] = "Audio Module Class";
// Matched as text against PClassInfo::category, so the spelling and spaces count. Its 26
// characters and the zero fit that field's 32 bytes.
inline constexpr char kComponentControllerClass[] = "Component Controller Class";
// Class flags of PClassInfo2.
enum ComponentFlags : uint32 { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

// ---------------------------------------------------------------------------------------------
// Layouts, as hosts built with the vendor's definitions see them.

constexpr bool kPointers64 = sizeof(void *) == 8;

// 64 + 256 + 128 + 4, with no padding.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
// The cid, cardinality and category take 52 bytes, the wide name 128, the flags 4, the
// subcategories 128 and the last three wide texts 384.
static_assert(sizeof(PClassInfoW) == 696);
static_assert(sizeof(BusInfo) == 276);
static_assert(sizeof(RoutingInfo) == 12);
// Fails on a target that aligns a double in a record to four bytes, where sampleRate would move to
// byte 12.
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, channelBuffers32) == 16);
// Five int32 fields take 20 bytes. With 8-byte pointers, padding to 24 and seven pointers give 80;
// with 4-byte ones, 20 + 28 gives 48.
static_assert(sizeof(ProcessData) == (kPointers64 ? 80 : 48));
static_assert(offsetof(ProcessData, outputs) == (kPointers64 ? 32 : 24));
static_assert(offsetof(ProcessData, inputEvents) == (kPointers64 ? 56 : 36));
// The id and three 256-byte strings take 772 bytes and stepCount ends at 776, already a multiple
// of eight, so the double follows without padding.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16);
static_assert(offsetof(Event, ppqPosition) == 8 && offsetof(Event, type) == 18);
static_assert(sizeof(Event) == (kPointers64 ? 48 : 40) && offsetof(Event, noteOn) == (kPointers64 ? 24 : 20));
static_assert(sizeof(ViewRect) == 16);
static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);
static_assert(sizeof(TBool) == 1 && sizeof(char16) == 2 && sizeof(String128) == 256);

}  // namespace vst3
