// Our own declarations of the VST 2 binary interface: the records, opcodes and flags that a
// host and a plug-in exchange. Both the plug-in and the command-line host include this file,
// so the two sides can never disagree about a layout.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// Names the caller-cleans convention outright, so a 32-bit build whose compiler default is
// something else still calls through these pointers with the stack balanced. The other targets
// have one convention for such functions, so the macro is empty there.
#define VST_CALLBACK __cdecl
#else
#define VST_CALLBACK
#endif

// Makes a module's entry point visible to the host that loads it (this module's own entry goes
// through a module definition file on Windows instead, to be exported as `main`).
#if defined(_WIN32)
#define VST_EXPORT __declspec(dllexport)
#else
// Needed when the module is built with hidden visibility: without it the entry point would stay
// out of the dynamic symbol table and a lookup by name would fail.
#define VST_EXPORT __attribute__((visibility("default")))
#endif

namespace vst2 {

// Pointer-sized signed integer. Never `long`: on 64-bit Windows it is only 32 bits wide.
using intptr = std::intptr_t;

// Taking a reference to an array of five chars admits exactly four characters and the terminating
// zero, so a literal of another length does not compile. The first character lands in the highest
// byte: "VstP" gives 0x56737450.
constexpr std::int32_t fourCharCode(const char (&text)[5]) {
    // Each character goes through unsigned char first, because a plain char may be signed and a
    // value above 0x7F would then spread ones over the bytes above it. The shifts are done
    // unsigned so that the top byte cannot overflow a signed int.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])));
}

constexpr std::int32_t kEffectMagic = fourCharCode("VstP");
// The answer to effIdentify, 0x4E764566 as a number.
constexpr std::int32_t kIdentifyAnswer = fourCharCode("NvEf");

// Declared ahead of its definition because the function types below take an AEffect pointer while
// the record itself stores pointers of those types.
struct AEffect;

using HostCallback = intptr(VST_CALLBACK *)(AEffect *effect, std::int32_t opcode, std::int32_t index, intptr value,
                                            void *ptr, float opt);
using DispatcherProc = intptr(VST_CALLBACK *)(AEffect *effect, std::int32_t opcode, std::int32_t index, intptr value,
                                              void *ptr, float opt);
using ProcessProc = void(VST_CALLBACK *)(AEffect *effect, float **inputs, float **outputs, std::int32_t sampleFrames);
using ProcessDoubleProc = void(VST_CALLBACK *)(AEffect *effect, double **inputs, double **outputs,
                                               std::int32_t sampleFrames);
using SetParameterProc = void(VST_CALLBACK *)(AEffect *effect, std::int32_t index, float value);
using GetParameterProc = float(VST_CALLBACK *)(AEffect *effect, std::int32_t index);
using EntryProc = AEffect *(VST_CALLBACK *)(HostCallback host);

// The spelling hosts know the callback type by.
using audioMasterCallback = HostCallback;

// The record a module's entry point returns. The host calls through its function pointers and
// passes the same record back as the first argument. Both sides find fields by offset, so none may
// be reordered, resized or inserted.
struct AEffect {
    std::int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process;  // accumulating
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    // A combination of EffectFlags bits.
    std::int32_t flags;
    // The two reserved slots are pointer-sized, so they take 8 bytes on 32-bit targets and 16 on
    // 64-bit ones, and they shift every field after them.
    intptr resvd1;
    intptr resvd2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    // Room for the plug-in's own instance pointer: the callbacks receive nothing but the AEffect,
    // so this is how they can get back to their object.
    void *object;
    void *user;
    std::int32_t uniqueID;
    std::int32_t version;
    // Overwrites the output buffers, where `process` adds to what they already hold. The plug-in
    // announces it with effFlagsCanReplacing.
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// The fields before `future` end at byte 88 with 4-byte pointers and at 136 with 8-byte ones,
// padding included; adding the 56 reserved bytes gives 144 and 192.
static_assert(sizeof(void *) == 4 ? sizeof(AEffect) == 144 : sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, processReplacing) == (sizeof(void *) == 4 ? 80 : 120));
static_assert(offsetof(AEffect, object) == (sizeof(void *) == 4 ? 64 : 96));

// Each flag is a single bit, so they combine with a bitwise or. The positions are not contiguous:
// effFlagsIsSynth is bit 8, or 256, and effFlagsCanDoubleReplacing is bit 12, or 4096.
enum EffectFlags : std::int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Values for the answer to effGetPlugCategory.
enum PlugCategory : std::int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

// Requests from the host to the plug-in's dispatcher.
enum EffectOpcode : std::int32_t {
    // The numbers run from 0 to 79 without a gap and are themselves the protocol, so an opcode can
    // never be inserted or renumbered.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    // The plug-in stores the address of its data through `ptr` and returns the size in bytes, so
    // the memory stays the plug-in's and must outlive the call.
    effGetChunk = 23,
    effSetChunk = 24,
    // `ptr` carries a VstEvents record.
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,
    effGetDestinationBuffer = 37,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetErrorText = 46,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetIcon = 54,
    effSetViewPosition = 55,
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host's callback.
enum HostOpcode : std::int32_t {
    // Unlike the dispatcher's opcodes these have gaps, such as 4 to 6 and 8 to 13. Each needs its
    // value spelled out, since an enumerator without one would simply take the next number.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Answers to audioMasterGetCurrentProcessLevel.
enum ProcessLevel : intptr {
    // The enum is pointer-sized because the host callback returns its answers as intptr.
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

enum EventType : std::int32_t {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// The general form of an event. A reader checks `type` before treating the record as a
// VstMidiEvent, which shares the first four fields and the total size.
struct VstEvent {
    std::int32_t type;
    std::int32_t byteSize;
    // The event's position in sample frames from the start of the block.
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

struct VstMidiEvent {
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    // A channel message uses up to three of the four bytes: the status and two data bytes. They
    // are unsigned so that a status such as 0x90 compares equal to the MIDI constants instead of
    // turning negative.
    unsigned char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);

// The event array is declared with two slots but really holds numEvents pointers.
struct VstEvents {
    // Storage must be sized from this count, not from sizeof(VstEvents), which covers two
    // pointers. With 8-byte pointers, three events need 16 + 3 * 8 = 40 bytes.
    std::int32_t numEvents;
    intptr reserved;
    VstEvent *events[2];
};

static_assert(offsetof(VstEvents, events) == 2 * sizeof(void *));

enum PinFlags : std::int32_t {
    kVstPinIsActive = 1,
    kVstPinIsStereo = 2,
    kVstPinUseSpeaker = 4,
};

struct VstPinProperties {
    char label[64];
    std::int32_t flags;
    std::int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

static_assert(sizeof(VstPinProperties) == 128);

// The order is top, left, bottom, right, unlike the VST 3 ViewRect, which begins with left. Copy
// by field name; width is right - left and height is bottom - top.
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// Text lengths hosts assume, terminating zero not counted.
constexpr std::size_t kParameterTextLength = 8;
constexpr std::size_t kProgramNameLength = 24;
constexpr std::size_t kEffectNameLength = 32;
constexpr std::size_t kVendorStringLength = 64;
constexpr std::size_t kProductStringLength = 64;
constexpr std::size_t kPinLabelLength = 64;
constexpr std::size_t kPinShortLabelLength = 8;

}  // namespace vst2
