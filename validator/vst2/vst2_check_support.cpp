/*
 * Calls into a VST 2 plug-in and measures what it wrote into memory the checks own. A check makes
 * a Subject, which loads the module, takes instances from it and passes them to requestText,
 * sendEvents or AudioBuffers::render. Text and audio are measured alike: memory is filled with a
 * known bit pattern, the plug-in is called, and whatever no longer matches was written by it. A
 * step is named on the Probe before the plug-in is entered, so the name in force is that of the
 * call being made. Instances must go first, then the Subject, and the Probe must outlive both.
 */
#include "validator/vst2/vst2_check_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace quorvane::host::validator {
namespace {

// Indexed by opcode number, so position carries the meaning: effGetParamName is entry 8 because
// its opcode is 8. Removing or reordering one name would mislabel those after it. The size and the
// list must change together, as a list shorter than 80 would still compile and leave null pointers
// at the end.
constexpr std::array<const char *, 80> kOpcodeNames = {"effOpen",
                                                       "effClose",
                                                       "effSetProgram",
                                                       "effGetProgram",
                                                       "effSetProgramName",
                                                       "effGetProgramName",
                                                       "effGetParamLabel",
                                                       "effGetParamDisplay",
                                                       "effGetParamName",
                                                       "effGetVu",
                                                       "effSetSampleRate",
                                                       "effSetBlockSize",
                                                       "effMainsChanged",
                                                       "effEditGetRect",
                                                       "effEditOpen",
                                                       "effEditClose",
                                                       "effEditDraw",
                                                       "effEditMouse",
                                                       "effEditKey",
                                                       "effEditIdle",
                                                       "effEditTop",
                                                       "effEditSleep",
                                                       "effIdentify",
                                                       "effGetChunk",
                                                       "effSetChunk",
                                                       "effProcessEvents",
                                                       "effCanBeAutomated",
                                                       "effString2Parameter",
                                                       "effGetNumProgramCategories",
                                                       "effGetProgramNameIndexed",
                                                       "effCopyProgram",
                                                       "effConnectInput",
                                                       "effConnectOutput",
                                                       "effGetInputProperties",
                                                       "effGetOutputProperties",
                                                       "effGetPlugCategory",
                                                       "effGetCurrentPosition",
                                                       "effGetDestinationBuffer",
                                                       "effOfflineNotify",
                                                       "effOfflinePrepare",
                                                       "effOfflineRun",
                                                       "effProcessVarIo",
                                                       "effSetSpeakerArrangement",
                                                       "effSetBlockSizeAndSampleRate",
                                                       "effSetBypass",
                                                       "effGetEffectName",
                                                       "effGetErrorText",
                                                       "effGetVendorString",
                                                       "effGetProductString",
                                                       "effGetVendorVersion",
                                                       "effVendorSpecific",
                                                       "effCanDo",
                                                       "effGetTailSize",
                                                       "effIdle",
                                                       "effGetIcon",
                                                       "effSetViewPosition",
                                                       "effGetParameterProperties",
                                                       "effKeysRequired",
                                                       "effGetVstVersion",
                                                       "effEditKeyDown",
                                                       "effEditKeyUp",
                                                       "effSetEditKnobMode",
                                                       "effGetMidiProgramName",
                                                       "effGetCurrentMidiProgram",
                                                       "effGetMidiProgramCategory",
                                                       "effHasMidiProgramsChanged",
                                                       "effGetMidiKeyName",
                                                       "effBeginSetProgram",
                                                       "effEndSetProgram",
                                                       "effGetSpeakerArrangement",
                                                       "effShellGetNextPlugin",
                                                       "effStartProcess",
                                                       "effStopProcess",
                                                       "effSetTotalSampleToProcess",
                                                       "effSetPanLaw",
                                                       "effBeginLoadBank",
                                                       "effBeginLoadProgram",
                                                       "effSetProcessPrecision",
                                                       "effGetNumMidiInputChannels",
                                                       "effGetNumMidiOutputChannels"};

// Outputs are filled with this NaN before processReplacing: one left in place after the call is a
// sample the plug-in never wrote.
constexpr std::uint32_t kUnwrittenBits = 0x7FC0DEADu;
// Samples kept after the block's end, to see writes past it.
constexpr std::int32_t kGuardFrames = 64;

// Copies the bits, because converting the integer to float would give a large ordinary number
// instead of this NaN.
float unwrittenMarker() {
    float value;
    std::memcpy(&value, &kUnwrittenBits, sizeof value);
    return value;
}

// Compares bits because a NaN is unequal even to itself, so a float comparison would miss an
// untouched sample. The exact pattern also keeps the marker apart from a NaN the plug-in computed,
// such as 0x7FC00000, which render reports as a different failure.
bool isUnwrittenMarker(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == kUnwrittenBits;
}

// Puts one question mark for each control byte, DEL or byte above ASCII, so that plug-in text
// cannot garble a report line. A two-byte UTF-8 letter therefore comes out as two question marks.
std::string printable(const unsigned char *bytes, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        text += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    }
    return text;
}

}  // namespace

// Numbers outside the table, negative ones included, fall back to their digits: 79 gives
// effGetNumMidiOutputChannels, 80 gives "opcode 80" and -1 gives "opcode -1".
std::string opcodeName(std::int32_t opcode) {
    if (opcode >= 0 && opcode < static_cast<std::int32_t>(kOpcodeNames.size())) {
        return kOpcodeNames[static_cast<std::size_t>(opcode)];
    }
    return "opcode " + std::to_string(opcode);
}

Subject::Subject(Probe &probe) : probe_(probe) {
    std::string error;
    probe.step("loading the module");
    module_ = Vst2Module::load(probe.options().pluginPath, error);
    // instance() and module() dereference module_ without a test, so a null module must not get
    // beyond this point.
    if (module_ == nullptr) probe.failFatally(error);
}

// Runs as the deleter of Instance, so at the moment the check's handle is reset or leaves scope.
// The step has to be named before the delete, since the plug-in is shut down inside it.
void ClosingInstance::operator()(Vst2Instance *instance) const {
    probe->step("effMainsChanged(0) and effClose");
    delete instance;
}

Instance Subject::instance(double sampleRate, std::int32_t blockSize) {
    std::string error;
    probe_.step("creating an instance at " + std::to_string(static_cast<int>(sampleRate)) + " Hz");
    auto instance = Vst2Instance::create(*module_, {sampleRate, blockSize}, error);
    if (instance == nullptr) probe_.fail(error);
    // Ownership moves to a pointer whose deleter is ClosingInstance. A unique_ptr does not run its
    // deleter for null, so an empty result records no closing step.
    return Instance(instance.release(), ClosingInstance{&probe_});
}

// The body runs before module_ is destroyed, so the step is already named when the module goes.
Subject::~Subject() {
    probe_.step("unloading the module");
}

void GuardedBuffer::reset() {
    std::fill(bytes_.begin(), bytes_.end(), pattern_);
}

// Scans back from the end for the last byte that is not the guard. Untouched gaps before that byte
// count as written: "Gain" plus its zero gives 5, and a lone byte at offset 99 gives 100. A final
// byte equal to the guard is missed here, which the second pattern in requestText makes up for.
std::size_t GuardedBuffer::written() const {
    std::size_t end = bytes_.size();
    while (end > 0 && bytes_[end - 1] == pattern_) --end;
    return end;
}

// Neither guard pattern contains a zero byte, so a zero found here was put there by the plug-in.
// For "dB" plus zero the result is 2, the length of the text.
std::size_t GuardedBuffer::terminator(std::size_t limit) const {
    limit = std::min(limit, bytes_.size());
    const auto *zero = std::find(bytes_.data(), bytes_.data() + limit, 0);
    return static_cast<std::size_t>(zero - bytes_.data());
}

std::string GuardedBuffer::text(std::size_t limit) const {
    return printable(bytes_.data(), terminator(limit));
}

// Makes the same request once per guard pattern and keeps the worst extent and the earliest zero.
// The plug-in therefore sees every text request twice, on the same instance.
TextReply requestText(Probe &probe, Vst2Instance &instance, std::int32_t opcode, std::int32_t index) {
    TextReply reply;
    reply.terminator = GuardedBuffer::kSize;
    for (const unsigned char pattern : GuardedBuffer::kPatterns) {
        GuardedBuffer buffer(pattern);
        probe.step(opcodeName(opcode) + "(" + std::to_string(index) + ")");
        instance.dispatch(opcode, index, 0, buffer.data());
        // The larger extent wins: if the last byte written is 0xA5, the buffer filled with 0xA5
        // reports one byte too few and the one filled with 0x5A reports it in full.
        reply.written = std::max(reply.written, buffer.written());
        const std::size_t terminator = buffer.terminator(GuardedBuffer::kSize);
        // terminator starts at kSize, so the first zero found always replaces it, even one at
        // offset 0. Equal offsets in the second run keep the text of the first, and with no zero
        // in either run the text stays empty.
        if (terminator < reply.terminator) {
            reply.terminator = terminator;
            reply.text = buffer.text(GuardedBuffer::kSize);
        }
    }
    return reply;
}

// Here length excludes the terminating zero. With a length of 8, eight characters plus zero give
// written 9 and terminator 8, and both tests pass.
void expectTextWithin(Probe &probe, const TextReply &reply, std::int32_t opcode, std::int32_t index, std::size_t length,
                      const char *what) {
    const std::string request = opcodeName(opcode) + "(" + std::to_string(index) + ")";
    const std::string allowed = std::to_string(length) + " + zero";
    // Nothing written at all is a plug-in with no text to give, which hosts show as empty.
    if (reply.written == 0) return;
    // Tests the extent and not the text length, so bytes written after an early zero count too.
    // With a length of 8, nine characters plus zero give 10 and fail.
    if (reply.written > length + 1) {
        probe.fail(request + " wrote " + std::to_string(reply.written) + " bytes (\"" + reply.text +
                   "\"); the interface allows " + allowed + " for " + what);
    }
    // Catches a text that fits but has no end: eight characters without a zero give written 8,
    // which passes the test above, but a terminator of kSize.
    if (reply.terminator > length) {
        probe.fail(request + " wrote no terminating zero within " + std::to_string(length + 1) +
                   " bytes; the interface allows " + allowed + " for " + what);
    }
}

// Each channel holds maxFrames plus the guard, 4096 + 64 = 4160 floats by default, so even the
// largest block has its whole guard inside the allocation.
AudioBuffers::AudioBuffers(const Vst2Instance &instance, std::int32_t maxFrames) : maxFrames_(maxFrames) {
    const auto size = static_cast<std::size_t>(maxFrames + kGuardFrames);
    inputs_.assign(static_cast<std::size_t>(instance.identity().numInputs), std::vector<float>(size));
    outputs_.assign(static_cast<std::size_t>(instance.identity().numOutputs), std::vector<float>(size));
    // These pointers address the inner vectors' storage, so the channels must not be resized after
    // this.
    for (auto &channel : inputs_) inputPointers_.push_back(channel.data());
    for (auto &channel : outputs_) outputPointers_.push_back(channel.data());
    // A spare null slot keeps both arrays non-empty for plug-ins with no channels.
    inputPointers_.push_back(nullptr);
    outputPointers_.push_back(nullptr);
}

// Both periods are counted in frames, so the pitch follows the sample rate: at 44100 Hz they are
// 441 Hz and about 1192 Hz. The sum stays within 0.5, and every input channel gets the same
// signal.
void AudioBuffers::fillInputs(std::int32_t frames) {
    // A quiet chord of two sines, so that effects have something to work on.
    for (std::int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(inputPhase_ + static_cast<std::uint64_t>(i));
        const double value =
            0.25 * std::sin(2.0 * std::numbers::pi * t / 100.0) + 0.25 * std::sin(2.0 * std::numbers::pi * t / 37.0);
        for (auto &channel : inputs_) channel[static_cast<std::size_t>(i)] = static_cast<float>(value);
    }
    // Carrying the position over keeps the sines continuous between renders; restarting at zero
    // would put a click at each block's start. After a block of 64 frames the next begins at t =
    // 64.
    inputPhase_ += static_cast<std::uint64_t>(frames);
}

// Prepares the outputs, calls the plug-in once and then inspects the block and its guard in every
// output channel. Events meant for this block have to be sent before the call.
void AudioBuffers::render(Probe &probe, Vst2Instance &instance, std::int32_t frames, const std::string &where) {
    // Keeps the block inside the allocation: a negative count renders 0 frames and one above
    // maxFrames_ is cut to it.
    frames = std::clamp(frames, 0, maxFrames_);
    vst2::AEffect *effect = instance.effect();
    // Both the flag and the function pointer are required, so a plug-in that sets only one of them
    // is rendered through process.
    const bool replacing = instance.identity().hasFlag(vst2::effFlagsCanReplacing) && effect->processReplacing;
    fillInputs(frames);
    for (auto &channel : outputs_) {
        // The accumulating process adds to what is there, so it must start from silence; starting
        // from the marker would turn each sum into a NaN.
        std::fill(channel.begin(), channel.begin() + frames, replacing ? unwrittenMarker() : 0.0f);
        // The guard begins right after this block and not at maxFrames_, so short blocks are
        // watched too: with 64 frames the block is 0 to 63 and the guard 64 to 127.
        std::fill(channel.begin() + frames, channel.begin() + frames + kGuardFrames, unwrittenMarker());
    }
    const char *call = replacing ? "processReplacing" : "process";
    probe.step(std::string(call) + " of " + std::to_string(frames) + " frames, " + where);
    if (replacing) {
        effect->processReplacing(effect, inputPointers_.data(), outputPointers_.data(), frames);
    } else if (effect->process != nullptr) {
        effect->process(effect, inputPointers_.data(), outputPointers_.data(), frames);
    } else {
        probe.fail("the plug-in has neither processReplacing nor process to render with");
    }
    // Reset for each render, so peak() is 0 after an empty block.
    peak_ = 0.0f;
    for (std::size_t c = 0; c < outputs_.size(); ++c) {
        const auto &channel = outputs_[c];
        const std::string sample = " (output " + std::to_string(c) + ", ";
        for (std::int32_t i = 0; i < frames; ++i) {
            const float value = channel[static_cast<std::size_t>(i)];
            // Tested before isfinite, because the marker is itself a NaN and an unwritten sample
            // would otherwise be reported as a computed one.
            if (isUnwrittenMarker(value)) {
                probe.fail(std::string(call) + " left a sample unwritten" + sample + "frame " + std::to_string(i) +
                           ", " + where + "); processReplacing must replace every output sample");
            }
            if (!std::isfinite(value)) {
                probe.fail(std::string("output is ") + (std::isnan(value) ? "NaN" : "infinite") + sample + "frame " +
                           std::to_string(i) + ", " + where + "); every output sample must be finite");
            }
            peak_ = std::max(peak_, std::fabs(value));
        }
        // In the guard any change is a failure, whatever the value, so a finite sample or a zero
        // written there is caught as well.
        for (std::size_t i = static_cast<std::size_t>(frames); i < static_cast<std::size_t>(frames + kGuardFrames);
             ++i) {
            if (!isUnwrittenMarker(channel[i])) {
                probe.fail(std::string(call) + " wrote past the end of its " + std::to_string(frames) + "-frame block" +
                           sample + where + "); a plug-in writes only sampleFrames samples");
            }
        }
    }
}

// The list travels in the pointer argument, so index and value are left at zero.
void sendEvents(Probe &probe, Vst2Instance &instance, Vst2EventList &events) {
    probe.step("effProcessEvents with " + std::to_string(events.size()) + " events");
    instance.dispatch(vst2::effProcessEvents, 0, 0, events.events());
}

}  // namespace quorvane::host::validator
