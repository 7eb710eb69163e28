// A minimal host for tests: loads the built module, creates the plug-in through its exported
// entry point with a callback that records every request, and talks to it only through the
// record, as a host does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosting/vst2/vst2_module.h"
#include "interfaces/vst2.h"

namespace quorvane::testing {

struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    vst2::intptr value;
    float opt;
    bool hadEffect;
};

// Records the calls of whichever effect is being created or driven. Tests run one at a time,
// and a host callback has no context argument of its own, hence one recorder per process.
class CallRecorder {
public:
    static CallRecorder &instance();

    void reset(vst2::intptr versionAnswer = 2400);
    const std::vector<HostCall> &calls() const { return calls_; }
    std::vector<HostCall> callsWith(std::int32_t opcode) const;

    static vst2::intptr VST_CALLBACK callback(vst2::AEffect *effect, std::int32_t opcode, std::int32_t index,
                                              vst2::intptr value, void *ptr, float opt);

private:
    std::vector<HostCall> calls_;
    vst2::intptr versionAnswer_ = 2400;
};

using MidiMessages = std::vector<std::vector<unsigned char>>;

// Sends the messages as one effProcessEvents list of MIDI events.
void sendMidi(vst2::AEffect *effect, const MidiMessages &messages);
// Renders `frames` samples with processReplacing into fresh buffers; returns the left channel
// after checking that the right one is identical.
std::vector<float> render(vst2::AEffect *effect, std::int32_t frames);

// The module, loaded once per test executable.
const hosting::vst2::Vst2Module &quorvaneModule();

// Resets the recorder and creates a plug-in through the module's entry point with the recording
// callback, as a host creates one.
vst2::AEffect *createRecorded(const hosting::vst2::Vst2Module &module, vst2::intptr versionAnswer = 2400);

class HostedEffect {
public:
    explicit HostedEffect(vst2::intptr versionAnswer = 2400);
    ~HostedEffect();
    HostedEffect(const HostedEffect &) = delete;
    HostedEffect &operator=(const HostedEffect &) = delete;

    vst2::AEffect *record() const { return effect_; }
    vst2::intptr dispatch(std::int32_t opcode, std::int32_t index = 0, vst2::intptr value = 0, void *ptr = nullptr,
                          float opt = 0.0f) const;
    float getParameter(std::int32_t index) const { return effect_->getParameter(effect_, index); }
    void setParameter(std::int32_t index, float value) const { effect_->setParameter(effect_, index, value); }
    std::string text(std::int32_t opcode, std::int32_t index) const;

    std::vector<float> render(std::int32_t frames) const { return testing::render(effect_, frames); }
    void sendMidi(const MidiMessages &messages) const { testing::sendMidi(effect_, messages); }
    // Closes the plug-in now (effClose); the destructor then does nothing.
    vst2::intptr close();

private:
    vst2::AEffect *effect_ = nullptr;
};

}  // namespace quorvane::testing
