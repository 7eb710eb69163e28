/*
 * Loads the plug-in module once per process, creates effects whose host callback logs each call,
 * and wraps the dispatcher, rendering and MIDI delivery for tests. The log is one process-wide
 * recorder, emptied just before the module's entry runs, so calls made during construction are
 * kept. Creating a second recorded effect therefore wipes the first one's log and changes the
 * version both are told.
 */
#include "tests/support/hosted_effect.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/parameters.h"
#include "hosting/vst2/vst2_events.h"
#include "tests/support/pad_expectations.h"

namespace quorvane::testing {

CallRecorder &CallRecorder::instance() {
    static CallRecorder recorder;
    return recorder;
}

void CallRecorder::reset(vst2::intptr versionAnswer) {
    calls_.clear();
    versionAnswer_ = versionAnswer;
}

std::vector<HostCall> CallRecorder::callsWith(std::int32_t opcode) const {
    std::vector<HostCall> matching;
    for (const HostCall &call : calls_) {
        if (call.opcode == opcode) matching.push_back(call);
    }
    return matching;
}

vst2::intptr VST_CALLBACK CallRecorder::callback(vst2::AEffect *effect, std::int32_t opcode, std::int32_t index,
                                                 vst2::intptr value, void *, float opt) {
    CallRecorder &recorder = instance();
    recorder.calls_.push_back({opcode, index, value, opt, effect != nullptr});
    return opcode == vst2::audioMasterVersion ? recorder.versionAnswer_ : 0;
}

const hosting::vst2::Vst2Module &quorvaneModule() {
    static std::unique_ptr<hosting::vst2::Vst2Module> module = [] {
        std::string error;
        auto loaded = hosting::vst2::Vst2Module::load(hosting::vst2::moduleNextToExecutable("Quorvane"), error);
        // The function returns a reference, so with no module there is nothing to return; the
        // loader's error is reported before the abort.
        if (loaded == nullptr) {
            ADD_FAILURE() << error;
            std::abort();
        }
        return loaded;
    }();
    return *module;
}

vst2::AEffect *createRecorded(const hosting::vst2::Vst2Module &module, vst2::intptr versionAnswer) {
    CallRecorder::instance().reset(versionAnswer);
    return module.entry()(&CallRecorder::callback);
}

HostedEffect::HostedEffect(vst2::intptr versionAnswer) : effect_(createRecorded(quorvaneModule(), versionAnswer)) {}

HostedEffect::~HostedEffect() {
    if (effect_ != nullptr) close();
}

vst2::intptr HostedEffect::close() {
    const vst2::intptr answer = dispatch(vst2::effClose);
    // effClose ends the effect's life, so clearing the pointer keeps the destructor from closing
    // it twice. No dispatch may follow.
    effect_ = nullptr;
    return answer;
}

vst2::intptr HostedEffect::dispatch(std::int32_t opcode, std::int32_t index, vst2::intptr value, void *ptr,
                                    float opt) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string HostedEffect::text(std::int32_t opcode, std::int32_t index) const {
    // A host's buffer is larger than the plug-in may fill; the guard bytes show any overrun.
    char buffer[64];
    // If the plug-in writes nothing, the result is 63 '#' characters rather than an empty string,
    // so silence and an empty answer can be told apart.
    std::memset(buffer, '#', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    dispatch(opcode, index, 0, buffer);
    return std::string(buffer);
}

std::vector<float> render(vst2::AEffect *effect, std::int32_t frames) {
    // The channels start at different values, so a frame the plug-in leaves unwritten in both
    // compares as -7 against 7 and fails. A NaN fails too, as it equals nothing, itself included.
    std::vector<float> left(static_cast<std::size_t>(frames), -7.0f);
    std::vector<float> right(static_cast<std::size_t>(frames), 7.0f);
    float *outputs[] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, frames);
    EXPECT_EQ(left, right) << "the two output channels differ";
    return left;
}

// Held means kAmpTarg reads exactly the same after 16 frames with kAmpDcy at 1. The probe is not
// neutral: kAmpTarg is put back, but kAmpDcy ends at 0.5 whatever it was, and the effect has
// rendered 16 frames.
bool padHolds(vst2::AEffect *effect) {
    effect->setParameter(effect, kAmpDcy, 1.0f);
    const float before = effect->getParameter(effect, kAmpTarg);
    render(effect, 16);
    const bool held = effect->getParameter(effect, kAmpTarg) == before;
    effect->setParameter(effect, kAmpTarg, before);
    effect->setParameter(effect, kAmpDcy, 0.5f);
    return held;
}

void sendMidi(vst2::AEffect *effect, const MidiMessages &messages) {
    hosting::vst2::Vst2EventList list;
    // Every message gets offset 0, so only their order in the list tells them apart.
    for (const auto &message : messages) list.addMidi(0, message.data(), message.size());
    EXPECT_EQ(effect->dispatcher(effect, vst2::effProcessEvents, 0, 0, list.events(), 0.0f), 1);
}

}  // namespace quorvane::testing
