// Our own declarations of the CLAP binary interface, as far as Quorvane and our host use it: the
// entry record, the plug-in factory, the plug-in and host records, the process record, the core
// events, and the extensions we offer or ask for. The plug-in, our loader and the test plug-ins
// all include this one file, and the layouts below are pinned for every build we make (Linux
// x86_64, 32-bit and 64-bit Windows), so no side can drift from what other hosts expect.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function pointer of the interface uses the C calling convention, spelled out on Windows
// so that a 32-bit build never meets a compiler switch that changes the default.
#if defined(_WIN32)
#define CLAP_CALL __cdecl
#else
#define CLAP_CALL
#endif

namespace clap {

using Id = std::uint32_t;
// All bits set, the one value that marks "no id" in an `Id` field, such as a port without an
// in-place partner.
inline constexpr Id kInvalidId = 0xFFFFFFFFu;

// Sizes of the fixed text fields (names and module paths), each including its terminating zero.
inline constexpr std::size_t kNameSize = 256;
// Part of the binary layout: it sets the length of `ParamInfo::module`, and a change here would
// move the three doubles after it.
inline constexpr std::size_t kPathSize = 1024;

// Twelve bytes with no padding of its own. Where a pointer follows it in a record, a 64-bit build
// leaves four bytes empty so that the pointer starts at 16, while a 32-bit build starts it at 12.
struct Version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};

// The interface level we are written against. A host or plug-in of any 1.x level can talk to us.
inline constexpr Version kVersion{1, 2, 0};
constexpr bool isCompatible(const Version &version) {
    return version.major >= 1;
}

// Declared ahead because the factory and plug-in records below name these types through pointers
// before their layouts appear.
struct Host;
struct Plugin;
struct Process;

// ---- Entry and factory -------------------------------------------------------------------------

// The one symbol a module exports, named `clap_entry`.
struct PluginEntry {
    // First in the record, so that a loader can check the level before it calls through any
    // pointer below.
    Version clapVersion;
    // Has to succeed before `getFactory` is called; `deinit` is its counterpart, called when the
    // loader is done with everything the module gave out.
    bool(CLAP_CALL *init)(const char *pluginPath);
    void(CLAP_CALL *deinit)();
    // Untyped because the id decides what comes back: `kPluginFactoryId` gives a `PluginFactory`,
    // the preset id a `PresetDiscoveryFactory`. Null means the module has no such factory, and a
    // caller must test for it before casting.
    const void *(CLAP_CALL *getFactory)(const char *factoryId);
};

// Ids are compared by their text, not by address, because host and module each hold their own copy
// of the string. One changed letter makes the lookup fail.
inline constexpr char kPluginFactoryId[] = "clap.plugin-factory";

// The strings are pointers into the plug-in's memory, so a host that wants them after unloading
// the module has to copy them. `id` is what `createPlugin` takes and what saved projects refer to;
// the other texts are for display.
struct PluginDescriptor {
    Version clapVersion;
    const char *id;
    const char *name;
    const char *vendor;
    const char *url;
    const char *manualUrl;
    const char *supportUrl;
    const char *version;
    const char *description;
    const char *const *features;  // ends with a null pointer
};

// As in the other tables here, the record itself is the first argument, in the place of a C++
// `this`. Indexes run from 0 to the count less one. `createPlugin` takes the id from a descriptor,
// not an index, and the plug-in it returns still needs its `init` call.
struct PluginFactory {
    std::uint32_t(CLAP_CALL *getPluginCount)(const PluginFactory *factory);
    const PluginDescriptor *(CLAP_CALL *getPluginDescriptor)(const PluginFactory *factory, std::uint32_t index);
    const Plugin *(CLAP_CALL *createPlugin)(const PluginFactory *factory, const Host *host, const char *pluginId);
};

// Feature words of a descriptor.
inline constexpr char kFeatureInstrument[] = "instrument";
// A descriptor lists these words as an array closed by a null pointer: for a stereo synthesizer
// "instrument", "synthesizer", "stereo", null.
inline constexpr char kFeatureSynthesizer[] = "synthesizer";
inline constexpr char kFeatureMono[] = "mono";
inline constexpr char kFeatureStereo[] = "stereo";

// ---- Host and plug-in --------------------------------------------------------------------------

struct Host {
    // The host hands this record to `createPlugin`, and the plug-in keeps the pointer, so the
    // record has to stay in place until the plug-in is destroyed.
    Version clapVersion;
    // The host's own object. Callbacks receive only the `Host` pointer and find their way back to
    // that object through this field; a plug-in leaves it alone.
    void *hostData;
    const char *name;
    const char *vendor;
    const char *url;
    const char *version;
    const void *(CLAP_CALL *getExtension)(const Host *host, const char *extensionId);
    // The three requests only ask: the host acts later, at a time of its choosing.
    // `requestCallback`, for example, leads to a call of `Plugin::onMainThread`.
    void(CLAP_CALL *requestRestart)(const Host *host);
    void(CLAP_CALL *requestProcess)(const Host *host);
    void(CLAP_CALL *requestCallback)(const Host *host);
};

using ProcessStatus = std::int32_t;
// Returned by `Plugin::process`. The error is 0, so the status must not be read as a success code
// where 0 means fine.
inline constexpr ProcessStatus kProcessError = 0;
inline constexpr ProcessStatus kProcessContinue = 1;
// The last three let a host stop calling for a while: continue unless the output has gone quiet,
// continue through the tail, or sleep until a new event or input arrives.
inline constexpr ProcessStatus kProcessContinueIfNotQuiet = 2;
inline constexpr ProcessStatus kProcessTail = 3;
inline constexpr ProcessStatus kProcessSleep = 4;

// The calls nest: `init`, `activate`, `startProcessing`, any number of `process` calls, then
// `stopProcessing`, `deactivate` and `destroy`. Each opening call that returns bool can fail, and
// the calls inside it must then not be made.
struct Plugin {
    const PluginDescriptor *desc;
    // The plug-in's counterpart of `Host::hostData`: the functions below get the record and reach
    // the plug-in's object through it.
    void *pluginData;
    bool(CLAP_CALL *init)(const Plugin *plugin);
    void(CLAP_CALL *destroy)(const Plugin *plugin);
    // Fixes the limits for the calls that follow: `Process::framesCount` has to lie between the
    // two frame counts until `deactivate`. With 1 and 512, a 1024-frame block must be split in
    // two. A new sample rate needs a deactivation and another `activate`.
    bool(CLAP_CALL *activate)(const Plugin *plugin, double sampleRate, std::uint32_t minFrames,
                              std::uint32_t maxFrames);
    void(CLAP_CALL *deactivate)(const Plugin *plugin);
    bool(CLAP_CALL *startProcessing)(const Plugin *plugin);
    void(CLAP_CALL *stopProcessing)(const Plugin *plugin);
    void(CLAP_CALL *reset)(const Plugin *plugin);
    ProcessStatus(CLAP_CALL *process)(const Plugin *plugin, const Process *process);
    // Returns the table for one of the `kExt` ids, or null where the plug-in does not offer it.
    // The caller casts the pointer to the type that goes with the id.
    const void *(CLAP_CALL *getExtension)(const Plugin *plugin, const char *extensionId);
    void(CLAP_CALL *onMainThread)(const Plugin *plugin);
};

// ---- Events ------------------------------------------------------------------------------------

struct EventHeader {
    // Lets a reader copy or skip an event whose type it does not know: 40 for a `NoteEvent`, of
    // which 16 are this header.
    std::uint32_t size;  // of the whole event, header included
    std::uint32_t time;  // frame within the block
    // `type` has a meaning only together with this field. Test the space first, or another space's
    // event number 0 would be taken for a note-on.
    std::uint16_t spaceId;
    std::uint16_t type;
    std::uint32_t flags;
};

inline constexpr std::uint16_t kCoreEventSpace = 0;

// Flags are single bits and may be combined: an event that is live and must not be recorded
// carries 1 | 2 = 3.
inline constexpr std::uint32_t kEventIsLive = 1u << 0;
inline constexpr std::uint32_t kEventDontRecord = 1u << 1;

// The numbers cross the binary boundary, so they may not be renumbered. The 16-bit base type
// matches `EventHeader::type`.
enum EventType : std::uint16_t {
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventNoteChoke = 2,
    kEventNoteEnd = 3,
    kEventNoteExpression = 4,
    kEventParamValue = 5,
    kEventParamMod = 6,
    kEventParamGestureBegin = 7,
    kEventParamGestureEnd = 8,
    kEventTransport = 9,
    kEventMidi = 10,
    kEventMidiSysex = 11,
    kEventMidi2 = 12,
};

// Note events: a field of -1 stands for "any" (a wildcard) where the host means every note.
struct NoteEvent {
    // The header comes first in this and the following events, so the `EventHeader` pointer from
    // an event list can be cast to the full event once space and type are known.
    EventHeader header;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    // The three 16-bit fields end at offset 26; six bytes of padding then bring the double to 32.
    std::int16_t key;
    double velocity;  // 0 to 1
};

// `expressionId` says which quality of the note changes; the four fields after it pick the notes
// just as in `NoteEvent`, with -1 as the wildcard. They start four bytes later here, so the two
// records cannot be read through one type.
struct NoteExpressionEvent {
    EventHeader header;
    std::int32_t expressionId;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// Sets a parameter. With -1 in the note fields the value holds for the whole plug-in; otherwise it
// is meant for the matching notes only.
struct ParamValueEvent {
    EventHeader header;
    Id paramId;
    // The pointer the plug-in gave out in `ParamInfo::cookie`, passed back to spare it a lookup by
    // id. A host may send null, so `paramId` has to be enough to find the parameter.
    void *cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// Laid out like `ParamValueEvent`, but `amount` is an offset on top of the parameter's value and
// does not replace it: value 0.5 with amount 0.2 sounds as 0.7, and amount 0 brings back 0.5.
struct ParamModEvent {
    EventHeader header;
    Id paramId;
    void *cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double amount;
};

// Serves both gesture events; the header's type tells begin from end. A pair brackets the value
// changes of one user movement, so a begin left without its end keeps the host waiting for more.
struct ParamGestureEvent {
    EventHeader header;
    Id paramId;
};

struct TransportEvent {
    EventHeader header;
    // Says which of the fields below hold something. A tempo or song position must not be used
    // unless its bit is set here. Four bytes of padding follow, which puts the first 64-bit field
    // at 24.
    std::uint32_t flags;
    // Positions are fixed-point integers, not whole beats or seconds, so they have to be scaled
    // before use.
    std::int64_t songPosBeats;
    std::int64_t songPosSeconds;
    double tempo;
    double tempoIncrement;
    std::int64_t loopStartBeats;
    std::int64_t loopEndBeats;
    std::int64_t loopStartSeconds;
    std::int64_t loopEndSeconds;
    std::int64_t barStart;
    std::int32_t barNumber;
    std::uint16_t timeSignatureNumerator;
    std::uint16_t timeSignatureDenominator;
};

// The port has no alignment gap after it: the bytes start at 18 and end at 21, and the size is
// rounded up to 24.
struct MidiEvent {
    EventHeader header;
    std::uint16_t portIndex;
    // Status byte first. The array keeps its three bytes for shorter messages too, so the status
    // decides how many count.
    std::uint8_t data[3];
};

// The message lies outside the event: copying the record copies just the pointer. Whoever keeps
// the event beyond the call needs a copy of the bytes as well. `size` counts the bytes behind
// `buffer`, while `header.size` counts this record.
struct MidiSysexEvent {
    EventHeader header;
    std::uint16_t portIndex;
    const std::uint8_t *buffer;
    std::uint32_t size;
};

// Holds one MIDI 2.0 packet of up to four 32-bit words. The words need 4-byte alignment, so they
// start at 20, two bytes after the port ends.
struct Midi2Event {
    EventHeader header;
    std::uint16_t portIndex;
    std::uint32_t data[4];
};

// A list seen through two functions, so each side can store events as it likes. Events come in
// order of their `time`, which lets a plug-in render up to each event and then apply it.
struct InputEvents {
    void *context;
    std::uint32_t(CLAP_CALL *size)(const InputEvents *list);
    const EventHeader *(CLAP_CALL *get)(const InputEvents *list, std::uint32_t index);
};

struct OutputEvents {
    void *context;
    // False means the event was not taken, for instance because the list is full; the sender must
    // be ready for that. The event is only lent for the call, so a plug-in can build it on its
    // stack.
    bool(CLAP_CALL *tryPush)(const OutputEvents *list, const EventHeader *event);
};

// ---- Processing --------------------------------------------------------------------------------

struct AudioBuffer {
    // An array of `channelCount` channel pointers. One of `data32` and `data64` is in use for a
    // block; 64-bit samples are an option both sides have to agree on, so 32-bit is the case to
    // handle first.
    float **data32;
    double **data64;
    std::uint32_t channelCount;
    std::uint32_t latency;
    // Mask 2 (binary 10) says that channel 1 is constant and channel 0 is not. It is a hint to
    // save work: the samples are still all there, and a 0 bit promises nothing. 64 bits cover
    // channels 0 to 63.
    std::uint64_t constantMask;  // bit n: channel n holds one value over the whole block
};

// Lent for one `process` call; nothing in it may be kept afterwards.
struct Process {
    std::int64_t steadyTime;  // -1 where the host keeps no sample clock
    // Event times count within this range: in a block of 256 frames, from 0 to 255.
    std::uint32_t framesCount;
    // Null where the host has no transport to report, so test it before reading.
    const TransportEvent *transport;
    // The input records are const and the output records are not, since a plug-in writes
    // `constantMask` of its outputs. Each array's length stands in the matching count below.
    const AudioBuffer *audioInputs;
    AudioBuffer *audioOutputs;
    std::uint32_t audioInputsCount;
    std::uint32_t audioOutputsCount;
    const InputEvents *inEvents;
    const OutputEvents *outEvents;
};

// ---- Streams -----------------------------------------------------------------------------------

// Each returns the bytes moved, 0 at the end of the stream, or a negative number on an error; a
// call may move fewer bytes than asked.
struct InputStream {
    // A caller loops until it has what it needs: asked for 1000 bytes, `read` may return 400, and
    // the next call asks for the remaining 600. Stopping after the first call would cut a state
    // short.
    void *context;
    std::int64_t(CLAP_CALL *read)(const InputStream *stream, void *buffer, std::uint64_t size);
};

// The same loop applies to writing: move the buffer forward by the number returned, and give up on
// a negative one.
struct OutputStream {
    void *context;
    std::int64_t(CLAP_CALL *write)(const OutputStream *stream, const void *buffer, std::uint64_t size);
};

// ---- Extensions --------------------------------------------------------------------------------

inline constexpr char kExtAudioPorts[] = "clap.audio-ports";
// Each id is passed to `getExtension` of the plug-in or the host, and names one table per side:
// `kExtParams` gives `PluginParams` from a plug-in and `HostParams` from a host. Casting to the
// other side's table would call the wrong functions.
inline constexpr char kExtNotePorts[] = "clap.note-ports";
inline constexpr char kExtParams[] = "clap.params";
inline constexpr char kExtState[] = "clap.state";
inline constexpr char kExtGui[] = "clap.gui";
inline constexpr char kExtLatency[] = "clap.latency";
inline constexpr char kExtRender[] = "clap.render";
inline constexpr char kExtThreadCheck[] = "clap.thread-check";
inline constexpr char kExtTimerSupport[] = "clap.timer-support";
inline constexpr char kExtPosixFdSupport[] = "clap.posix-fd-support";
inline constexpr char kExtLog[] = "clap.log";

// audio-ports
inline constexpr char kPortMono[] = "mono";
inline constexpr char kPortStereo[] = "stereo";
// Marks the main port of its direction, which stands at index 0.
inline constexpr std::uint32_t kAudioPortIsMain = 1u << 0;

// The caller supplies the memory and the plug-in fills it in. The name is copied into the record,
// while `portType` is a pointer to text such as `kPortStereo`.
struct AudioPortInfo {
    Id id;
    char name[kNameSize];
    std::uint32_t flags;
    std::uint32_t channelCount;
    const char *portType;
    // Id of the port in the other direction that may share its buffer with this one, or
    // `kInvalidId` for none.
    Id inPlacePair;
};

// Inputs and outputs are counted apart, so index 0 exists once for each direction and `isInput`
// must be the same in `count` and `get`.
struct PluginAudioPorts {
    std::uint32_t(CLAP_CALL *count)(const Plugin *plugin, bool isInput);
    bool(CLAP_CALL *get)(const Plugin *plugin, std::uint32_t index, bool isInput, AudioPortInfo *info);
};

// note-ports
inline constexpr std::uint32_t kNoteDialectClap = 1u << 0;
// Bits, so a port can take several dialects: CLAP and plain MIDI together are 1 | 2 = 3.
inline constexpr std::uint32_t kNoteDialectMidi = 1u << 1;
inline constexpr std::uint32_t kNoteDialectMidiMpe = 1u << 2;
inline constexpr std::uint32_t kNoteDialectMidi2 = 1u << 3;

// `supportedDialects` is a mask of the bits above; `preferredDialect` is one bit out of that mask.
struct NotePortInfo {
    Id id;
    std::uint32_t supportedDialects;
    std::uint32_t preferredDialect;
    char name[kNameSize];
};

struct PluginNotePorts {
    std::uint32_t(CLAP_CALL *count)(const Plugin *plugin, bool isInput);
    bool(CLAP_CALL *get)(const Plugin *plugin, std::uint32_t index, bool isInput, NotePortInfo *info);
};

// params
inline constexpr std::uint32_t kParamIsStepped = 1u << 0;
// A parameter's flags are combined into one number: stepped and automatable give 1 | 32 = 33. The
// numbering jumps from bit 5 to 10 and from 10 to 15; those positions are fixed by the interface
// and must not be closed up.
inline constexpr std::uint32_t kParamIsPeriodic = 1u << 1;
inline constexpr std::uint32_t kParamIsHidden = 1u << 2;
inline constexpr std::uint32_t kParamIsReadonly = 1u << 3;
inline constexpr std::uint32_t kParamIsBypass = 1u << 4;
inline constexpr std::uint32_t kParamIsAutomatable = 1u << 5;
inline constexpr std::uint32_t kParamIsModulatable = 1u << 10;
inline constexpr std::uint32_t kParamRequiresProcess = 1u << 15;

// `id` stays with a parameter across versions and in saved automation, whereas its index is only a
// place in the list and may change.
struct ParamInfo {
    Id id;
    std::uint32_t flags;
    // Comes back in the parameter events. A host must read it again after a rescan of all
    // parameters.
    void *cookie;
    char name[kNameSize];
    // A path that groups parameters, with "/" between the levels, as in "osc/1".
    char module[kPathSize];
    // Values travel in this plain range and are not scaled to 0 to 1 as in VST 3. For 20 to 20000,
    // a host knob at the far left sends 20.
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams {
    // `getInfo` goes by index, the calls after it by id. A host therefore walks the indexes once
    // and keeps the ids it finds.
    std::uint32_t(CLAP_CALL *count)(const Plugin *plugin);
    bool(CLAP_CALL *getInfo)(const Plugin *plugin, std::uint32_t paramIndex, ParamInfo *info);
    bool(CLAP_CALL *getValue)(const Plugin *plugin, Id paramId, double *value);
    // `capacity` is the whole buffer, terminating zero included, so the text may have one
    // character less.
    bool(CLAP_CALL *valueToText)(const Plugin *plugin, Id paramId, double value, char *buffer, std::uint32_t capacity);
    bool(CLAP_CALL *textToValue)(const Plugin *plugin, Id paramId, const char *text, double *value);
    // Carries parameter events while no `process` call does, for example when the plug-in is
    // inactive. It must not run at the same time as `process`, because both change the same
    // values.
    void(CLAP_CALL *flush)(const Plugin *plugin, const InputEvents *in, const OutputEvents *out);
};

// Bits saying what a host has to read again; values and text together are 1 | 2 = 3.
// `kParamRescanAll` stands for a changed list, which a plug-in may announce only while inactive.
inline constexpr std::uint32_t kParamRescanValues = 1u << 0;
inline constexpr std::uint32_t kParamRescanText = 1u << 1;
inline constexpr std::uint32_t kParamRescanInfo = 1u << 2;
inline constexpr std::uint32_t kParamRescanAll = 1u << 3;

// What the plug-in calls on the host. `requestFlush` asks for parameter events to be exchanged
// soon, by `flush` or by `process`.
struct HostParams {
    void(CLAP_CALL *rescan)(const Host *host, std::uint32_t flags);
    void(CLAP_CALL *clear)(const Host *host, Id paramId, std::uint32_t flags);
    void(CLAP_CALL *requestFlush)(const Host *host);
};

// state
struct PluginState {
    // Both sides of the format belong to the plug-in: the host stores the bytes without reading
    // them. False means the state was not written or taken over in full.
    bool(CLAP_CALL *save)(const Plugin *plugin, const OutputStream *stream);
    bool(CLAP_CALL *load)(const Plugin *plugin, const InputStream *stream);
};

// Tells the host that something worth saving has changed. Parameter changes sent as events already
// imply it.
struct HostState {
    void(CLAP_CALL *markDirty)(const Host *host);
};

// gui
inline constexpr char kWindowApiWin32[] = "win32";
// Compared by text like the other ids. It also decides which member of `Window` may be read.
inline constexpr char kWindowApiX11[] = "x11";

// A tagged union: `api` is the tag. With "x11" read `x11`, with "win32" read `win32`; another
// member would give a meaningless handle.
struct Window {
    const char *api;
    union {
        void *cocoa;
        // `unsigned long` is 8 bytes on 64-bit Linux and 4 on Windows, but the pointers beside it
        // keep the union at pointer size.
        unsigned long x11;  // an X11 Window id
        void *win32;        // an HWND
        void *ptr;
    };
};

// The two ratio numbers count only when `preserveAspectRatio` is set: 16 and 9 then ask for a
// width of 1600 at a height of 900. The three bools take three bytes and one of padding follows.
struct GuiResizeHints {
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    std::uint32_t aspectRatioWidth;
    std::uint32_t aspectRatioHeight;
};

// The order of use: check the api, `create`, set the scale, ask for the size, `setParent`, `show`.
// `destroy` ends it and may be followed by a new `create`. The rest makes sense only between those
// two.
struct PluginGui {
    bool(CLAP_CALL *isApiSupported)(const Plugin *plugin, const char *api, bool isFloating);
    bool(CLAP_CALL *getPreferredApi)(const Plugin *plugin, const char **api, bool *isFloating);
    bool(CLAP_CALL *create)(const Plugin *plugin, const char *api, bool isFloating);
    void(CLAP_CALL *destroy)(const Plugin *plugin);
    bool(CLAP_CALL *setScale)(const Plugin *plugin, double scale);
    // Fills in the current size. Sizes are in physical pixels on Windows and X11.
    bool(CLAP_CALL *getSize)(const Plugin *plugin, std::uint32_t *width, std::uint32_t *height);
    bool(CLAP_CALL *canResize)(const Plugin *plugin);
    bool(CLAP_CALL *getResizeHints)(const Plugin *plugin, GuiResizeHints *hints);
    // In and out: takes the size the host would like and replaces it with the nearest one the
    // plug-in can show. Nothing is resized until `setSize` gets the result.
    bool(CLAP_CALL *adjustSize)(const Plugin *plugin, std::uint32_t *width, std::uint32_t *height);
    bool(CLAP_CALL *setSize)(const Plugin *plugin, std::uint32_t width, std::uint32_t height);
    // For an embedded view; `setTransient` is the counterpart for a floating window, which stays
    // above the given one. Which applies was settled by `isFloating` in `create`.
    bool(CLAP_CALL *setParent)(const Plugin *plugin, const Window *window);
    bool(CLAP_CALL *setTransient)(const Plugin *plugin, const Window *window);
    void(CLAP_CALL *suggestTitle)(const Plugin *plugin, const char *title);
    bool(CLAP_CALL *show)(const Plugin *plugin);
    bool(CLAP_CALL *hide)(const Plugin *plugin);
};

// `requestResize` returning true means that the host accepts the request, not that the window
// already has that size.
struct HostGui {
    void(CLAP_CALL *resizeHintsChanged)(const Host *host);
    bool(CLAP_CALL *requestResize)(const Host *host, std::uint32_t width, std::uint32_t height);
    bool(CLAP_CALL *requestShow)(const Host *host);
    bool(CLAP_CALL *requestHide)(const Host *host);
    // For a window closed from outside. With `wasDestroyed` true, the host still calls
    // `PluginGui::destroy` to confirm.
    void(CLAP_CALL *closed)(const Host *host, bool wasDestroyed);
};

// latency
struct PluginLatency {
    // In frames at the active sample rate: 480 at 48000 Hz is 10 ms.
    std::uint32_t(CLAP_CALL *get)(const Plugin *plugin);
};

// Without this call a host goes on using the old figure, and its delay compensation is off.
struct HostLatency {
    void(CLAP_CALL *changed)(const Host *host);
};

// render
inline constexpr std::int32_t kRenderRealtime = 0;
// Passed to `set` before an offline bounce, where blocks need not keep up with the clock and a
// plug-in may spend more time on them.
inline constexpr std::int32_t kRenderOffline = 1;

struct PluginRender {
    // True for a plug-in that cannot render faster or slower than real time, for example because
    // it drives hardware.
    bool(CLAP_CALL *hasHardRealtimeRequirement)(const Plugin *plugin);
    bool(CLAP_CALL *set)(const Plugin *plugin, std::int32_t mode);
};

// thread-check
struct HostThreadCheck {
    // Two separate questions: on a worker thread of the plug-in's own, both answers are false.
    bool(CLAP_CALL *isMainThread)(const Host *host);
    bool(CLAP_CALL *isAudioThread)(const Host *host);
};

// timer-support
struct PluginTimerSupport {
    // `timerId` is the number `registerTimer` wrote, so one function can serve several timers.
    void(CLAP_CALL *onTimer)(const Plugin *plugin, Id timerId);
};

struct HostTimerSupport {
    // The id is written through `timerId`; use it only when the call returns true, and keep it for
    // `unregisterTimer`.
    bool(CLAP_CALL *registerTimer)(const Host *host, std::uint32_t periodMs, Id *timerId);
    bool(CLAP_CALL *unregisterTimer)(const Host *host, Id timerId);
};

// posix-fd-support
inline constexpr std::uint32_t kFdRead = 1u << 0;
// Used as a mask both when registering and in the callback: waiting to read or write is 1 | 2 = 3,
// and `onFd` is told which of them happened.
inline constexpr std::uint32_t kFdWrite = 1u << 1;
inline constexpr std::uint32_t kFdError = 1u << 2;

struct PluginPosixFdSupport {
    void(CLAP_CALL *onFd)(const Plugin *plugin, int fd, std::uint32_t flags);
};

// `modifyFd` replaces the whole mask, so bits that should stay must be passed again. Unregister
// before closing the descriptor, since the system may give the same number to another file.
struct HostPosixFdSupport {
    bool(CLAP_CALL *registerFd)(const Host *host, int fd, std::uint32_t flags);
    bool(CLAP_CALL *modifyFd)(const Host *host, int fd, std::uint32_t flags);
    bool(CLAP_CALL *unregisterFd)(const Host *host, int fd);
};

// log
inline constexpr std::int32_t kLogDebug = 0;
// The numbers rise with gravity up to `kLogFatal`. The two after it name the side that broke the
// rules, so a filter such as "at least error" lets them through too.
inline constexpr std::int32_t kLogInfo = 1;
inline constexpr std::int32_t kLogWarning = 2;
inline constexpr std::int32_t kLogError = 3;
inline constexpr std::int32_t kLogFatal = 4;
inline constexpr std::int32_t kLogHostMisbehaving = 5;
inline constexpr std::int32_t kLogPluginMisbehaving = 6;

// The text may come from several threads, the audio thread included, so the host's side has to
// cope with that.
struct HostLog {
    void(CLAP_CALL *log)(const Host *host, std::int32_t severity, const char *message);
};

// ---- Presets -----------------------------------------------------------------------------------
// The preset-discovery factory, through which a host indexes the presets a module offers, and the
// preset-load extension, through which it loads one into a plug-in.

inline constexpr char kPresetDiscoveryFactoryId[] = "clap.preset-discovery-factory/2";
// The earlier spelling of the id above. A host that only knows this one finds nothing unless
// `getFactory` answers to it as well.
inline constexpr char kPresetDiscoveryFactoryIdCompat[] = "clap.preset-discovery-factory/draft-2";
inline constexpr char kExtPresetLoad[] = "clap.preset-load/2";
inline constexpr char kExtPresetLoadCompat[] = "clap.preset-load.draft/2";

// Where presets live: files, or inside the plug-in itself (then the location is null and a preset
// is found by its load key).
inline constexpr std::uint32_t kPresetLocationFile = 0;
// Travels as `locationKind` beside a location and a load key. For this kind the location is null,
// so code that opens it as a path has to branch first.
inline constexpr std::uint32_t kPresetLocationPlugin = 1;

inline constexpr std::uint32_t kPresetIsFactoryContent = 1u << 0;
inline constexpr std::uint32_t kPresetIsUserContent = 1u << 1;

// A bare id is not enough, since a preset may belong to plug-ins of different formats; `abi` says
// how `id` is to be read.
struct UniversalPluginId {
    const char *abi;  // "clap" for a CLAP plug-in's id
    const char *id;
};

// The host's ear during `getMetadata`: the provider calls these functions as it reads, and nothing
// is returned as a record.
struct PresetMetadataReceiver {
    void *receiverData;
    void(CLAP_CALL *onError)(const PresetMetadataReceiver *receiver, std::int32_t osError, const char *message);
    // Opens a preset; the calls after it describe that preset until the next `beginPreset`. A file
    // with two presets gives two such runs, told apart by `loadKey`. False asks the provider to
    // stop.
    bool(CLAP_CALL *beginPreset)(const PresetMetadataReceiver *receiver, const char *name, const char *loadKey);
    void(CLAP_CALL *addPluginId)(const PresetMetadataReceiver *receiver, const UniversalPluginId *pluginId);
    void(CLAP_CALL *setSoundpackId)(const PresetMetadataReceiver *receiver, const char *soundpackId);
    void(CLAP_CALL *setFlags)(const PresetMetadataReceiver *receiver, std::uint32_t flags);
    void(CLAP_CALL *addCreator)(const PresetMetadataReceiver *receiver, const char *creator);
    void(CLAP_CALL *setDescription)(const PresetMetadataReceiver *receiver, const char *description);
    void(CLAP_CALL *setTimestamps)(const PresetMetadataReceiver *receiver, std::uint64_t creationTime,
                                   std::uint64_t modificationTime);
    void(CLAP_CALL *addFeature)(const PresetMetadataReceiver *receiver, const char *feature);
    void(CLAP_CALL *addExtraInfo)(const PresetMetadataReceiver *receiver, const char *key, const char *value);
};

// Declared to the indexer so that a host can pick out files by extension, written without the dot.
struct PresetFiletype {
    const char *name;
    const char *description;
    const char *fileExtension;
};

// `kind` decides how to read `location`: a file or folder path for `kPresetLocationFile`, null for
// `kPresetLocationPlugin`. `flags` takes the preset content bits above.
struct PresetLocation {
    std::uint32_t flags;
    const char *name;
    std::uint32_t kind;
    const char *location;
};

// Declared once under its `id`; presets then refer to it through `setSoundpackId`.
struct PresetSoundpack {
    std::uint32_t flags;
    const char *id;
    const char *name;
    const char *description;
    const char *homepageUrl;
    const char *vendor;
    const char *imagePath;
    std::uint64_t releaseTimestamp;
};

// Can be read from the factory without creating a provider; its `id` is what `create` takes.
struct PresetProviderDescriptor {
    Version clapVersion;
    const char *id;
    const char *name;
    const char *vendor;
};

// The provider declares its file types, locations and soundpacks to the indexer during `init`. The
// host then calls `getMetadata` for what it finds there.
struct PresetProvider {
    const PresetProviderDescriptor *descriptor;
    void *providerData;
    bool(CLAP_CALL *init)(const PresetProvider *provider);
    void(CLAP_CALL *destroy)(const PresetProvider *provider);
    bool(CLAP_CALL *getMetadata)(const PresetProvider *provider, std::uint32_t locationKind, const char *location,
                                 const PresetMetadataReceiver *receiver);
    const void *(CLAP_CALL *getExtension)(const PresetProvider *provider, const char *extensionId);
};

// The host's half, bound to a provider when that is created. It has to outlive the provider, which
// calls back into it.
struct PresetIndexer {
    Version clapVersion;
    const char *name;
    const char *vendor;
    const char *url;
    const char *version;
    void *indexerData;
    bool(CLAP_CALL *declareFiletype)(const PresetIndexer *indexer, const PresetFiletype *filetype);
    bool(CLAP_CALL *declareLocation)(const PresetIndexer *indexer, const PresetLocation *location);
    bool(CLAP_CALL *declareSoundpack)(const PresetIndexer *indexer, const PresetSoundpack *soundpack);
    const void *(CLAP_CALL *getExtension)(const PresetIndexer *indexer, const char *extensionId);
};

// Works like `PluginFactory`: count, descriptor by index, then create by id. Its object also still
// needs `init`, and is freed through its own `destroy`.
struct PresetDiscoveryFactory {
    std::uint32_t(CLAP_CALL *count)(const PresetDiscoveryFactory *factory);
    const PresetProviderDescriptor *(CLAP_CALL *getDescriptor)(const PresetDiscoveryFactory *factory,
                                                               std::uint32_t index);
    const PresetProvider *(CLAP_CALL *create)(const PresetDiscoveryFactory *factory, const PresetIndexer *indexer,
                                              const char *providerId);
};

// Takes the same kind, location and load key that discovery reported, so a host can pass them on
// unchanged.
struct PluginPresetLoad {
    bool(CLAP_CALL *fromLocation)(const Plugin *plugin, std::uint32_t locationKind, const char *location,
                                  const char *loadKey);
};

// The plug-in reports the outcome with the same three values, which lets the host tell which
// preset it concerns.
struct HostPresetLoad {
    void(CLAP_CALL *onError)(const Host *host, std::uint32_t locationKind, const char *location, const char *loadKey,
                             std::int32_t osError, const char *message);
    void(CLAP_CALL *loaded)(const Host *host, std::uint32_t locationKind, const char *location, const char *loadKey);
};

// ---- Layouts -----------------------------------------------------------------------------------
// What other hosts and plug-ins were compiled with, for the three targets we build: 64-bit
// pointers on Linux x86_64 and 64-bit Windows, 32-bit pointers on 32-bit Windows (where 64-bit
// integers and doubles still sit on 8-byte boundaries inside records).

inline constexpr bool kWide = sizeof(void *) == 8;
// Picks the number for the pointer size being compiled: `bySize(24, 40)` is 40 in a 64-bit build
// and 24 in a 32-bit one.
constexpr std::size_t bySize(std::size_t narrow, std::size_t wide) {
    return kWide ? wide : narrow;
}

// `bySize` treats everything that is not 8 as narrow, so other pointer sizes are stopped here.
static_assert(sizeof(void *) == 4 || sizeof(void *) == 8);
// `bool` stands in records and return values that other compilers share, so its size matters as
// much as that of `double`.
static_assert(sizeof(bool) == 1 && sizeof(double) == 8);

static_assert(sizeof(Version) == 12);
// Narrow: 12 bytes of version and three pointers of 4 make 24. Wide: 12, 4 of padding and three
// pointers of 8 make 40.
static_assert(sizeof(PluginEntry) == bySize(24, 40) && offsetof(PluginEntry, init) == bySize(12, 16));
static_assert(sizeof(PluginFactory) == bySize(12, 24));
static_assert(sizeof(PluginDescriptor) == bySize(48, 88) && offsetof(PluginDescriptor, id) == bySize(12, 16) &&
              offsetof(PluginDescriptor, features) == bySize(44, 80));
static_assert(sizeof(Host) == bySize(48, 88) && offsetof(Host, getExtension) == bySize(32, 56) &&
              offsetof(Host, requestCallback) == bySize(44, 80));
// Twelve pointers in a row; `process` is the tenth, so it lies nine pointers in, at 36 or 72.
static_assert(sizeof(Plugin) == bySize(48, 96) && offsetof(Plugin, init) == bySize(8, 16) &&
              offsetof(Plugin, process) == bySize(36, 72) && offsetof(Plugin, onMainThread) == bySize(44, 88));

static_assert(sizeof(EventHeader) == 16 && offsetof(EventHeader, time) == 4 && offsetof(EventHeader, spaceId) == 8 &&
              offsetof(EventHeader, type) == 10 && offsetof(EventHeader, flags) == 12);
static_assert(sizeof(NoteEvent) == 40 && offsetof(NoteEvent, noteId) == 16 && offsetof(NoteEvent, portIndex) == 20 &&
              offsetof(NoteEvent, channel) == 22 && offsetof(NoteEvent, key) == 24 &&
              offsetof(NoteEvent, velocity) == 32);
static_assert(sizeof(NoteExpressionEvent) == 40 && offsetof(NoteExpressionEvent, value) == 32);
// Wide: `paramId` ends at 20, padding leads to `cookie` at 24, and the key ends at 42, so the
// value goes to 48. Narrow: `cookie` needs no gap, and the value lands on 40.
static_assert(sizeof(ParamValueEvent) == bySize(48, 56) && offsetof(ParamValueEvent, paramId) == 16 &&
              offsetof(ParamValueEvent, cookie) == bySize(20, 24) &&
              offsetof(ParamValueEvent, noteId) == bySize(24, 32) && offsetof(ParamValueEvent, key) == bySize(32, 40) &&
              offsetof(ParamValueEvent, value) == bySize(40, 48));
// Tied to the record above and not to numbers, so the two cannot drift apart.
static_assert(sizeof(ParamModEvent) == sizeof(ParamValueEvent) &&
              offsetof(ParamModEvent, amount) == offsetof(ParamValueEvent, value));
static_assert(sizeof(ParamGestureEvent) == 20 && offsetof(ParamGestureEvent, paramId) == 16);
static_assert(sizeof(TransportEvent) == 104 && offsetof(TransportEvent, songPosBeats) == 24 &&
              offsetof(TransportEvent, tempo) == 40 && offsetof(TransportEvent, barStart) == 88 &&
              offsetof(TransportEvent, barNumber) == 96 && offsetof(TransportEvent, timeSignatureDenominator) == 102);
static_assert(sizeof(MidiEvent) == 24 && offsetof(MidiEvent, portIndex) == 16 && offsetof(MidiEvent, data) == 18);
static_assert(sizeof(MidiSysexEvent) == bySize(28, 40) && offsetof(MidiSysexEvent, buffer) == bySize(20, 24) &&
              offsetof(MidiSysexEvent, size) == bySize(24, 32));
static_assert(sizeof(Midi2Event) == 36 && offsetof(Midi2Event, data) == 20);
static_assert(sizeof(InputEvents) == bySize(12, 24) && sizeof(OutputEvents) == bySize(8, 16));

// The mask is a 64-bit integer and sits on an 8-byte boundary in both builds: 16 after two narrow
// pointers and two counts, 24 after two wide ones.
static_assert(sizeof(AudioBuffer) == bySize(24, 32) && offsetof(AudioBuffer, channelCount) == bySize(8, 16) &&
              offsetof(AudioBuffer, constantMask) == bySize(16, 24));
static_assert(sizeof(Process) == bySize(40, 64) && offsetof(Process, framesCount) == 8 &&
              offsetof(Process, transport) == bySize(12, 16) && offsetof(Process, audioOutputs) == bySize(20, 32) &&
              offsetof(Process, audioInputsCount) == bySize(24, 40) && offsetof(Process, inEvents) == bySize(32, 48) &&
              offsetof(Process, outEvents) == bySize(36, 56));
static_assert(sizeof(InputStream) == bySize(8, 16) && sizeof(OutputStream) == bySize(8, 16));

static_assert(sizeof(AudioPortInfo) == bySize(276, 288) && offsetof(AudioPortInfo, name) == 4 &&
              offsetof(AudioPortInfo, flags) == 260 && offsetof(AudioPortInfo, channelCount) == 264 &&
              offsetof(AudioPortInfo, portType) == bySize(268, 272) &&
              offsetof(AudioPortInfo, inPlacePair) == bySize(272, 280));
static_assert(sizeof(NotePortInfo) == 268 && offsetof(NotePortInfo, name) == 12);
// The total is 1320 in both builds: the narrow pointer saves four bytes, and padding before
// `minValue` uses them up again.
static_assert(sizeof(ParamInfo) == 1320 && offsetof(ParamInfo, cookie) == 8 &&
              offsetof(ParamInfo, name) == bySize(12, 16) && offsetof(ParamInfo, module) == bySize(268, 272) &&
              offsetof(ParamInfo, minValue) == 1296 && offsetof(ParamInfo, defaultValue) == 1312);
static_assert(sizeof(Window) == bySize(8, 16) && offsetof(Window, x11) == bySize(4, 8));
static_assert(sizeof(GuiResizeHints) == 12 && offsetof(GuiResizeHints, aspectRatioWidth) == 4);

// From here on most records are tables of pointers, so the size is the number of entries. That
// catches an added or dropped function but not two swapped ones; keep the order by hand.
static_assert(sizeof(PluginAudioPorts) == 2 * sizeof(void *) && sizeof(PluginNotePorts) == 2 * sizeof(void *));
static_assert(sizeof(PluginParams) == 6 * sizeof(void *) && sizeof(HostParams) == 3 * sizeof(void *));
static_assert(sizeof(PluginState) == 2 * sizeof(void *) && sizeof(HostState) == sizeof(void *));
// `setParent` is the eleventh entry; pinning it also catches an entry that moved from one half of
// the table to the other.
static_assert(sizeof(PluginGui) == 15 * sizeof(void *) && offsetof(PluginGui, setParent) == 10 * sizeof(void *) &&
              sizeof(HostGui) == 5 * sizeof(void *));
static_assert(sizeof(PluginLatency) == sizeof(void *) && sizeof(HostLatency) == sizeof(void *) &&
              sizeof(PluginRender) == 2 * sizeof(void *));
static_assert(sizeof(HostThreadCheck) == 2 * sizeof(void *));
static_assert(sizeof(PluginTimerSupport) == sizeof(void *) && sizeof(HostTimerSupport) == 2 * sizeof(void *));
static_assert(sizeof(PluginPosixFdSupport) == sizeof(void *) && sizeof(HostPosixFdSupport) == 3 * sizeof(void *));
static_assert(sizeof(HostLog) == sizeof(void *));
// Eleven entries: the receiver's data pointer and ten functions.
static_assert(sizeof(UniversalPluginId) == 2 * sizeof(void *) && sizeof(PresetMetadataReceiver) == 11 * sizeof(void *));
static_assert(sizeof(PresetLocation) == bySize(16, 32) && offsetof(PresetLocation, location) == bySize(12, 24));
static_assert(sizeof(PresetProviderDescriptor) == bySize(24, 40) &&
              offsetof(PresetProviderDescriptor, id) == bySize(12, 16));
static_assert(sizeof(PresetProvider) == 6 * sizeof(void *) &&
              offsetof(PresetProvider, getMetadata) == 4 * sizeof(void *));
// Version, padding, five pointers and `declareFiletype` put `declareLocation` at 16 + 6 * 8 = 64
// in a wide build, and at 12 + 6 * 4 = 36 in a narrow one.
static_assert(sizeof(PresetIndexer) == bySize(48, 88) && offsetof(PresetIndexer, declareLocation) == bySize(36, 64));
static_assert(sizeof(PresetDiscoveryFactory) == 3 * sizeof(void *) && sizeof(PluginPresetLoad) == sizeof(void *) &&
              sizeof(HostPresetLoad) == 2 * sizeof(void *));

}  // namespace clap

// A module exports this record, by this plain C name.
#if defined(_WIN32)
#define CLAP_EXPORT __declspec(dllexport)
#else
// Keeps the symbol visible even when the module is built with hidden visibility as the default;
// otherwise a loader could not find `clap_entry`.
#define CLAP_EXPORT __attribute__((visibility("default")))
#endif
