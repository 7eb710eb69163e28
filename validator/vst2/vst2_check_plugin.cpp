// Checks of the plug-in's record and dispatcher: what it declares, every opcode with harmless
// arguments, null pointers, odd indices and values, and the length of every text it gives.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "validator/parent_window.h"
#include "validator/vst2/vst2_check_support.h"
#include "validator/vst2/vst2_checks.h"

namespace quorvane::host::validator {
namespace {

// The cast makes a negative value print as its 32 bits: -1 becomes 0xFFFFFFFF. The text takes 10
// characters and a terminator, within the 16 available.
std::string hex32(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string fourCharacters(std::int32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// What an opcode's pointer argument is, and so what the checks hand it.
enum class Pointer {
    None,          // no pointer
    TextOut,       // a text buffer the plug-in fills
    Record,        // a record the plug-in reads or fills (zeroed)
    TextIn,        // a text the plug-in reads
    PointerOut,    // a pointer the plug-in stores (ERect**, void** of a chunk)
    Events,        // an empty VstEvents list
    Arrangements,  // input arrangement in `value`, output arrangement in `ptr`
    // Two pointers the plug-in stores: one through the address in `value`, one through the address
    // in `ptr`.
    ArrangementOut,
};

// The tables fill this by position, so the order of the fields matters: {effSetBlockSize,
// Pointer::None, 0, 512} puts 512 in `value`, and a sample rate needs two zeros before it to land
// in `opt`. An entry with just an opcode sends zeros and no pointer.
struct Call {
    std::int32_t opcode;
    Pointer pointer = Pointer::None;
    std::int32_t index = 0;
    vst2::intptr value = 0;
    float opt = 0.0f;
    // Read for Pointer::TextIn alone; it points at a literal and owns nothing.
    const char *text = "";
};

// Every opcode of the interface with the arguments a well-behaved host gives it, with the plug-in
// suspended. effOpen, effClose and the editor's open and close have checks of their own;
// effMainsChanged and the process-time opcodes are sent around a render.
const std::vector<Call> &suspendedCalls() {
    // Built once, on the first call, and shared by both passes of runEveryOpcode. The entries are
    // sent in the order written, so each one meets the state the earlier ones left.
    static const std::vector<Call> calls = {
        {vst2::effSetProgram},
        {vst2::effGetProgram},
        {vst2::effSetProgramName, Pointer::TextIn, 0, 0, 0.0f, "Checked"},
        {vst2::effGetProgramName, Pointer::TextOut},
        {vst2::effGetParamLabel, Pointer::TextOut},
        {vst2::effGetParamDisplay, Pointer::TextOut},
        {vst2::effGetParamName, Pointer::TextOut},
        {vst2::effGetVu},
        {vst2::effSetSampleRate, Pointer::None, 0, 0, 44100.0f},
        {vst2::effSetBlockSize, Pointer::None, 0, 512},
        {vst2::effEditGetRect, Pointer::PointerOut},
        {vst2::effEditDraw, Pointer::Record},
        {vst2::effEditMouse},
        {vst2::effEditKey},
        {vst2::effEditIdle},
        {vst2::effEditTop},
        {vst2::effEditSleep},
        {vst2::effIdentify},
        {vst2::effGetChunk, Pointer::PointerOut, 0},
        {vst2::effGetChunk, Pointer::PointerOut, 1},
        {vst2::effCanBeAutomated},
        {vst2::effString2Parameter, Pointer::TextIn, 0, 0, 0.0f, "0.5"},
        {vst2::effGetNumProgramCategories},
        {vst2::effGetProgramNameIndexed, Pointer::TextOut, 0, -1},
        {vst2::effCopyProgram},
        {vst2::effConnectInput, Pointer::None, 0, 1},
        {vst2::effConnectOutput, Pointer::None, 0, 1},
        {vst2::effGetInputProperties, Pointer::Record},
        {vst2::effGetOutputProperties, Pointer::Record},
        {vst2::effGetPlugCategory},
        {vst2::effGetCurrentPosition},
        {vst2::effGetDestinationBuffer},
        {vst2::effOfflineNotify},
        {vst2::effOfflinePrepare},
        {vst2::effOfflineRun},
        {vst2::effProcessVarIo},
        {vst2::effSetSpeakerArrangement, Pointer::Arrangements},
        {vst2::effSetBlockSizeAndSampleRate, Pointer::None, 0, 512, 44100.0f},
        {vst2::effSetBypass},
        {vst2::effGetEffectName, Pointer::TextOut},
        {vst2::effGetErrorText, Pointer::TextOut},
        {vst2::effGetVendorString, Pointer::TextOut},
        {vst2::effGetProductString, Pointer::TextOut},
        {vst2::effGetVendorVersion},
        {vst2::effVendorSpecific},
        {vst2::effCanDo, Pointer::TextIn, 0, 0, 0.0f, "receiveVstMidiEvent"},
        {vst2::effGetTailSize},
        {vst2::effIdle},
        {vst2::effGetIcon},
        {vst2::effSetViewPosition},
        {vst2::effGetParameterProperties, Pointer::Record},
        {vst2::effKeysRequired},
        {vst2::effGetVstVersion},
        {vst2::effEditKeyDown},
        {vst2::effEditKeyUp},
        {vst2::effSetEditKnobMode},
        {vst2::effGetMidiProgramName, Pointer::Record},
        {vst2::effGetCurrentMidiProgram, Pointer::Record},
        {vst2::effGetMidiProgramCategory, Pointer::Record},
        {vst2::effHasMidiProgramsChanged},
        {vst2::effGetMidiKeyName, Pointer::Record},
        {vst2::effBeginSetProgram},
        {vst2::effEndSetProgram},
        {vst2::effGetSpeakerArrangement, Pointer::ArrangementOut},
        {vst2::effShellGetNextPlugin, Pointer::TextOut},
        {vst2::effSetTotalSampleToProcess, Pointer::None, 0, 512},
        {vst2::effSetPanLaw, Pointer::None, 0, 0, 1.0f},
        {vst2::effBeginLoadBank, Pointer::Record},
        {vst2::effBeginLoadProgram, Pointer::Record},
        {vst2::effSetProcessPrecision},
        {vst2::effGetNumMidiInputChannels},
        {vst2::effGetNumMidiOutputChannels},
        // Opcodes past the interface's last: a plug-in answers what it does not know with 0.
        {80},
        {81},
        {128},
        {1000},
        {-1},
    };
    return calls;
}

// The same for the opcodes a host sends while the plug-in runs.
const std::vector<Call> &runningCalls() {
    // Sent between resume and the render in runEveryOpcode, with effStartProcess first.
    // effStopProcess is not listed because it has to follow the render.
    static const std::vector<Call> calls = {
        {vst2::effStartProcess},
        {vst2::effProcessEvents, Pointer::Events},
        {vst2::effGetVu},
        {vst2::effGetTailSize},
    };
    return calls;
}

// Requests that reach a plug-in's editor. A plug-in with an editor may need a display to answer
// them (some build a window to measure it), and no host sends them where there is none.
bool isEditorRequest(std::int32_t opcode) {
    // The first part is a range over consecutive editor opcodes with open and close cut out of it;
    // the two key opcodes have numbers outside that range and are named separately.
    return (opcode >= vst2::effEditGetRect && opcode <= vst2::effEditSleep && opcode != vst2::effEditOpen &&
            opcode != vst2::effEditClose) ||
           opcode == vst2::effEditKeyDown || opcode == vst2::effEditKeyUp;
}

// Gives the index, and the text where there is one, but not `value` or `opt`: the
// effSetProgramName entry ends in (0, "Checked"), while effSetBlockSize ends in (0) although it
// carries 512.
std::string describe(const Call &call) {
    std::string text = opcodeName(call.opcode) + "(" + std::to_string(call.index);
    if (call.pointer == Pointer::TextIn) text += ", \"" + std::string(call.text) + "\"";
    return text + ")";
}

// Makes one call. With `nullPointers`, every pointer argument is null instead.
vst2::intptr makeCall(Probe &probe, Vst2Instance &instance, const Call &call, bool nullPointers) {
    // Every buffer here is local and fresh for each call, so nothing one opcode writes reaches the
    // next, and the addresses handed over are valid only until this function returns.
    std::vector<unsigned char> record(GuardedBuffer::kSize, 0);
    std::vector<unsigned char> second(GuardedBuffer::kSize, 0);
    void *stored = nullptr;
    void *storedToo = nullptr;
    // Four zeros of pointer size read as a VstEvents with a count of 0, a null reserved field and
    // two null event pointers.
    std::vector<vst2::intptr> emptyList(4, 0);
    void *ptr = nullptr;
    // A copy, because the arrangement cases replace it with an address while the table entry stays
    // as it is.
    vst2::intptr value = call.value;
    switch (call.pointer) {
    case Pointer::None:
        break;
    case Pointer::TextOut:
    case Pointer::Record:
        ptr = record.data();
        break;
    case Pointer::TextIn:
        // The copy stops one byte short of a buffer that began as zeros, so the text is terminated
        // whatever its length. The plug-in gets this writable copy, not the literal.
        std::strncpy(reinterpret_cast<char *>(record.data()), call.text, record.size() - 1);
        ptr = record.data();
        break;
    case Pointer::PointerOut:
        // The plug-in stores an address of its own here; the memory behind it stays the plug-in's
        // and is not freed by the check.
        ptr = &stored;
        break;
    case Pointer::Events:
        ptr = emptyList.data();
        break;
    case Pointer::Arrangements:
        // The interface passes the input arrangement as an address inside the integer argument,
        // hence the cast.
        value = reinterpret_cast<vst2::intptr>(second.data());
        ptr = record.data();
        break;
    case Pointer::ArrangementOut:
        value = reinterpret_cast<vst2::intptr>(&storedToo);
        ptr = &stored;
        break;
    }
    // Applied after the switch, so one table serves both passes. The two arrangement kinds also
    // carry an address in `value`, which has to become 0 too, or half of the pointers would still
    // be real.
    if (nullPointers && call.pointer != Pointer::None) {
        ptr = nullptr;
        if (call.pointer == Pointer::Arrangements || call.pointer == Pointer::ArrangementOut) value = 0;
        probe.step(describe(call) + " with a null pointer");
    } else {
        probe.step(describe(call));
    }
    const vst2::intptr answer = instance.dispatch(call.opcode, call.index, value, ptr, call.opt);
    // For effGetChunk the answer is the chunk's size in bytes. In the null pass the plug-in had
    // nowhere to store an address, so there is nothing to send back.
    if (!nullPointers && call.opcode == vst2::effGetChunk && answer > 0 && stored != nullptr) {
        // A chunk goes back as a host stores and restores it: copied, since the plug-in may free
        // its own memory when it takes a chunk.
        const auto size = static_cast<std::size_t>(std::min<vst2::intptr>(answer, 64 << 20));
        std::vector<unsigned char> chunk(static_cast<const unsigned char *>(stored),
                                         static_cast<const unsigned char *>(stored) + size);
        probe.step("effSetChunk(" + std::to_string(call.index) + ") with the " + std::to_string(size) +
                   "-byte chunk it gave");
        // Uses the index the chunk was fetched with, since 0 means the whole bank and 1 the
        // current program; a chunk of one kind must not be restored as the other.
        instance.dispatch(vst2::effSetChunk, call.index, static_cast<vst2::intptr>(size), chunk.data());
    }
    return answer;
}

// Expects a suspended instance and leaves it suspended. The block size of 512 matches what the
// callers set the instance to.
void renderOneBlock(Probe &probe, Vst2Instance &instance, const std::string &where) {
    AudioBuffers buffers(instance, 512);
    instance.resume();
    buffers.render(probe, instance, 512, where);
    instance.suspend();
}

// One pass over both tables: the suspended calls first, then resume, the running calls, a render,
// a stop and a second start. Most answers are not judged; the pass shows that the plug-in survives
// the calls and still renders afterwards.
void runEveryOpcode(Probe &probe, bool nullPointers) {
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 512);
    // A plug-in without an editor gets the editor opcodes even where there is no display, as it
    // has no window to build for them. One with an editor gets them only if a display is named.
    const bool editorRequests = !instance->identity().hasFlag(vst2::effFlagsHasEditor) || ParentWindow::displayNamed();
    if (!editorRequests) probe.note("no editor requests: the plug-in has an editor and there is no display");
    for (const Call &call : suspendedCalls()) {
        // A call without a pointer would be the same in both passes, so the null pass leaves it
        // out.
        if (nullPointers && call.pointer == Pointer::None) continue;
        if (!editorRequests && isEditorRequest(call.opcode)) continue;
        makeCall(probe, *instance, call, nullPointers);
    }
    // The calls changed the rate and block size; they end where the instance began.
    instance->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    instance->dispatch(vst2::effSetBlockSize, 0, 512);
    AudioBuffers buffers(*instance, 512);
    probe.step("effMainsChanged(1)");
    instance->resume();
    for (const Call &call : runningCalls()) {
        // In the null pass this leaves effProcessEvents alone, sent with a null event list.
        if (!nullPointers || call.pointer != Pointer::None) makeCall(probe, *instance, call, nullPointers);
    }
    // Rendering comes after all the calls so that damage they did to the plug-in's state can show
    // up in the output.
    buffers.render(probe, *instance, 512, "after every opcode");
    probe.step("effStopProcess");
    // Sent before the suspend below, the reverse of the starting order, in which the plug-in is
    // resumed before effStartProcess.
    instance->dispatch(vst2::effStopProcess);
    probe.step("effMainsChanged(0)");
    instance->suspend();
    // A second resume and render show that the plug-in can start again after a full stop.
    renderOneBlock(probe, *instance, "after every opcode, resumed again");
}

}  // namespace

// Works on the raw record instead of a Vst2Instance, testing each field before anything relies on
// it: the pointer, then the magic, then the dispatcher, then the counts and functions. The
// dispatcher is not called until those tests have passed or their fault is known to be survivable.
void checkEntryPoint(Probe &probe) {
    probe.rule("the entry point returns a VST 2 effect record");
    Subject subject(probe);
    probe.step("calling the entry point");
    vst2::AEffect *effect = subject.module().entry()(&hostCallback);
    // The next line reads through the pointer, so this depends on failFatally not returning.
    if (effect == nullptr) probe.failFatally("the entry point returned no effect");
    // Comes before the other fields because they mean nothing if this is not an effect record.
    if (effect->magic != vst2::kEffectMagic) {
        probe.failFatally("the record's magic is " + hex32(effect->magic) +
                          "; the interface requires 'VstP' (0x56737450)");
    }
    if (effect->dispatcher == nullptr) probe.failFatally("dispatcher is null; every effect has one");
    const std::int32_t flags = effect->flags;
    // A record with these faults is not handed to effClose: nothing of it can be trusted. Counts
    // out of range leave nothing to check; a missing function leaves the other checks to run.
    std::string fault;
    // Separates two ways out. A fatal fault is raised at once, without effOpen or effClose. Any
    // other is kept in `fault` until the effect has been opened and closed, so the instance is not
    // left behind.
    bool fatal = false;
    // The chain keeps the first fault it finds: a record with negative counts and a null
    // processReplacing is reported for its counts. Range faults come first because they are the
    // fatal ones.
    if (effect->numParams < 0 || effect->numPrograms < 0) {
        fault = "numParams is " + std::to_string(effect->numParams) + " and numPrograms " +
                std::to_string(effect->numPrograms) + "; counts cannot be negative";
        fatal = true;
    } else if (effect->numInputs < 0 || effect->numOutputs < 0 || effect->numInputs > Vst2Instance::kMaxChannels ||
               effect->numOutputs > Vst2Instance::kMaxChannels) {
        fault = "numInputs is " + std::to_string(effect->numInputs) + " and numOutputs " +
                std::to_string(effect->numOutputs) + "; channel counts run from 0 to " +
                std::to_string(Vst2Instance::kMaxChannels);
        fatal = true;
    } else if ((flags & vst2::effFlagsCanReplacing) != 0 && effect->processReplacing == nullptr) {
        fault = "processReplacing is null although effFlagsCanReplacing is set";
    } else if ((flags & vst2::effFlagsCanDoubleReplacing) != 0 && effect->processDoubleReplacing == nullptr) {
        fault = "processDoubleReplacing is null although effFlagsCanDoubleReplacing is set";
    } else if ((flags & vst2::effFlagsCanReplacing) == 0 && effect->process == nullptr) {
        // A null process is accepted when effFlagsCanReplacing is set, since processReplacing,
        // tested above, does the rendering then.
        fault = "process is null and effFlagsCanReplacing is clear: the effect has nothing to render with";
    } else if (effect->numParams > 0 && (effect->setParameter == nullptr || effect->getParameter == nullptr)) {
        // When both functions are null, setParameter is the one named. An effect without
        // parameters may leave both null.
        fault = std::string(effect->setParameter == nullptr ? "setParameter" : "getParameter") +
                " is null although the effect has " + std::to_string(effect->numParams) + " parameters";
    }
    if (fatal) probe.failFatally(fault);

    // The record is read before effClose deletes it.
    const std::string summary = "id '" + fourCharacters(effect->uniqueID) + "', " + std::to_string(effect->numParams) +
                                " parameters, " + std::to_string(effect->numPrograms) + " programs, " +
                                std::to_string(effect->numInputs) + " in, " + std::to_string(effect->numOutputs) +
                                " out, flags " + hex32(flags);
    // The category and version are requested between effOpen and effClose, when a plug-in must be
    // ready to answer. No sample rate is set and nothing is resumed, as these questions need no
    // processing.
    probe.step("effOpen");
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
    probe.step("effGetPlugCategory");
    const vst2::intptr category = effect->dispatcher(effect, vst2::effGetPlugCategory, 0, 0, nullptr, 0.0f);
    probe.step("effGetVstVersion");
    const vst2::intptr version = effect->dispatcher(effect, vst2::effGetVstVersion, 0, 0, nullptr, 0.0f);
    probe.step("effClose");
    // From here on `effect` must not be read. What the lines below report was copied beforehand:
    // the summary, the category and the version.
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    // The fault kept from the record's functions is raised now that the effect is closed, and it
    // takes precedence over a bad category.
    if (!fault.empty()) probe.fail(fault);
    // Both ends are valid, so 0 and 11 pass while -1 and 12 fail. The version is merely reported,
    // with no range demanded of it.
    if (category < vst2::kPlugCategUnknown || category > vst2::kPlugCategGenerator) {
        probe.fail("effGetPlugCategory answered " + std::to_string(category) + "; categories run from 0 to 11");
    }
    probe.note(summary + ", category " + std::to_string(category) + ", VST version " + std::to_string(version));
}

void checkDispatcher(Probe &probe) {
    probe.rule("a plug-in answers every opcode it is sent with harmless arguments");
    runEveryOpcode(probe, false);

    // effCanDo answers 1, 0 or -1; anything else is read as "yes" by some hosts and "no" by others.
    // The one exception hosts agree on: "hasCockosExtensions" is answered 0xbeef0000 by plug-ins
    // that have the host vendor's extensions, as that vendor asks.
    constexpr std::uint32_t kCockosAnswer = 0xbeef0000u;
    // A new subject and instance, so the capability answers come from a plug-in that has not just
    // been through every opcode.
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 512);
    for (const char *capability :
         {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent", "plugAsChannelInsert",
          "offline", "bypass", "noRealTime", "MPE", "hasCockosExtensions", "", "not a capability of any plug-in"}) {
        probe.step(std::string("effCanDo(\"") + capability + "\")");
        const vst2::intptr answer = instance->canDo(capability);
        // Compares the low 32 bits only. A plug-in may return the value as a signed 32-bit number,
        // which widens to -1091633152, or as the unsigned 3203334144; both reduce to 0xbeef0000.
        const bool cockos = std::strcmp(capability, "hasCockosExtensions") == 0 &&
                            static_cast<std::uint32_t>(static_cast<std::uintptr_t>(answer)) == kCockosAnswer;
        // The exception is tied to that one question: 0xbeef0000 in reply to "offline" fails, as
        // does a 2 in reply to anything.
        if ((answer < -1 || answer > 1) && !cockos) {
            probe.fail(std::string("effCanDo(\"") + capability + "\") answered " + std::to_string(answer) +
                       "; the interface answers 1 (yes), 0 (don't know) or -1 (no)");
        }
    }
}

void checkNullPointers(Probe &probe) {
    probe.rule("a plug-in must not use a null pointer a host passes");
    runEveryOpcode(probe, true);
}

// Two answers are judged here: the current program has to exist, and a parameter has to stay
// finite. The other requests pass if the plug-in survives them, and the renders at the end show
// whether it still works.
void checkOddArguments(Probe &probe) {
    probe.rule("every index and value a host passes gets a harmless answer");
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 512);
    const PluginIdentity &id = instance->identity();
    // The largest index there is, 2147483647, catches code that adds to an index or multiplies it
    // before testing its range.
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max();

    // With 10 parameters the indices are -1, 10, 1010 and 2147483647: just below the range, just
    // above it, well past it and at the limit of the type.
    for (const std::int32_t index : {-1, id.numParams, id.numParams + 1000, huge}) {
        for (const std::int32_t opcode : {vst2::effGetParamName, vst2::effGetParamLabel, vst2::effGetParamDisplay,
                                          vst2::effCanBeAutomated, vst2::effGetParameterProperties}) {
            // A real buffer goes along, so the index is the one odd thing about the call. Opcodes
            // that take no pointer can ignore it.
            GuardedBuffer buffer(0xA5);
            probe.step(opcodeName(opcode) + "(" + std::to_string(index) + ") for a parameter that does not exist");
            instance->dispatch(opcode, index, 0, buffer.data());
        }
        probe.step("getParameter(" + std::to_string(index) + ") for a parameter that does not exist");
        // The value returned is dropped: no answer is wrong for a parameter that does not exist.
        instance->parameter(index);
        probe.step("setParameter(" + std::to_string(index) + ", 0.5) for a parameter that does not exist");
        instance->setParameter(index, 0.5f);
    }
    for (const std::int32_t index : {-1, id.numPrograms, huge}) {
        GuardedBuffer buffer(0xA5);
        probe.step("effGetProgramNameIndexed(" + std::to_string(index) + ") for a program that does not exist");
        instance->dispatch(vst2::effGetProgramNameIndexed, index, -1, buffer.data());
    }
    // The larger of the two counts lies past the end for both directions. With 2 inputs and 6
    // outputs the index is 6, whereas 2 would still name a real output.
    for (const std::int32_t index : {-1, std::max(id.numInputs, id.numOutputs), huge}) {
        for (const std::int32_t opcode : {vst2::effGetInputProperties, vst2::effGetOutputProperties}) {
            GuardedBuffer buffer(0xA5);
            probe.step(opcodeName(opcode) + "(" + std::to_string(index) + ") for a pin that does not exist");
            instance->dispatch(opcode, index, 0, buffer.data());
        }
    }
    // A program that does not exist is refused: the current program stays one that does.
    for (const vst2::intptr program : {vst2::intptr{-1}, vst2::intptr{id.numPrograms}, vst2::intptr{huge}}) {
        probe.step("effSetProgram(" + std::to_string(program) + ") for a program that does not exist");
        instance->dispatch(vst2::effSetProgram, 0, program);
        probe.step("effGetProgram");
        const vst2::intptr current = instance->dispatch(vst2::effGetProgram);
        // With 4 programs, answers 0 to 3 pass and 4 fails. A plug-in that declares no programs
        // has no right answer, so it is not judged.
        if (id.numPrograms > 0 && (current < 0 || current >= id.numPrograms)) {
            probe.fail("effGetProgram answered " + std::to_string(current) + " after effSetProgram(" +
                       std::to_string(program) + "); programs run from 0 to numPrograms - 1 (" +
                       std::to_string(id.numPrograms - 1) + ")");
        }
    }

    // Values outside 0 to 1, and values that are no numbers at all.
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int32_t checked = std::min(id.numParams, kMostItemsChecked);
    for (std::int32_t index = 0; index < checked; ++index) {
        // Kept so the parameter can be put back after its five odd values, and the next one is
        // tried with this one restored.
        const float before = instance->parameter(index);
        // NaN and the infinities come before -1 and 2, so the finite values also show whether a
        // parameter recovers from a NaN it was given.
        for (const float value : {nan, infinity, -infinity, -1.0f, 2.0f}) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%g", static_cast<double>(value));
            probe.step("setParameter(" + std::to_string(index) + ", " + shown + ")");
            instance->setParameter(index, value);
            probe.step("getParameter(" + std::to_string(index) + ")");
            const float now = instance->parameter(index);
            // What a plug-in makes of a value outside 0 to 1 is its own choice, but it must stay a number.
            // Handing back the very NaN or infinity it was given is only pedantic: what matters is
            // that the sound stays finite, which the render below checks.
            if (!std::isfinite(now)) {
                char answer[32];
                std::snprintf(answer, sizeof answer, "%g", static_cast<double>(now));
                const std::string fault = "getParameter(" + std::to_string(index) + ") answered " + answer +
                                          " after setParameter(" + std::to_string(index) + ", " + shown +
                                          "); a parameter's value is never NaN or infinite";
                // Severity depends on what went in. NaN answered after 2 is a failure, because the
                // plug-in made it out of an ordinary number; NaN answered after NaN is only
                // pedantic. An answer of 2 after 2, or of 1, never gets this far.
                if (std::isfinite(value)) probe.fail(fault);
                probe.pedantic(fault);
            }
        }
        instance->setParameter(index, before);
    }

    // Rates and block sizes no device has are the pedantic odd-sizes check's.
    instance->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    instance->dispatch(vst2::effSetBlockSize, 0, 512);
    instance->resume();
    AudioBuffers buffers(*instance, 512);
    // The empty block comes first, so the full block after it also shows that rendering nothing
    // did no lasting harm.
    buffers.render(probe, *instance, 0, "a block of 0 frames");
    buffers.render(probe, *instance, 512, "after odd indices and values");
    instance->suspend();
}

// The odd values are sent while the plug-in is suspended and replaced by ordinary ones before it
// resumes. The render therefore tests whether the plug-in recovers, not what it makes of a rate of
// NaN.
void checkOddSizes(Probe &probe) {
    probe.rule("rates and block sizes no device has get a harmless answer");
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 512);
    for (const float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", static_cast<double>(rate));
        probe.step(std::string("effSetSampleRate(") + shown + ")");
        instance->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, rate);
    }
    for (const vst2::intptr size : {vst2::intptr{0}, vst2::intptr{-1}}) {
        probe.step("effSetBlockSize(" + std::to_string(size) + ")");
        instance->dispatch(vst2::effSetBlockSize, 0, size);
    }
    // The loops end with a rate of NaN and a block size of -1 as the last values sent. Both must
    // be replaced before resume, where plug-ins commonly size buffers and work out coefficients.
    instance->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    instance->dispatch(vst2::effSetBlockSize, 0, 512);
    instance->resume();
    AudioBuffers buffers(*instance, 512);
    vst2::AEffect *effect = instance->effect();
    // The function is called directly below, so both the flag and the pointer are tested: a
    // plug-in can set one without the other.
    if (instance->identity().hasFlag(vst2::effFlagsCanReplacing) && effect->processReplacing != nullptr) {
        const PluginIdentity &id = instance->identity();
        // All channels, in and out, share these 16 samples. An ordinary loop from 0 up to -1
        // frames touches none of them.
        std::vector<float> channel(16, 0.0f);
        // The extra entry keeps the array from being empty when the plug-in has no channels, so
        // the call still receives a real address. With 2 inputs and 2 outputs there are 3 entries.
        std::vector<float *> pointers(static_cast<std::size_t>(std::max(id.numInputs, id.numOutputs)) + 1,
                                      channel.data());
        probe.step("processReplacing of -1 frames");
        // The same array serves as inputs and outputs, so the plug-in is asked to process in
        // place.
        effect->processReplacing(effect, pointers.data(), pointers.data(), -1);
    }
    buffers.render(probe, *instance, 512, "after rates of 0, -44100 and NaN, blocks of 0 and -1 frames");
    instance->suspend();
}

// Each text is fetched by requestText and measured by expectTextWithin against the limit for its
// kind. Pins are handled separately at the end, because their texts are fields inside a record and
// not whole buffers.
void checkTextLengths(Probe &probe) {
    probe.rule("a plug-in writes no text past the interface's length");
    Subject subject(probe);
    auto instance = subject.instance(44100.0, 512);
    const PluginIdentity &id = instance->identity();

    // Limits the work for plug-ins with very many parameters; the note at the end says when some
    // were left out.
    const std::int32_t params = std::min(id.numParams, kMostItemsChecked);
    for (std::int32_t index = 0; index < params; ++index) {
        for (const std::int32_t opcode : {vst2::effGetParamName, vst2::effGetParamLabel, vst2::effGetParamDisplay}) {
            expectTextWithin(probe, requestText(probe, *instance, opcode, index), opcode, index,
                             vst2::kParameterTextLength, "parameter texts");
        }
    }
    // effGetProgramName concerns the current program, so one request is enough; the loop below
    // goes through the others by index.
    expectTextWithin(probe, requestText(probe, *instance, vst2::effGetProgramName, 0), vst2::effGetProgramName, 0,
                     vst2::kProgramNameLength, "program names");
    const std::int32_t programs = std::min(id.numPrograms, kMostItemsChecked);
    for (std::int32_t index = 0; index < programs; ++index) {
        expectTextWithin(probe, requestText(probe, *instance, vst2::effGetProgramNameIndexed, index),
                         vst2::effGetProgramNameIndexed, index, vst2::kProgramNameLength, "program names");
    }
    expectTextWithin(probe, requestText(probe, *instance, vst2::effGetEffectName, 0), vst2::effGetEffectName, 0,
                     vst2::kEffectNameLength, "effect names");
    expectTextWithin(probe, requestText(probe, *instance, vst2::effGetVendorString, 0), vst2::effGetVendorString, 0,
                     vst2::kVendorStringLength, "vendor texts");
    expectTextWithin(probe, requestText(probe, *instance, vst2::effGetProductString, 0), vst2::effGetProductString, 0,
                     vst2::kProductStringLength, "product texts");

    // Pin properties: the record is 128 bytes, and each of its texts ends within its own field.
    for (const std::int32_t opcode : {vst2::effGetInputProperties, vst2::effGetOutputProperties}) {
        // Each opcode is paired with the count for its own direction, so only pins the plug-in
        // declares are requested.
        const std::int32_t pins =
            std::min(opcode == vst2::effGetInputProperties ? id.numInputs : id.numOutputs, kMostItemsChecked);
        for (std::int32_t index = 0; index < pins; ++index) {
            const std::string request = opcodeName(opcode) + "(" + std::to_string(index) + ")";
            // A written byte that happens to equal the fill looks untouched. Repeating the request
            // with a different fill exposes such bytes.
            for (const unsigned char pattern : GuardedBuffer::kPatterns) {
                GuardedBuffer buffer(pattern);
                probe.step(request);
                // An answer of 0 means the plug-in does not describe this pin, so its buffer is
                // not judged. The break leaves the loop over patterns, and the next pin is still
                // tried.
                if (instance->dispatch(opcode, index, 0, buffer.data()) == 0) break;
                // Tested before the texts: a write that reaches byte 129 has left the record,
                // whatever its labels hold.
                if (buffer.written() > sizeof(vst2::VstPinProperties)) {
                    probe.fail(request + " wrote " + std::to_string(buffer.written()) +
                               " bytes; VstPinProperties is 128 bytes");
                }
                const auto *bytes = static_cast<const unsigned char *>(buffer.data());
                const std::size_t label = buffer.terminator(sizeof(vst2::VstPinProperties::label));
                // terminator gives back the limit itself when it finds no zero. A label "Left"
                // gives 4 and passes; 64 characters with no zero give 64 and fail.
                if (label == sizeof(vst2::VstPinProperties::label)) {
                    probe.fail(request + " gave a label with no terminating zero within its 64 bytes");
                }
                const std::size_t shortOffset = offsetof(vst2::VstPinProperties, shortLabel);
                const std::size_t shortSize = sizeof(vst2::VstPinProperties::shortLabel);
                // A field that still holds nothing but the fill was never written. Without this
                // test, a plug-in that leaves out the short label would fail for the missing zero
                // in bytes it did not touch.
                const bool shortWritten = std::any_of(bytes + shortOffset, bytes + shortOffset + shortSize,
                                                      [pattern](unsigned char c) { return c != pattern; });
                // Looks for a zero in these 8 bytes alone: seven characters and a zero pass, while
                // eight characters fail even if the byte after the field is zero.
                if (shortWritten && std::find(bytes + shortOffset, bytes + shortOffset + shortSize, 0) ==
                                        bytes + shortOffset + shortSize) {
                    probe.fail(request + " gave a short label with no terminating zero within its 8 bytes");
                }
            }
        }
    }
    // Says that the result covers part of the parameters, so a pass is not taken as covering them
    // all.
    if (id.numParams > params) {
        probe.note("texts of the first " + std::to_string(params) + " of " + std::to_string(id.numParams) +
                   " parameters");
    }
}

}  // namespace quorvane::host::validator
