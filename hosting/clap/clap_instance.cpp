/*
 * Takes one CLAP plug-in through its whole life: create makes, initialises and activates it,
 * process renders blocks and starts processing when the first one comes, and the destructor undoes
 * these steps in reverse. Each activation lays the audio buffers out afresh at the largest block
 * size. The plug-in holds a pointer to host_, so the instance must stay at one address. Calls that
 * belong to the audio thread are marked through processingInstance, and requests that the host
 * callbacks leave as flags are served by serviceMainThread.
 */
#include "hosting/clap/clap_instance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "hosting/clap/clap_host.h"
#include "hosting/host_identity.h"

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace quorvane::hosting::clap {
namespace {

// The thread inside `process`, as thread-check reports it.
thread_local const ClapInstance *processingInstance = nullptr;

constexpr std::uint32_t kMaxParams = 65536;

std::string fieldText(const char *field, std::size_t size) {
    return readPluginText(field, size);
}

}  // namespace

ClapInstance *ClapInstance::owner(const ::clap::Host *host) {
    return host != nullptr ? static_cast<ClapInstance *>(host->hostData) : nullptr;
}

bool ClapInstance::onAudioThread() const {
    return processingInstance == this;
}

ClapInstance::ClapInstance(const ClapDescription &description, const ClapSettings &settings)
    : description_(description), settings_(settings), mainThread_(std::this_thread::get_id()) {
    host_.clapVersion = ::clap::kVersion;
    host_.hostData = this;
    host_.name = host::kHostName.data();
    host_.vendor = host::kHostVendor.data();
    host_.url = "";
    host_.version = host::kHostVersionText.data();
    connectHostCalls(host_);
}

std::unique_ptr<ClapInstance> ClapInstance::create(const ClapModule &module, const std::string &pluginId,
                                                   const ClapSettings &settings, std::string &error) {
    const std::string prefix = "cannot load " + module.path() + ": ";
    // Written as a negation so that a not-a-number rate, which fails every comparison, is refused
    // too; isfinite catches infinity.
    if (!(settings.sampleRate > 0.0) || !std::isfinite(settings.sampleRate) || settings.maxFrames == 0) {
        error = "invalid sample rate or block size";
        return nullptr;
    }
    const ClapDescription *description = module.find(pluginId);
    if (description == nullptr) {
        error = prefix + (pluginId.empty() ? "its factory lists no plug-in" : "no plug-in with id " + pluginId);
        return nullptr;
    }
    // From here every early return goes through the destructor, which undoes only what was
    // reached: nothing while plugin_ is null, and destroy alone before init has succeeded.
    std::unique_ptr<ClapInstance> instance(new ClapInstance(*description, settings));
    const ::clap::PluginFactory &factory = module.factory();
    instance->plugin_ = factory.createPlugin(&factory, &instance->host_, description->id.c_str());
    const ::clap::Plugin *plugin = instance->plugin_;
    if (plugin == nullptr) {
        error = prefix + "the factory did not create " + description->id;
        return nullptr;
    }
    // Checked once here, so the rest of the class calls these entries without testing them.
    if (plugin->init == nullptr || plugin->destroy == nullptr || plugin->activate == nullptr ||
        plugin->deactivate == nullptr || plugin->startProcessing == nullptr || plugin->stopProcessing == nullptr ||
        plugin->reset == nullptr || plugin->process == nullptr || plugin->getExtension == nullptr ||
        plugin->onMainThread == nullptr) {
        // Without its destroy entry the plug-in cannot be freed; it is left as it is.
        if (plugin->destroy == nullptr) instance->plugin_ = nullptr;
        error = prefix + "the plug-in record lacks an entry";
        return nullptr;
    }
    if (!plugin->init(plugin)) {
        error = prefix + "the plug-in refused to initialise";
        return nullptr;
    }
    instance->initialised_ = true;
    instance->readParams();
    if (!instance->activate(error)) {
        error = prefix + error;
        return nullptr;
    }
    return instance;
}

ClapInstance::~ClapInstance() {
    if (plugin_ == nullptr) return;
    if (initialised_) {
        closeEditor();
        deactivate();
    }
    plugin_->destroy(plugin_);
}

// Builds the port layout from what the plug-in reports now, so it has to run while the plug-in is
// inactive. Without the audio ports extension the plug-in gets no buffers.
void ClapInstance::layOutAudio() {
    outputData_.clear();
    inputData_.clear();
    outputBuffers_.clear();
    inputBuffers_.clear();
    outputPointers_.clear();
    inputPointers_.clear();
    const auto *ports = extension<::clap::PluginAudioPorts>(::clap::kExtAudioPorts);
    std::vector<std::uint32_t> outputCounts, inputCounts;
    std::vector<::clap::Id> outputIds, inputPairs;
    if (ports != nullptr && ports->count != nullptr && ports->get != nullptr) {
        for (bool isInput : {false, true}) {
            const std::uint32_t count = std::min(ports->count(plugin_, isInput), kMaxPorts);
            for (std::uint32_t index = 0; index < count; ++index) {
                ::clap::AudioPortInfo info{};
                if (!ports->get(plugin_, index, isInput, &info)) continue;
                (isInput ? inputCounts : outputCounts).push_back(std::min(info.channelCount, kMaxChannels));
                (isInput ? inputPairs : outputIds).push_back(isInput ? info.inPlacePair : info.id);
            }
        }
    }
    // One vector per channel, all ports in a row: counts of 2 and 1 make three channels, and the
    // ports' pointers start at 0 and 2. The pointer list is filled before any port takes an
    // address in it, since growing it could move it.
    auto build = [this](const std::vector<std::uint32_t> &counts, std::vector<std::vector<float>> &data,
                        std::vector<float *> &pointers, std::vector<::clap::AudioBuffer> &buffers) {
        std::size_t total = 0;
        for (std::uint32_t count : counts) total += count;
        data.assign(total, std::vector<float>(settings_.maxFrames, 0.0f));
        for (auto &channel : data) pointers.push_back(channel.data());
        std::size_t first = 0;
        for (std::uint32_t count : counts) {
            ::clap::AudioBuffer buffer{};
            buffer.data32 = count > 0 ? pointers.data() + first : nullptr;
            buffer.channelCount = count;
            buffers.push_back(buffer);
            first += count;
        }
    };
    build(outputCounts, outputData_, outputPointers_, outputBuffers_);
    // Frames from markedFrom_ up already hold outputFill_. The new buffers are all +0.0, so with
    // that fill everything is marked; with any other, -0.0 included, nothing is, and process will
    // write it.
    markedFrom_ = outputFill_ == 0.0f && !std::signbit(outputFill_) ? 0 : settings_.maxFrames;
    build(inputCounts, inputData_, inputPointers_, inputBuffers_);
    inPlacePairs_.clear();
    for (std::size_t input = 0; input < inputPairs.size(); ++input) {
        for (std::size_t output = 0; output < outputIds.size(); ++output) {
            // Equal channel counts are required because process copies channel by channel from
            // input to output. kInvalidId means the input has no pair.
            if (inputPairs[input] != ::clap::kInvalidId && inputPairs[input] == outputIds[output] &&
                inputCounts[input] == outputCounts[output] && inputCounts[input] > 0)
                inPlacePairs_.push_back({input, output});
        }
    }
}

void ClapInstance::readParams() {
    params_.clear();
    const auto *params = extension<::clap::PluginParams>(::clap::kExtParams);
    if (params == nullptr || params->count == nullptr || params->getInfo == nullptr) return;
    const std::uint32_t count = std::min(params->count(plugin_), kMaxParams);
    for (std::uint32_t index = 0; index < count; ++index) {
        ::clap::ParamInfo info{};
        if (!params->getInfo(plugin_, index, &info)) continue;
        ClapParam param;
        param.id = info.id;
        param.flags = info.flags;
        param.cookie = info.cookie;
        param.name = fieldText(info.name, sizeof info.name);
        param.module = fieldText(info.module, sizeof info.module);
        param.minValue = info.minValue;
        param.maxValue = info.maxValue;
        param.defaultValue = info.defaultValue;
        params_.push_back(std::move(param));
    }
}

bool ClapInstance::activate(std::string &error) {
    layOutAudio();
    if (!plugin_->activate(plugin_, settings_.sampleRate, 1, settings_.maxFrames)) {
        error = "the plug-in refused to activate";
        return false;
    }
    active_ = true;
    return true;
}

// Does nothing when already started, so process can call it for every block. A refusal leaves
// processing_ false, and the next block asks again.
bool ClapInstance::startProcessing() {
    if (!active_) return false;
    if (processing_) return true;
    // Processing starts and stops on the audio thread, which is the caller's.
    processingInstance = this;
    processing_ = plugin_->startProcessing(plugin_);
    processingInstance = nullptr;
    return processing_;
}

void ClapInstance::stopProcessing() {
    if (!processing_) return;
    processingInstance = this;
    plugin_->stopProcessing(plugin_);
    processingInstance = nullptr;
    processing_ = false;
}

// The settings change only between deactivate and activate, since the buffers depend on maxFrames.
// Unlike create it also starts processing; after a refusal to activate, process returns an error
// until a later reactivate succeeds.
bool ClapInstance::reactivate(const ClapSettings &settings) {
    deactivate();
    settings_ = settings;
    std::string ignored;
    return activate(ignored) && startProcessing();
}

// Stops processing first, as CLAP does not allow deactivating a plug-in that is still processing.
// With nothing started or active it does nothing, so the destructor can call it in either state.
void ClapInstance::deactivate() {
    stopProcessing();
    if (active_) {
        plugin_->deactivate(plugin_);
        active_ = false;
    }
}

void ClapInstance::reset() {
    if (!active_) return;
    processingInstance = this;
    plugin_->reset(plugin_);
    processingInstance = nullptr;
}

::clap::ProcessStatus ClapInstance::process(std::uint32_t frames) {
    if (!startProcessing()) return ::clap::kProcessError;
    // The buffers hold maxFrames frames, so a longer request is cut: 600 with a maximum of 512
    // renders 512, and steadyTime_ advances by 512.
    frames = std::min(frames, settings_.maxFrames);
    // Puts the fill back where earlier blocks may have overwritten it. After a block of 512, one
    // of 100 fills frames 100 to 511; a following one of 300 fills nothing, as frames from 300 up
    // are still marked. With fillBlock_ the block itself is filled too, so samples the plug-in
    // leaves alone keep the fill value.
    const std::size_t firstToFill = fillBlock_ ? 0 : frames;
    if (markedFrom_ > firstToFill) {
        for (auto &channel : outputData_)
            std::fill(channel.begin() + static_cast<std::ptrdiff_t>(firstToFill),
                      channel.begin() + static_cast<std::ptrdiff_t>(markedFrom_), outputFill_);
    }
    // In place, a paired input is handed the output's channels, holding the input's samples.
    if (inPlace_) {
        // This must follow the fill, which would otherwise wipe the copied samples when fillBlock_
        // is set.
        for (auto [input, output] : inPlacePairs_) {
            for (std::uint32_t channel = 0; channel < inputBuffers_[input].channelCount; ++channel)
                std::copy_n(inputBuffers_[input].data32[channel], frames, outputBuffers_[output].data32[channel]);
        }
    }
    ::clap::Process process{};
    process.steadyTime = steadyTime_;
    process.framesCount = frames;
    process.transport = nullptr;
    std::vector<::clap::AudioBuffer> &inputs = inPlace_ ? inPlaceInputs_ : inputBuffers_;
    if (inPlace_) {
        // Only a copy of the buffer records is redirected; inputBuffers_ keeps pointing at the
        // input's own samples for the next block.
        inPlaceInputs_ = inputBuffers_;
        for (auto [input, output] : inPlacePairs_) inPlaceInputs_[input].data32 = outputBuffers_[output].data32;
    }
    process.audioInputs = inputs.data();
    process.audioInputsCount = static_cast<std::uint32_t>(inputBuffers_.size());
    process.audioOutputs = outputBuffers_.data();
    process.audioOutputsCount = static_cast<std::uint32_t>(outputBuffers_.size());
    process.inEvents = inputEvents_.list();
    process.outEvents = outputEvents_.list();
    processingInstance = this;
    // serviceMainThread reads this flag to keep a flush from overlapping process.
    inProcess_.store(true, std::memory_order_relaxed);
    const ::clap::ProcessStatus status = plugin_->process(plugin_, &process);
    inProcess_.store(false, std::memory_order_relaxed);
    processingInstance = nullptr;
    steadyTime_ += frames;
    // The input events belong to this block alone; outputEvents_ is not cleared here, so reports
    // gather across blocks.
    inputEvents_.clear();
    // Compared by bits, since a not-a-number fill never equals itself and -0.0 equals 0.0.
    const auto untouched = std::bit_cast<std::uint32_t>(outputFill_);
    for (auto &channel : outputData_) {
        for (std::size_t frame = frames; frame < channel.size(); ++frame) {
            if (std::bit_cast<std::uint32_t>(channel[frame]) == untouched) continue;
            // Counted per sample and channel: three frames overrun on two channels add 6. Putting
            // the fill back keeps the tail marked, which the new markedFrom_ below relies on.
            ++writesPastBlock_;
            channel[frame] = outputFill_;
        }
    }
    markedFrom_ = frames;
    return status;
}

const ClapParam *ClapInstance::param(::clap::Id id) const {
    for (const ClapParam &param : params_)
        if (param.id == id) return &param;
    return nullptr;
}

bool ClapInstance::paramValue(::clap::Id id, double &value) const {
    const auto *params = extension<::clap::PluginParams>(::clap::kExtParams);
    return params != nullptr && params->getValue != nullptr && params->getValue(plugin_, id, &value);
}

// The plug-in is told one byte less than there is, so the last one stays zero and ends the text
// even if the rest is full.
std::string ClapInstance::paramText(::clap::Id id, double value) const {
    const auto *params = extension<::clap::PluginParams>(::clap::kExtParams);
    if (params == nullptr || params->valueToText == nullptr) return {};
    char buffer[::clap::kNameSize] = {};
    if (!params->valueToText(plugin_, id, value, buffer, sizeof buffer - 1)) return {};
    return readPluginText(buffer, sizeof buffer);
}

bool ClapInstance::paramFromText(::clap::Id id, const std::string &text, double &value) const {
    const auto *params = extension<::clap::PluginParams>(::clap::kExtParams);
    return params != nullptr && params->textToValue != nullptr &&
           params->textToValue(plugin_, id, text.c_str(), &value);
}

// Hands over events when no block is there to carry them. While processing, the input list is left
// for the next process call.
void ClapInstance::flushParams() {
    if (processing_) return;
    const auto *params = extension<::clap::PluginParams>(::clap::kExtParams);
    if (params == nullptr || params->flush == nullptr) return;
    params->flush(plugin_, inputEvents_.list(), outputEvents_.list());
    inputEvents_.clear();
}

namespace {

// Appends each write to the caller's vector. The limit of 64 MiB is on the total, so with 60 MiB
// held a write of 5 MiB is refused whole, and what came before stays.
struct ByteSink {
    std::vector<std::uint8_t> *bytes;
    static std::int64_t CLAP_CALL write(const ::clap::OutputStream *stream, const void *buffer, std::uint64_t size) {
        auto *sink = static_cast<ByteSink *>(stream->context);
        // A state larger than this is taken as a runaway plug-in.
        constexpr std::uint64_t kLimit = 64u << 20;
        if (buffer == nullptr || sink->bytes->size() + size > kLimit) return -1;
        const auto *begin = static_cast<const std::uint8_t *>(buffer);
        sink->bytes->insert(sink->bytes->end(), begin, begin + size);
        return static_cast<std::int64_t>(size);
    }
};

// Returns at most chunk bytes a read, whatever is asked: 10 bytes with a chunk of 4 come as 4, 4
// and 2, then 0 for the end.
struct ByteSource {
    const std::vector<std::uint8_t> *bytes;
    std::size_t position;
    std::size_t chunk;
    static std::int64_t CLAP_CALL read(const ::clap::InputStream *stream, void *buffer, std::uint64_t size) {
        auto *source = static_cast<ByteSource *>(stream->context);
        if (buffer == nullptr) return -1;
        const std::size_t left = source->bytes->size() - source->position;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>({size, left, source->chunk}));
        if (count > 0) std::memcpy(buffer, source->bytes->data() + source->position, count);
        source->position += count;
        return static_cast<std::int64_t>(count);
    }
};

}  // namespace

// The result must be checked, as a failed save can leave part of a state in bytes. The stream and
// sink live on the stack, so the plug-in may use them only during the call.
bool ClapInstance::saveState(std::vector<std::uint8_t> &bytes) const {
    bytes.clear();
    const auto *state = extension<::clap::PluginState>(::clap::kExtState);
    if (state == nullptr || state->save == nullptr) return false;
    ByteSink sink{&bytes};
    const ::clap::OutputStream stream{&sink, &ByteSink::write};
    return state->save(plugin_, &stream);
}

bool ClapInstance::loadState(const std::vector<std::uint8_t> &bytes, std::size_t chunk) const {
    const auto *state = extension<::clap::PluginState>(::clap::kExtState);
    if (state == nullptr || state->load == nullptr) return false;
    // A chunk of 0 would make the first read return 0, which means end of stream, so at least 1 is
    // used.
    ByteSource source{&bytes, 0, std::max<std::size_t>(chunk, 1)};
    const ::clap::InputStream stream{&source, &ByteSource::read};
    return state->load(plugin_, &stream);
}

bool ClapInstance::openEditor(std::uintptr_t parent, std::uint32_t &width, std::uint32_t &height, double scale) {
    if (editorOpen_) return false;
    const auto *gui = extension<::clap::PluginGui>(::clap::kExtGui);
    if (gui == nullptr || gui->isApiSupported == nullptr || gui->create == nullptr || gui->destroy == nullptr ||
        gui->setParent == nullptr || gui->getSize == nullptr)
        return false;
#if defined(_WIN32)
    const char *api = ::clap::kWindowApiWin32;
#else
    const char *api = ::clap::kWindowApiX11;
#endif
    if (!gui->isApiSupported(plugin_, api, false) || !gui->create(plugin_, api, false)) return false;
    ::clap::Window window{};
    window.api = api;
#if defined(_WIN32)
    window.win32 = reinterpret_cast<void *>(parent);
#else
    window.x11 = static_cast<unsigned long>(parent);
#endif
    width = height = 0;
    // A host on a dense screen tells the scale before it asks the size; a plug-in may decline.
    if (scale != 1.0 && gui->setScale != nullptr) gui->setScale(plugin_, scale);
    // The editor exists by now, so a failure has to destroy it here; closeEditor would not, as
    // editorOpen_ is still false.
    if (!gui->getSize(plugin_, &width, &height) || !gui->setParent(plugin_, &window)) {
        gui->destroy(plugin_);
        return false;
    }
    if (gui->show != nullptr) gui->show(plugin_);
    editorOpen_ = true;
    return true;
}

void ClapInstance::closeEditor() {
    if (!editorOpen_) return;
    const auto *gui = extension<::clap::PluginGui>(::clap::kExtGui);
    if (gui->hide != nullptr) gui->hide(plugin_);
    gui->destroy(plugin_);
    editorOpen_ = false;
}

// Each flag is cleared before its request is served, so a request the plug-in makes from within
// stays for the next call.
void ClapInstance::serviceMainThread() {
    // Called after every block: a plain load first, as a request is rare and an exchange is a
    // locked instruction each time.
    if (callbackPending_.load(std::memory_order_relaxed) && callbackPending_.exchange(false, std::memory_order_relaxed))
        plugin_->onMainThread(plugin_);
    if (flushPending_.load(std::memory_order_relaxed) && flushPending_.exchange(false, std::memory_order_relaxed) &&
        !inProcess_.load(std::memory_order_relaxed))
        flushParams();
}

// Every registered timer fires at each call; the period is not consulted here, so the caller sets
// the pace. A timer that a handler removes during the pass can still fire once.
void ClapInstance::runTimers() {
    const auto *timers = extension<::clap::PluginTimerSupport>(::clap::kExtTimerSupport);
    if (timers == nullptr || timers->onTimer == nullptr) return;
    // A copy: the handler may register or unregister timers.
    const std::vector<Timer> due = timers_;
    for (const Timer &timer : due) timers->onTimer(plugin_, timer.id);
}

void ClapInstance::pollDescriptors(int timeoutMs) {
#if defined(_WIN32)
    (void)timeoutMs;
#else
    const auto *handler = extension<::clap::PluginPosixFdSupport>(::clap::kExtPosixFdSupport);
    if (handler == nullptr || handler->onFd == nullptr || descriptors_.empty()) return;
    std::vector<pollfd> watched;
    for (const Descriptor &each : descriptors_) {
        short events = 0;
        if (each.flags & ::clap::kFdRead) events |= POLLIN;
        if (each.flags & ::clap::kFdWrite) events |= POLLOUT;
        watched.push_back({each.fd, events, 0});
    }
    // Zero is a timeout and a negative result a failure or an interrupting signal; in each case
    // nothing is reported this time.
    if (poll(watched.data(), watched.size(), timeoutMs) <= 0) return;
    for (const pollfd &each : watched) {
        std::uint32_t flags = 0;
        if (each.revents & POLLIN) flags |= ::clap::kFdRead;
        if (each.revents & POLLOUT) flags |= ::clap::kFdWrite;
        // poll reports these even when not asked for, so an error can arrive for a descriptor
        // registered only for reading or writing.
        if (each.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= ::clap::kFdError;
        if (flags != 0) handler->onFd(plugin_, each.fd, flags);
    }
#endif
}

}  // namespace quorvane::hosting::clap
