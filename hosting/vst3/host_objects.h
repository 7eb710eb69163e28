// The objects a VST 3 host hands to a plug-in: a memory stream for state, the event list and
// parameter changes of one block, the host application, the component handler that receives a
// controller's edits, and (for editors) a plug-in frame with the Linux run loop.
//
// The host owns each of them for as long as the plug-in may use it, so their reference counts are
// kept only to answer the plug-in; none of them deletes itself. Nothing here allocates while a
// block is prepared: the lists reserve their room up front and refuse what does not fit.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/vst3.h"

namespace quorvane::hosting::vst3 {

// Answers queryInterface for a host object offering `Interface` (and FUnknown).
template <class Interface>
class HostObject : public Interface {
public:
    ::vst3::tresult VST3_METHOD queryInterface(const ::vst3::TUID iid, void **object) override {
        if (object == nullptr) return ::vst3::kInvalidArgument;
        if (Interface::iid.matches(iid) || ::vst3::FUnknown::iid.matches(iid)) {
            *object = static_cast<Interface *>(this);
            addRef();
            return ::vst3::kResultOk;
        }
        *object = nullptr;
        return ::vst3::kNoInterface;
    }
    ::vst3::uint32 VST3_METHOD addRef() override { return ++references_; }
    ::vst3::uint32 VST3_METHOD release() override { return references_ > 0 ? --references_ : 0; }

private:
    std::atomic<::vst3::uint32> references_{1};
};

class MemoryStream final : public HostObject<::vst3::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

    ::vst3::tresult VST3_METHOD read(void *buffer, ::vst3::int32 numBytes, ::vst3::int32 *numBytesRead) override;
    ::vst3::tresult VST3_METHOD write(void *buffer, ::vst3::int32 numBytes, ::vst3::int32 *numBytesWritten) override;
    ::vst3::tresult VST3_METHOD seek(::vst3::int64 position, ::vst3::int32 mode, ::vst3::int64 *result) override;
    ::vst3::tresult VST3_METHOD tell(::vst3::int64 *position) override;

    const std::vector<char> &bytes() const { return bytes_; }
    void rewind() { position_ = 0; }

private:
    std::vector<char> bytes_;
    std::size_t position_ = 0;
};

class EventList final : public HostObject<::vst3::IEventList> {
public:
    explicit EventList(std::size_t capacity) { events_.reserve(capacity); }

    ::vst3::int32 VST3_METHOD getEventCount() override { return static_cast<::vst3::int32>(events_.size()); }
    ::vst3::tresult VST3_METHOD getEvent(::vst3::int32 index, ::vst3::Event &event) override;
    ::vst3::tresult VST3_METHOD addEvent(::vst3::Event &event) override;

    void clear() { events_.clear(); }

private:
    std::vector<::vst3::Event> events_;
};

class ParamValueQueue final : public HostObject<::vst3::IParamValueQueue> {
public:
    static constexpr std::size_t kCapacity = 64;
    ParamValueQueue() { points_.reserve(kCapacity); }

    ::vst3::ParamID VST3_METHOD getParameterId() override { return id_; }
    ::vst3::int32 VST3_METHOD getPointCount() override { return static_cast<::vst3::int32>(points_.size()); }
    ::vst3::tresult VST3_METHOD getPoint(::vst3::int32 index, ::vst3::int32 &sampleOffset,
                                         ::vst3::ParamValue &value) override;
    ::vst3::tresult VST3_METHOD addPoint(::vst3::int32 sampleOffset, ::vst3::ParamValue value,
                                         ::vst3::int32 &index) override;

    void reset(::vst3::ParamID id) {
        id_ = id;
        points_.clear();
    }

private:
    struct Point {
        ::vst3::int32 offset;
        ::vst3::ParamValue value;
    };
    ::vst3::ParamID id_ = 0;
    std::vector<Point> points_;
};

class ParameterChanges final : public HostObject<::vst3::IParameterChanges> {
public:
    explicit ParameterChanges(std::size_t capacity) : queues_(capacity) {}

    ::vst3::int32 VST3_METHOD getParameterCount() override { return static_cast<::vst3::int32>(used_); }
    ::vst3::IParamValueQueue *VST3_METHOD getParameterData(::vst3::int32 index) override;
    ::vst3::IParamValueQueue *VST3_METHOD addParameterData(const ::vst3::ParamID &id, ::vst3::int32 &index) override;

    void clear() { used_ = 0; }

private:
    std::vector<ParamValueQueue> queues_;
    std::size_t used_ = 0;
};

// What a controller reported through the component handler, in order.
struct EditReport {
    enum Kind { kBegin, kPerform, kEnd, kRestart } kind;
    ::vst3::ParamID id;
    double value;
};

class ComponentHandler final : public HostObject<::vst3::IComponentHandler> {
public:
    ::vst3::tresult VST3_METHOD beginEdit(::vst3::ParamID id) override { return note({EditReport::kBegin, id, 0.0}); }
    ::vst3::tresult VST3_METHOD performEdit(::vst3::ParamID id, ::vst3::ParamValue value) override {
        return note({EditReport::kPerform, id, value});
    }
    ::vst3::tresult VST3_METHOD endEdit(::vst3::ParamID id) override { return note({EditReport::kEnd, id, 0.0}); }
    ::vst3::tresult VST3_METHOD restartComponent(::vst3::int32 flags) override {
        return note({EditReport::kRestart, 0, static_cast<double>(flags)});
    }

    // The reports so far (a copy: the editor may report from its thread meanwhile).
    std::vector<EditReport> reports() const;
    std::size_t reportCount() const;

private:
    ::vst3::tresult note(const EditReport &report);

    // Keeps the latest reports only, so a long-lived instance does not grow.
    static constexpr std::size_t kKept = 4096;
    mutable std::mutex mutex_;
    std::vector<EditReport> reports_;
    std::size_t total_ = 0;
};

class HostApplication final : public HostObject<::vst3::IHostApplication> {
public:
    ::vst3::tresult VST3_METHOD getName(::vst3::String128 name) override;
    // We create no objects for plug-ins (no messages or attribute lists).
    ::vst3::tresult VST3_METHOD createInstance(::vst3::TUID, ::vst3::TUID, void **object) override {
        if (object != nullptr) *object = nullptr;
        return ::vst3::kNoInterface;
    }
};

// The frame a view lives in. On Linux it is also the view's run loop: the view registers its X
// connection's descriptor and an idle timer, and `runFor` serves both.
class PlugFrame final : public ::vst3::IPlugFrame, public ::vst3::IRunLoop {
public:
    ::vst3::tresult VST3_METHOD queryInterface(const ::vst3::TUID iid, void **object) override;
    ::vst3::uint32 VST3_METHOD addRef() override { return ++references_; }
    ::vst3::uint32 VST3_METHOD release() override { return references_ > 0 ? --references_ : 0; }

    // We host fixed-size views only, and refuse; the last size a view asked for is kept, to see.
    ::vst3::tresult VST3_METHOD resizeView(::vst3::IPlugView *, ::vst3::ViewRect *newSize) override {
        if (newSize != nullptr) askedSize_ = *newSize;
        return ::vst3::kResultFalse;
    }
    const ::vst3::ViewRect &askedSize() const { return askedSize_; }

    ::vst3::tresult VST3_METHOD registerEventHandler(::vst3::IEventHandler *handler,
                                                     ::vst3::FileDescriptor fd) override;
    ::vst3::tresult VST3_METHOD unregisterEventHandler(::vst3::IEventHandler *handler) override;
    ::vst3::tresult VST3_METHOD registerTimer(::vst3::ITimerHandler *handler,
                                              ::vst3::TimerInterval milliseconds) override;
    ::vst3::tresult VST3_METHOD unregisterTimer(::vst3::ITimerHandler *handler) override;

    // Waits on the registered descriptors and fires the timers that fall due, for `duration`.
    void runFor(std::chrono::milliseconds duration);
    std::size_t handlerCount() const { return handlers_.size(); }
    std::size_t timerCount() const { return timers_.size(); }

private:
    struct Handler {
        ::vst3::IEventHandler *handler;
        ::vst3::FileDescriptor fd;
    };
    struct Timer {
        ::vst3::ITimerHandler *handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    std::atomic<::vst3::uint32> references_{1};
    ::vst3::ViewRect askedSize_{};
    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
};

// A String128 as UTF-8 (only the plain ASCII that parameter texts use; anything else becomes '?').
std::string narrow(const ::vst3::char16 *text, std::size_t capacity);
// Copies ASCII text into a UTF-16 buffer of `capacity` units, always terminated.
void widen(const std::string &text, ::vst3::char16 *out, std::size_t capacity);

}  // namespace quorvane::hosting::vst3
