/*
 * Finds an audio class in a loaded module, builds its component, processor and controller, and
 * runs them block by block. create() picks the class; start() then wires the two halves together,
 * lays out the output buffers and switches processing on. If either stops early, the destructor
 * releases what was obtained so far. Between blocks the caller fills the event and parameter
 * queues, and render() hands both to the processor and empties them. The interface pointers kept
 * here are counted references that the destructor gives back.
 */
#include "hosting/vst3/vst3_instance.h"

#include <algorithm>
#include <cstring>

#include "interfaces/midi.h"

namespace quorvane::hosting::vst3 {
namespace {

std::string fixedText(const char *text, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        out.push_back(text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?');
    return out;
}

// A non-null answer carries a reference added by queryInterface, which the caller must release. A
// null object and a refusal both give null, so callers need one check.
template <class Interface, class From>
Interface *ask(From *object) {
    void *answer = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid.bytes, &answer) != ::vst3::kResultOk) return nullptr;
    return static_cast<Interface *>(answer);
}

}  // namespace

std::vector<Vst3ClassInfo> listClasses(const Vst3Module &module) {
    std::vector<Vst3ClassInfo> classes;
    ::vst3::IPluginFactory *factory = module.factory();
    // The count comes from the plug-in, so it is held to 0..256: a negative count lists nothing
    // and a huge one cannot keep the loop running.
    const ::vst3::int32 count = std::clamp<::vst3::int32>(factory->countClasses(), 0, 256);
    for (::vst3::int32 i = 0; i < count; ++i) {
        Vst3ClassInfo entry;
        ::vst3::PClassInfo2 info2{};
        // The choice is made per class: where the second interface is absent or fails for this
        // index, the older record is read and the subcategories stay empty.
        if (module.factory2() != nullptr && module.factory2()->getClassInfo2(i, &info2) == ::vst3::kResultOk) {
            std::memcpy(entry.cid.bytes, info2.cid, 16);
            entry.name = fixedText(info2.name, sizeof info2.name);
            entry.category = fixedText(info2.category, sizeof info2.category);
            entry.subCategories = fixedText(info2.subCategories, sizeof info2.subCategories);
        } else {
            ::vst3::PClassInfo info{};
            // A class that neither call describes is left out, so a position in the result can
            // differ from the factory's index. Use the cid to refer to a class.
            if (factory->getClassInfo(i, &info) != ::vst3::kResultOk) continue;
            std::memcpy(entry.cid.bytes, info.cid, 16);
            entry.name = fixedText(info.name, sizeof info.name);
            entry.category = fixedText(info.category, sizeof info.category);
        }
        classes.push_back(entry);
    }
    return classes;
}

std::unique_ptr<Vst3Instance> Vst3Instance::create(const Vst3Module &module, const Vst3Settings &settings,
                                                   std::string &error, const std::string &className) {
    // The comparison is negated so that a NaN rate is refused too; `sampleRate <= 0.0` would be
    // false for NaN and let it through.
    if (!(settings.sampleRate > 0.0) || settings.blockSize <= 0) {
        error = "cannot create a VST 3 instance: the sample rate and block size must be positive";
        return nullptr;
    }
    // Points into `classes`, so that list must stay alive and unchanged for as long as `chosen` is
    // used.
    const Vst3ClassInfo *chosen = nullptr;
    const auto classes = listClasses(module);
    for (const Vst3ClassInfo &entry : classes)
        if (entry.category == ::vst3::kAudioModuleClass && (className.empty() || entry.name == className)) {
            chosen = &entry;
            break;
        }
    if (chosen == nullptr) {
        error = "no audio module class" + (className.empty() ? std::string() : " named " + className) + " in " +
                module.binaryPath();
        return nullptr;
    }

    // From here an early return runs the destructor, which acts on the pointers that are set. Each
    // must therefore be null or hold a reference of ours.
    std::unique_ptr<Vst3Instance> instance(new Vst3Instance(settings));
    void *object = nullptr;
    if (module.factory()->createInstance(chosen->cid.bytes, ::vst3::IComponent::iid.bytes, &object) !=
            ::vst3::kResultOk ||
        object == nullptr) {
        error = "the factory would not create " + chosen->name;
        return nullptr;
    }
    instance->component_ = static_cast<::vst3::IComponent *>(object);
    if (instance->component_->initialize(&instance->host_) != ::vst3::kResultOk) {
        error = chosen->name + " refused to initialize";
        // Released and cleared here because the destructor would call terminate() on a non-null
        // component, and this one was not initialized.
        instance->component_->release();
        instance->component_ = nullptr;
        return nullptr;
    }
    instance->processor_ = ask<::vst3::IAudioProcessor>(instance->component_);
    if (instance->processor_ == nullptr) {
        error = chosen->name + " has no audio processor";
        return nullptr;
    }

    // A controller that is the component itself, or one of its own class.
    instance->controller_ = ask<::vst3::IEditController>(instance->component_);
    // In this case controller_ is a second reference to the component's own object. The flag keeps
    // connect() from joining the object to itself and the destructor from terminating it twice;
    // the extra reference is still released.
    instance->controllerIsComponent_ = instance->controller_ != nullptr;
    if (instance->controller_ == nullptr) {
        ::vst3::TUID controllerId{};
        // Still holds the component from the first createInstance. Without the reset, a factory
        // that answered OK but wrote nothing would pass the null check below with the wrong
        // object.
        object = nullptr;
        if (instance->component_->getControllerClassId(controllerId) == ::vst3::kResultOk &&
            module.factory()->createInstance(controllerId, ::vst3::IEditController::iid.bytes, &object) ==
                ::vst3::kResultOk &&
            object != nullptr) {
            instance->controller_ = static_cast<::vst3::IEditController *>(object);
            if (instance->controller_->initialize(&instance->host_) != ::vst3::kResultOk) {
                // As with the component, no terminate() after a failed initialize; the null
                // pointer then leads to the "no edit controller" error below.
                instance->controller_->release();
                instance->controller_ = nullptr;
            }
        }
    }
    if (instance->controller_ == nullptr) {
        error = chosen->name + " has no edit controller";
        return nullptr;
    }
    if (!instance->start(error)) return nullptr;
    return instance;
}

// Joins or parts the two halves in both directions. connected_ changes only when both offer a
// connection point; otherwise it stays false, and the destructor's connect(false) returns at once.
void Vst3Instance::connect(bool on) {
    if (controllerIsComponent_ || connected_ == on) return;
    auto *componentPoint = ask<::vst3::IConnectionPoint>(component_);
    auto *controllerPoint = ask<::vst3::IConnectionPoint>(controller_);
    if (componentPoint != nullptr && controllerPoint != nullptr) {
        if (on) {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        } else {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        connected_ = on;
    }
    // ask() added these references for this call alone, and one point may be null while the other
    // is not.
    if (componentPoint != nullptr) componentPoint->release();
    if (controllerPoint != nullptr) controllerPoint->release();
}

// Buses and the processing setup are settled while the component is still inactive, as VST 3
// requires, so setActive(true) comes last. A false return undoes nothing here: active_ is still
// false and the destructor does the rest.
bool Vst3Instance::start(std::string &error) {
    connect(true);
    controller_->setComponentHandler(&handler_);
    // The controller starts from the component's state, as after a project is loaded.
    MemoryStream state;
    if (component_->getState(&state) == ::vst3::kResultOk) {
        // Writing left the position at the end of the state; the controller has to read from the
        // first byte.
        state.rewind();
        controller_->setComponentState(&state);
    }

    ::vst3::SpeakerArrangement stereo = ::vst3::kStereo;
    const ::vst3::int32 outputBuses = std::clamp(component_->getBusCount(::vst3::kAudio, ::vst3::kOutput), 0, 16);
    // This is a request. The channel counts are read from the bus afterwards, so the buffers
    // follow what the plug-in reports: a bus that stays mono gets one buffer.
    if (outputBuses > 0) processor_->setBusArrangements(nullptr, 0, &stereo, 1);
    for (::vst3::int32 bus = 0; bus < outputBuses; ++bus) {
        ::vst3::BusInfo info{};
        if (component_->getBusInfo(::vst3::kAudio, ::vst3::kOutput, bus, info) != ::vst3::kResultOk) continue;
        component_->activateBus(::vst3::kAudio, ::vst3::kOutput, bus, 1);
        const ::vst3::int32 channels = std::clamp(info.channelCount, 0, 64);
        ::vst3::AudioBusBuffers buffers{};
        buffers.numChannels = channels;
        outputBuses_.push_back(buffers);
        for (::vst3::int32 c = 0; c < channels; ++c)
            outputs_.emplace_back(static_cast<std::size_t>(settings_.blockSize));
    }
    if (component_->getBusCount(::vst3::kEvent, ::vst3::kInput) > 0)
        component_->activateBus(::vst3::kEvent, ::vst3::kInput, 0, 1);
    // Pointers are collected after the loop above, and handed to the buses once collected, because
    // outputPointers_ can move its storage while it grows. With a stereo bus followed by a mono
    // one it holds three entries: the first bus starts at entry 0, the second at entry 2.
    for (auto &channel : outputs_) outputPointers_.push_back(channel.data());
    float **next = outputPointers_.data();
    for (auto &bus : outputBuses_) {
        bus.channelBuffers32 = next;
        next += bus.numChannels;
    }

    if (processor_->canProcessSampleSize(::vst3::kSample32) != ::vst3::kResultOk) {
        error = "the plug-in cannot process 32-bit samples";
        return false;
    }
    ::vst3::ProcessSetup setup{settings_.processMode, ::vst3::kSample32, settings_.blockSize, settings_.sampleRate};
    if (processor_->setupProcessing(setup) != ::vst3::kResultOk) {
        error = "the plug-in refused a sample rate of " + std::to_string(settings_.sampleRate) + " Hz";
        return false;
    }
    setActive(true);
    return true;
}

// The component is activated before processing starts, and processing stops before it is
// deactivated. Asking for the present state does nothing, so callers need not track it.
void Vst3Instance::setActive(bool active) {
    if (active == active_) return;
    if (active) {
        component_->setActive(1);
        processor_->setProcessing(1);
    } else {
        processor_->setProcessing(0);
        component_->setActive(0);
    }
    active_ = active;
}

::vst3::tresult Vst3Instance::setSampleRate(double rate) {
    // setupProcessing must be called on an inactive component. Remembering the earlier state keeps
    // a rate change from starting an instance that the caller had switched off.
    const bool wasActive = active_;
    setActive(false);
    settings_.sampleRate = rate;
    ::vst3::ProcessSetup setup{settings_.processMode, ::vst3::kSample32, settings_.blockSize, rate};
    const ::vst3::tresult result = processor_->setupProcessing(setup);
    if (wasActive) setActive(true);
    return result;
}

// Takes things down in reverse: processing off, the halves parted while both still exist, then
// terminate() before the last release. The null checks cover a create() that stopped part way.
Vst3Instance::~Vst3Instance() {
    if (component_ != nullptr && processor_ != nullptr) setActive(false);
    if (controller_ != nullptr) {
        connect(false);
        // The handler is a member of this instance and its reference count does not keep it alive,
        // so the controller must let go of it first.
        controller_->setComponentHandler(nullptr);
        if (!controllerIsComponent_) controller_->terminate();
        controller_->release();
    }
    if (processor_ != nullptr) processor_->release();
    if (component_ != nullptr) {
        component_->terminate();
        component_->release();
    }
}

std::int32_t Vst3Instance::parameterCount() {
    return std::clamp(controller_->getParameterCount(), 0, 100000);
}

bool Vst3Instance::parameterInfo(std::int32_t index, ::vst3::ParameterInfo &info) {
    // Cleared so that a plug-in filling in part of the record leaves zeros and not the caller's
    // earlier values.
    info = {};
    return controller_->getParameterInfo(index, info) == ::vst3::kResultOk;
}

std::string Vst3Instance::parameterTitle(std::int32_t index) {
    ::vst3::ParameterInfo info{};
    return parameterInfo(index, info) ? narrow(info.title, 128) : std::string();
}

double Vst3Instance::parameterNormalized(std::int32_t index) {
    ::vst3::ParameterInfo info{};
    // The controller takes ids, so the index is first turned into info.id. An index it does not
    // describe reads as 0.0, the same as a parameter at its minimum.
    return parameterInfo(index, info) ? controller_->getParamNormalized(info.id) : 0.0;
}

std::string Vst3Instance::parameterDisplay(std::int32_t index) {
    ::vst3::ParameterInfo info{};
    if (!parameterInfo(index, info)) return {};
    ::vst3::String128 text{};
    if (controller_->getParamStringByValue(info.id, controller_->getParamNormalized(info.id), text) !=
        ::vst3::kResultOk)
        return {};
    return narrow(text, 128);
}

bool Vst3Instance::queueMidi(std::int32_t offset, const unsigned char *bytes, std::size_t length) {
    if (bytes == nullptr || length < 3) return false;
    const unsigned status = midi::kindOf(bytes[0]);
    if (status != midi::kNoteOn && status != midi::kNoteOff) return false;
    ::vst3::Event event{};
    event.busIndex = 0;
    event.sampleOffset = offset;
    event.flags = ::vst3::Event::kIsLive;
    const auto channel = static_cast<::vst3::int16>(bytes[0] & midi::kChannelMask);
    const auto pitch = static_cast<::vst3::int16>(bytes[1] & 0x7F);
    const unsigned velocity = bytes[2] & 0x7Fu;
    // In MIDI a note-on with velocity 0 means note off. Bytes 90 3C 64 (hex) give a note-on for
    // channel 0, pitch 60, velocity 100/127, about 0.79; 90 3C 00 takes the other branch.
    if (status == midi::kNoteOn && velocity > 0) {
        event.type = ::vst3::Event::kNoteOnEvent;
        // The -1 means the note has no id, here and in the note-off, so the two are matched by
        // channel and pitch.
        event.noteOn = {channel, pitch, 0.0f, static_cast<float>(velocity / 127.0), 0, -1};
    } else {
        event.type = ::vst3::Event::kNoteOffEvent;
        event.noteOff = {channel, pitch, static_cast<float>(velocity / 127.0), -1, 0.0f};
    }
    return events_.addEvent(event) == ::vst3::kResultOk;
}

bool Vst3Instance::queueParameter(::vst3::ParamID id, std::int32_t offset, double normalized) {
    ::vst3::int32 index = 0;
    ::vst3::IParamValueQueue *queue = changes_.addParameterData(id, index);
    // `index` received the queue's position above and now receives the point's; neither is used
    // further.
    return queue != nullptr && queue->addPoint(offset, normalized, index) == ::vst3::kResultOk;
}

::vst3::tresult Vst3Instance::render(std::int32_t frames) {
    // The output buffers hold blockSize samples per channel, so with a block size of 512 a request
    // for 600 renders 512, and a negative one renders 0.
    frames = std::clamp(frames, 0, settings_.blockSize);
    ::vst3::ProcessData data{};
    data.processMode = settings_.processMode;
    data.symbolicSampleSize = ::vst3::kSample32;
    data.numSamples = frames;
    data.numOutputs = static_cast<::vst3::int32>(outputBuses_.size());
    data.outputs = outputBuses_.data();
    data.inputParameterChanges = &changes_;
    data.inputEvents = &events_;
    // The plug-in marks silent channels in these flags, and the same bus records serve every
    // block, so the last block's marks must go.
    for (auto &bus : outputBuses_) bus.silenceFlags = 0;
    const ::vst3::tresult result = processor_->process(data);
    // Emptied whatever the result: the offsets belong to this block, and a failed block's notes
    // must not sound in the next.
    events_.clear();
    changes_.clear();
    return result;
}

bool Vst3Instance::saveState(std::vector<char> &bytes) {
    MemoryStream stream;
    if (component_->getState(&stream) != ::vst3::kResultOk) return false;
    bytes = stream.bytes();
    return true;
}

bool Vst3Instance::loadState(const std::vector<char> &bytes) {
    MemoryStream stream(bytes);
    if (component_->setState(&stream) != ::vst3::kResultOk) return false;
    // The component has moved the first stream's position by reading it, so the controller gets
    // its own. If the controller refuses, the answer is false although the component already holds
    // the new state.
    MemoryStream again(bytes);
    return controller_->setComponentState(&again) == ::vst3::kResultOk;
}

}  // namespace quorvane::hosting::vst3
