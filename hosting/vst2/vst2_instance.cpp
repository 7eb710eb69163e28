#include "hosting/vst2/vst2_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/fixed_text.h"
#include "hosting/host_identity.h"

namespace quorvane::hosting::vst2 {
namespace {

// Plug-ins routinely write more than the eight characters the interface allows; a buffer this
// large takes any text a plug-in plausibly writes, and the last byte is always forced to zero.
constexpr std::size_t kTextBufferSize = 512;

// The host callback has no context argument, so the instance that owns a record is looked up by
// the record's address. The plug-in's own fields (`resvd1` included) are never trusted to hold it.
struct Registry {
    std::mutex mutex;
    std::vector<std::pair<::vst2::AEffect *, Vst2Instance *>> owners;
};

Registry &registry() {
    static Registry instance;
    return instance;
}

// The instance whose entry point is running on this thread: the plug-in calls back before the
// host has its record (audioMasterVersion with no record, wantEvents from its constructor).
thread_local Vst2Instance *instanceBeingCreated = nullptr;

void registerOwner(::vst2::AEffect *effect, Vst2Instance *owner) {
    std::lock_guard lock(registry().mutex);
    registry().owners.emplace_back(effect, owner);
}

void unregisterOwner(const Vst2Instance *owner) {
    std::lock_guard lock(registry().mutex);
    std::erase_if(registry().owners, [owner](const auto &entry) { return entry.second == owner; });
}

// Copies `text` into a buffer of `capacity` bytes that the plug-in supplied, always terminated.
::vst2::intptr copyToPlugin(std::string_view text, void *ptr, std::size_t capacity) {
    if (ptr == nullptr || capacity == 0) return 0;
    copyToField(static_cast<char *>(ptr), capacity, text);
    return 1;
}

bool hostCanDo(const void *ptr) {
    if (ptr == nullptr) return false;
    // The plug-in's text is read no further than any capability name can reach.
    const auto *text = static_cast<const char *>(ptr);
    const std::string_view capability(text, strnlen(text, 64));
    return capability == "sendVstEvents" || capability == "sendVstMidiEvent";
}

// The answers that do not depend on a loaded plug-in.
::vst2::intptr answerAsHost(std::int32_t opcode, void *ptr) {
    switch (opcode) {
    case ::vst2::audioMasterVersion:
        return kHostVstVersion;
    case ::vst2::audioMasterGetVendorString:
        return copyToPlugin(host::kHostVendor, ptr, ::vst2::kVendorStringLength);
    case ::vst2::audioMasterGetProductString:
        return copyToPlugin(host::kHostName, ptr, ::vst2::kProductStringLength);
    case ::vst2::audioMasterGetVendorVersion:
        return host::kHostVersionNumber;
    case ::vst2::audioMasterCanDo:
        return hostCanDo(ptr) ? 1 : 0;
    case ::vst2::audioMasterGetCurrentProcessLevel:
        return ::vst2::kVstProcessLevelUser;
    default:
        return 0;
    }
}

std::string printable(const char *buffer) {
    std::string text(buffer);
    for (char &c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

::vst2::intptr VST_CALLBACK hostCallback(::vst2::AEffect *effect, std::int32_t opcode, std::int32_t index,
                                         ::vst2::intptr value, void *ptr, float opt) {
    {
        std::lock_guard lock(registry().mutex);
        for (const auto &[record, owner] : registry().owners) {
            if (record == effect && effect != nullptr) return owner->answerHost(opcode, index, value, ptr, opt);
        }
    }
    if (instanceBeingCreated != nullptr) return instanceBeingCreated->answerHost(opcode, index, value, ptr, opt);
    return answerAsHost(opcode, ptr);
}

std::unique_ptr<Vst2Instance> Vst2Instance::create(const Vst2Module &module, const host::InstanceSettings &settings,
                                                   std::string &error) {
    if (!(settings.sampleRate > 0.0) || !std::isfinite(settings.sampleRate) || settings.blockSize <= 0) {
        error = "invalid sample rate or block size";
        return nullptr;
    }
    std::unique_ptr<Vst2Instance> instance(new Vst2Instance(settings));
    instanceBeingCreated = instance.get();
    ::vst2::AEffect *effect = module.entry()(&hostCallback);
    instanceBeingCreated = nullptr;

    const std::string prefix = "cannot load " + module.path() + ": ";
    if (effect == nullptr) {
        error = prefix + "its entry point returned no effect";
        return nullptr;
    }
    // A record without the magic number or a dispatcher is nothing we may call into, not even to
    // close it: it is left alone.
    if (effect->magic != ::vst2::kEffectMagic || effect->dispatcher == nullptr) {
        error = prefix + "its entry point returned something that is not a VST 2 effect";
        return nullptr;
    }
    instance->effect_ = effect;
    registerOwner(effect, instance.get());

    instance->dispatch(::vst2::effOpen);
    instance->dispatch(::vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(settings.sampleRate));
    instance->dispatch(::vst2::effSetBlockSize, 0, settings.blockSize);
    if (!instance->readIdentity(error)) {
        error = prefix + error;
        return nullptr;
    }
    return instance;
}

Vst2Instance::~Vst2Instance() {
    if (effect_ == nullptr) return;
    suspend();
    dispatch(::vst2::effClose);
    unregisterOwner(this);
}

::vst2::intptr Vst2Instance::dispatch(std::int32_t opcode, std::int32_t index, ::vst2::intptr value, void *ptr,
                                      float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

bool Vst2Instance::readIdentity(std::string &error) {
    PluginIdentity &id = identity_;
    id.numInputs = effect_->numInputs;
    id.numOutputs = effect_->numOutputs;
    if (id.numInputs < 0 || id.numInputs > kMaxChannels || id.numOutputs < 0 || id.numOutputs > kMaxChannels) {
        error = "implausible channel counts (" + std::to_string(id.numInputs) + " inputs, " +
                std::to_string(id.numOutputs) + " outputs)";
        return false;
    }
    id.numParams = std::max(effect_->numParams, 0);
    id.numPrograms = std::max(effect_->numPrograms, 0);
    id.flags = effect_->flags;
    id.uniqueId = effect_->uniqueID;
    id.version = effect_->version;
    id.initialDelay = effect_->initialDelay;
    id.effectName = text(::vst2::effGetEffectName, 0);
    id.vendor = text(::vst2::effGetVendorString, 0);
    id.product = text(::vst2::effGetProductString, 0);
    id.vendorVersion = dispatch(::vst2::effGetVendorVersion);
    id.vstVersion = dispatch(::vst2::effGetVstVersion);
    id.category = dispatch(::vst2::effGetPlugCategory);

    const auto frames = static_cast<std::size_t>(settings_.blockSize);
    inputs_.assign(static_cast<std::size_t>(id.numInputs), std::vector<float>(frames, 0.0f));
    outputs_.assign(static_cast<std::size_t>(id.numOutputs), std::vector<float>(frames, 0.0f));
    // One spare null slot keeps each pointer array non-empty for plug-ins with no channels.
    inputPointers_.clear();
    for (auto &channel : inputs_) inputPointers_.push_back(channel.data());
    inputPointers_.push_back(nullptr);
    outputPointers_.clear();
    for (auto &channel : outputs_) outputPointers_.push_back(channel.data());
    outputPointers_.push_back(nullptr);
    return true;
}

std::string Vst2Instance::text(std::int32_t opcode, std::int32_t index) {
    char buffer[kTextBufferSize] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[kTextBufferSize - 1] = '\0';
    return printable(buffer);
}

std::string Vst2Instance::parameterName(std::int32_t index) {
    return text(::vst2::effGetParamName, index);
}
std::string Vst2Instance::parameterLabel(std::int32_t index) {
    return text(::vst2::effGetParamLabel, index);
}
std::string Vst2Instance::parameterDisplay(std::int32_t index) {
    return text(::vst2::effGetParamDisplay, index);
}

float Vst2Instance::parameter(std::int32_t index) {
    return effect_->getParameter != nullptr ? effect_->getParameter(effect_, index) : 0.0f;
}

void Vst2Instance::setParameter(std::int32_t index, float value) {
    if (effect_->setParameter != nullptr) effect_->setParameter(effect_, index, value);
}

::vst2::intptr Vst2Instance::canDo(const char *capability) {
    // The plug-in gets its own copy: some write into the text they are asked about.
    char buffer[kTextBufferSize] = {};
    copyToField(buffer, capability != nullptr ? capability : "");
    return dispatch(::vst2::effCanDo, 0, 0, buffer);
}

void Vst2Instance::resume() {
    if (running_) return;
    dispatch(::vst2::effMainsChanged, 0, 1);
    running_ = true;
}

void Vst2Instance::suspend() {
    if (!running_) return;
    dispatch(::vst2::effMainsChanged, 0, 0);
    running_ = false;
}

::vst2::intptr Vst2Instance::sendEvents(::vst2::VstEvents *events) {
    processing_ = true;
    const ::vst2::intptr answer = dispatch(::vst2::effProcessEvents, 0, 0, events);
    processing_ = false;
    return answer;
}

void Vst2Instance::render(std::int32_t frames) {
    frames = std::clamp(frames, 0, settings_.blockSize);
    const auto count = static_cast<std::size_t>(frames);
    // A plug-in may use its inputs as scratch space, so they are silenced before every block.
    for (auto &channel : inputs_) std::fill_n(channel.begin(), count, 0.0f);
    const bool replacing = identity_.hasFlag(::vst2::effFlagsCanReplacing) && effect_->processReplacing != nullptr;
    if (!replacing) {
        for (auto &channel : outputs_) std::fill_n(channel.begin(), count, 0.0f);
    }
    if (frames == 0) return;
    processing_ = true;
    if (replacing) {
        effect_->processReplacing(effect_, inputPointers_.data(), outputPointers_.data(), frames);
    } else if (effect_->process != nullptr) {
        effect_->process(effect_, inputPointers_.data(), outputPointers_.data(), frames);
    }
    processing_ = false;
}

::vst2::intptr Vst2Instance::answerHost(std::int32_t opcode, std::int32_t index, ::vst2::intptr value, void *ptr,
                                        float opt) {
    switch (opcode) {
    case ::vst2::audioMasterAutomate:
        lastAutomatedIndex_.store(index, std::memory_order_relaxed);
        lastAutomatedValue_.store(opt, std::memory_order_relaxed);
        automationCount_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    case ::vst2::audioMasterWantMidi:
        wantMidiRequests_.fetch_add(1, std::memory_order_relaxed);
        return 1;
    case ::vst2::audioMasterCurrentId:
        return effect_ != nullptr ? identity_.uniqueId : 0;
    case ::vst2::audioMasterPinConnected: {
        // By the interface's odd convention 0 means connected: every pin the plug-in has is.
        const std::int32_t pins = value != 0 ? identity_.numOutputs : identity_.numInputs;
        return index >= 0 && index < pins ? 0 : 1;
    }
    case ::vst2::audioMasterGetSampleRate:
        return static_cast<::vst2::intptr>(settings_.sampleRate);
    case ::vst2::audioMasterGetBlockSize:
        return settings_.blockSize;
    case ::vst2::audioMasterGetCurrentProcessLevel:
        return processing_ ? ::vst2::kVstProcessLevelOffline : ::vst2::kVstProcessLevelUser;
    default:
        return answerAsHost(opcode, ptr);
    }
}

}  // namespace quorvane::hosting::vst2
