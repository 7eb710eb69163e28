// The tools the checks share: loading the plug-in under test, buffers that show what the plug-in
// wrote into them, and rendering with every sample inspected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosting/vst2/vst2_events.h"
#include "hosting/vst2/vst2_instance.h"
#include "hosting/vst2/vst2_module.h"
#include "interfaces/vst2.h"
#include "validator/probe.h"

namespace quorvane::host::validator {

using hosting::vst2::hostCallback;
using hosting::vst2::PluginIdentity;
using hosting::vst2::Vst2EventList;
using hosting::vst2::Vst2Instance;
using hosting::vst2::Vst2Module;

// The largest block any check renders.
inline constexpr std::int32_t kLargestBlock = 4096;
// Loops over parameters, programs and pins stop here: a plug-in with thousands of them would
// otherwise take minutes, and the first ones show the same faults.
inline constexpr std::int32_t kMostItemsChecked = 256;

// "effGetParamName (8)"-style names for reports.
std::string opcodeName(std::int32_t opcode);

// Closes an instance as its own step, so that a crash in effClose is reported as one.
struct ClosingInstance {
    Probe *probe;
    void operator()(Vst2Instance *instance) const;
};
using Instance = std::unique_ptr<Vst2Instance, ClosingInstance>;

// The module under test and instances of it; any failure to load fails the check. Instances
// must be gone before the subject is.
class Subject {
public:
    explicit Subject(Probe &probe);
    ~Subject();
    Subject(const Subject &) = delete;
    Subject &operator=(const Subject &) = delete;

    Instance instance(double sampleRate = 44100.0, std::int32_t blockSize = kLargestBlock);
    const Vst2Module &module() const { return *module_; }

private:
    Probe &probe_;
    std::unique_ptr<Vst2Module> module_;
};

// A buffer far larger than any text, filled with a guard pattern, so that what a plug-in wrote
// can be measured afterwards. Each request is made twice with different patterns, which rules out
// a plug-in writing bytes that happen to equal the guard.
class GuardedBuffer {
public:
    static constexpr unsigned char kPatterns[2] = {0xA5, 0x5A};
    static constexpr std::size_t kSize = 4096;

    explicit GuardedBuffer(unsigned char pattern) : pattern_(pattern) { reset(); }
    void reset();
    void *data() { return bytes_.data(); }
    // How many bytes from the start differ from the guard (the extent of what was written).
    std::size_t written() const;
    // The offset of the first zero byte within `limit`, or `limit` when there is none.
    std::size_t terminator(std::size_t limit) const;
    std::string text(std::size_t limit) const;

private:
    unsigned char pattern_;
    std::vector<unsigned char> bytes_ = std::vector<unsigned char>(kSize);
};

// The result of one text request, measured over both guard patterns.
struct TextReply {
    std::size_t written = 0;     // bytes touched from the start
    std::size_t terminator = 0;  // offset of the first zero, or kSize when there is none
    std::string text;            // what it wrote, printable, cut at the terminator
};

// Asks for a text through `opcode` and measures what the plug-in wrote.
TextReply requestText(Probe &probe, Vst2Instance &instance, std::int32_t opcode, std::int32_t index);

// Fails the check when `reply` broke the interface's limit of `length` characters plus zero.
void expectTextWithin(Probe &probe, const TextReply &reply, std::int32_t opcode, std::int32_t index, std::size_t length,
                      const char *what);

// Input and output channels of one instance, with room past the block's end that is watched.
class AudioBuffers {
public:
    explicit AudioBuffers(const Vst2Instance &instance, std::int32_t maxFrames = kLargestBlock);

    // Renders `frames` with processReplacing where the plug-in can, otherwise the accumulating
    // process, and fails the check on a non-finite sample, an output left unwritten or a write
    // past the block's end. `where` says what the render belongs to, for the report.
    void render(Probe &probe, Vst2Instance &instance, std::int32_t frames, const std::string &where);
    // The largest magnitude of the last render.
    float peak() const { return peak_; }

private:
    void fillInputs(std::int32_t frames);

    std::int32_t maxFrames_;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float *> inputPointers_;
    std::vector<float *> outputPointers_;
    std::uint64_t inputPhase_ = 0;
    float peak_ = 0.0f;
};

// Sends `events` before the next render, as a host does.
void sendEvents(Probe &probe, Vst2Instance &instance, Vst2EventList &events);

}  // namespace quorvane::host::validator
