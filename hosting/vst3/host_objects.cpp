/*
 * Implements the objects a VST 3 plug-in expects from its host: a memory stream for state, lists
 * for events and parameter changes, a handler that records edits, the host's name, and a frame
 * with a small run loop. The event list and the point queues refuse new entries once their
 * reserved capacity is used, and the parameter list once its queues are, so adding to them does
 * not allocate. The edit handler takes a lock around its records; the other objects take none
 * here. Timers and file descriptors registered with the frame are served only while runFor is
 * running.
 */
#include "hosting/vst3/host_objects.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "hosting/host_identity.h"

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace quorvane::hosting::vst3 {

::vst3::tresult MemoryStream::read(void *buffer, ::vst3::int32 numBytes, ::vst3::int32 *numBytesRead) {
    if (numBytesRead != nullptr) *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return ::vst3::kInvalidArgument;
    // `position_` never passes the end, which seek and write both uphold, so the subtraction
    // cannot wrap. With 10 bytes and the position at 8, a read of 4 copies 2. A read at the end
    // succeeds with a count of 0, so callers must look at the count.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(numBytes), bytes_.size() - position_);
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    if (numBytesRead != nullptr) *numBytesRead = static_cast<::vst3::int32>(count);
    return ::vst3::kResultOk;
}

::vst3::tresult MemoryStream::write(void *buffer, ::vst3::int32 numBytes, ::vst3::int32 *numBytesWritten) {
    if (numBytesWritten != nullptr) *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return ::vst3::kInvalidArgument;
    const std::size_t count = static_cast<std::size_t>(numBytes);
    // Writing overwrites in place and grows the stream only past its end: with 10 bytes and the
    // position at 8, writing 4 leaves 12.
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
    return ::vst3::kResultOk;
}

::vst3::tresult MemoryStream::seek(::vst3::int64 position, ::vst3::int32 mode, ::vst3::int64 *result) {
    ::vst3::int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<::vst3::int64>(position_);
    else if (mode == kIBSeekEnd)
        base = static_cast<::vst3::int64>(bytes_.size());
    else if (mode != kIBSeekSet)
        return ::vst3::kInvalidArgument;
    const ::vst3::int64 target = base + position;
    // Landing exactly on the end is allowed, beyond it is not, which keeps `position_` within what
    // read relies on. A refused seek leaves the position as it was.
    if (target < 0 || target > static_cast<::vst3::int64>(bytes_.size())) return ::vst3::kInvalidArgument;
    position_ = static_cast<std::size_t>(target);
    if (result != nullptr) *result = target;
    return ::vst3::kResultOk;
}

::vst3::tresult MemoryStream::tell(::vst3::int64 *position) {
    if (position == nullptr) return ::vst3::kInvalidArgument;
    *position = static_cast<::vst3::int64>(position_);
    return ::vst3::kResultOk;
}

::vst3::tresult EventList::getEvent(::vst3::int32 index, ::vst3::Event &event) {
    if (index < 0 || static_cast<std::size_t>(index) >= events_.size()) return ::vst3::kInvalidArgument;
    event = events_[static_cast<std::size_t>(index)];
    return ::vst3::kResultOk;
}

::vst3::tresult EventList::addEvent(::vst3::Event &event) {
    // Full means the reserved capacity, not a fixed count. Refusing here keeps push_back from
    // reallocating, so capacity must be reserved beforehand; a list without any takes no events.
    if (events_.size() == events_.capacity()) return ::vst3::kOutOfMemory;
    events_.push_back(event);
    return ::vst3::kResultOk;
}

::vst3::tresult ParamValueQueue::getPoint(::vst3::int32 index, ::vst3::int32 &sampleOffset, ::vst3::ParamValue &value) {
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return ::vst3::kInvalidArgument;
    sampleOffset = points_[static_cast<std::size_t>(index)].offset;
    value = points_[static_cast<std::size_t>(index)].value;
    return ::vst3::kResultOk;
}

::vst3::tresult ParamValueQueue::addPoint(::vst3::int32 sampleOffset, ::vst3::ParamValue value, ::vst3::int32 &index) {
    if (points_.size() == points_.capacity()) return ::vst3::kOutOfMemory;
    // Points stay ordered by offset; a second point at the same offset replaces the first.
    auto at = std::find_if(points_.begin(), points_.end(), [&](const Point &p) { return p.offset >= sampleOffset; });
    if (at != points_.end() && at->offset == sampleOffset) {
        at->value = value;
    } else {
        // Inserts before the first later point, or at the end if there is none: with points at 0
        // and 64, a new one at 32 gets index 1 and moves 64 to index 2. Indices handed out earlier
        // may therefore shift.
        at = points_.insert(at, {sampleOffset, value});
    }
    index = static_cast<::vst3::int32>(at - points_.begin());
    return ::vst3::kResultOk;
}

::vst3::IParamValueQueue *ParameterChanges::getParameterData(::vst3::int32 index) {
    if (index < 0 || static_cast<std::size_t>(index) >= used_) return nullptr;
    return &queues_[static_cast<std::size_t>(index)];
}

::vst3::IParamValueQueue *ParameterChanges::addParameterData(const ::vst3::ParamID &id, ::vst3::int32 &index) {
    // A parameter has at most one queue in the list, so asking again for the same id returns the
    // existing queue with its points.
    for (std::size_t i = 0; i < used_; ++i) {
        if (queues_[i].getParameterId() == id) {
            index = static_cast<::vst3::int32>(i);
            return &queues_[i];
        }
    }
    if (used_ == queues_.size()) return nullptr;
    // Queues are taken from a fixed pool, and the next free one may hold an earlier parameter's
    // data, so it is reset to the new id before use. `used_` marks where the live queues end.
    queues_[used_].reset(id);
    index = static_cast<::vst3::int32>(used_);
    return &queues_[used_++];
}

::vst3::tresult ComponentHandler::note(const EditReport &report) {
    std::lock_guard lock(mutex_);
    // Keeps the latest kKept reports by dropping the oldest, while `total_` goes on counting.
    // After kKept + 3 edits, reports() returns kKept entries and reportCount() returns kKept + 3.
    if (reports_.size() == kKept) reports_.erase(reports_.begin());
    reports_.push_back(report);
    ++total_;
    return ::vst3::kResultOk;
}

std::vector<EditReport> ComponentHandler::reports() const {
    // The copy is made under the lock, so the caller can walk it while the plug-in reports further
    // edits.
    std::lock_guard lock(mutex_);
    return reports_;
}

std::size_t ComponentHandler::reportCount() const {
    std::lock_guard lock(mutex_);
    return total_;
}

::vst3::tresult HostApplication::getName(::vst3::String128 name) {
    if (name == nullptr) return ::vst3::kInvalidArgument;
    widen(host::kHostName.data(), name, 128);
    return ::vst3::kResultOk;
}

::vst3::tresult PlugFrame::queryInterface(const ::vst3::TUID iid, void **object) {
    if (object == nullptr) return ::vst3::kInvalidArgument;
    *object = nullptr;
    // Each interface is a separate base with its own address, so the cast has to name the one
    // asked for. FUnknown is answered through IPlugFrame, which gives the same pointer each time.
    if (::vst3::IPlugFrame::iid.matches(iid) || ::vst3::FUnknown::iid.matches(iid)) {
        *object = static_cast<::vst3::IPlugFrame *>(this);
#if !defined(_WIN32)
    } else if (::vst3::IRunLoop::iid.matches(iid)) {
        *object = static_cast<::vst3::IRunLoop *>(this);
#endif
    } else {
        return ::vst3::kNoInterface;
    }
    // The caller receives a counted reference and must release it.
    addRef();
    return ::vst3::kResultOk;
}

::vst3::tresult PlugFrame::registerEventHandler(::vst3::IEventHandler *handler, ::vst3::FileDescriptor fd) {
    if (handler == nullptr || fd < 0) return ::vst3::kInvalidArgument;
    handlers_.push_back({handler, fd});
    return ::vst3::kResultOk;
}

::vst3::tresult PlugFrame::unregisterEventHandler(::vst3::IEventHandler *handler) {
    const auto before = handlers_.size();
    // Removes every registration of this handler, whatever its descriptor; a handler that was not
    // registered gives kInvalidArgument.
    std::erase_if(handlers_, [&](const Handler &h) { return h.handler == handler; });
    return handlers_.size() < before ? ::vst3::kResultOk : ::vst3::kInvalidArgument;
}

::vst3::tresult PlugFrame::registerTimer(::vst3::ITimerHandler *handler, ::vst3::TimerInterval milliseconds) {
    if (handler == nullptr || milliseconds == 0) return ::vst3::kInvalidArgument;
    // A zero interval was refused above because such a timer would be due on every pass. Long ones
    // are capped at a minute, so 90000 becomes 60000, and the first call comes one full interval
    // from now.
    const auto interval = std::chrono::milliseconds(std::min<::vst3::TimerInterval>(milliseconds, 60000));
    timers_.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return ::vst3::kResultOk;
}

::vst3::tresult PlugFrame::unregisterTimer(::vst3::ITimerHandler *handler) {
    const auto before = timers_.size();
    std::erase_if(timers_, [&](const Timer &t) { return t.handler == handler; });
    return timers_.size() < before ? ::vst3::kResultOk : ::vst3::kInvalidArgument;
}

// Serves timers and descriptors on the calling thread until `duration` has passed. Due timers run
// before the time is checked, so even a duration of zero gives them one pass.
void PlugFrame::runFor(std::chrono::milliseconds duration) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + duration;
    for (;;) {
        const auto now = Clock::now();
        // A handler may unregister itself or another from inside its callback: work on copies.
        for (const Timer timer : std::vector<Timer>(timers_)) {
            if (timer.due > now) continue;
            // The next due time counts from now, not from the missed one, so a late loop does not
            // fire a burst: a 20 ms timer due at 100 but served at 150 is next due at 170. It is
            // set before the call, while the registration is sure to be there.
            for (Timer &kept : timers_)
                if (kept.handler == timer.handler) kept.due = now + kept.interval;
            timer.handler->onTimer();
        }
        if (Clock::now() >= end) return;
        // Sleeps no longer than the nearest timer or the end of the run, whichever comes first.
        auto wake = end;
        for (const Timer &timer : timers_) wake = std::min(wake, timer.due);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
#if defined(_WIN32)
        std::this_thread::sleep_for(std::max(wait, std::chrono::milliseconds(1)));
#else
        std::vector<pollfd> watched;
        for (const Handler &handler : handlers_) watched.push_back({handler.fd, POLLIN, 0});
        // A timer already overdue makes the wait negative, which poll would take as waiting
        // without limit, hence the floor of 0.
        const int ready = poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(wait.count(), 0)));
        // A timeout or an interrupted poll just starts the next pass, which serves the timers and
        // checks the end time.
        if (ready <= 0) continue;
        // Callbacks may change `handlers_`, so the loop walks a copy. No callback runs between
        // filling `watched` and this copy, so equal indices mean the same registration. Hang-ups
        // and errors are passed on as well, so the handler can notice a closed descriptor.
        const std::vector<Handler> current(handlers_);
        for (std::size_t i = 0; i < watched.size() && i < current.size(); ++i)
            if ((watched[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) current[i].handler->onFDIsSet(current[i].fd);
#endif
    }
}

// Stops at the terminator or at `capacity`, so an unterminated array is not read past its end.
// Each 16-bit unit outside printable ASCII becomes one '?', so a surrogate pair gives two.
std::string narrow(const ::vst3::char16 *text, std::size_t capacity) {
    std::string out;
    if (text == nullptr) return out;
    for (std::size_t i = 0; i < capacity && text[i] != 0; ++i)
        out.push_back(text[i] >= 0x20 && text[i] < 0x7F ? static_cast<char>(text[i]) : '?');
    return out;
}

void widen(const std::string &text, ::vst3::char16 *out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    std::size_t i = 0;
    // One place is kept for the terminator: a capacity of 4 turns "abcdef" into "abc". Bytes are
    // widened one by one without decoding UTF-8, and the unsigned cast makes 0xE9 become 0x00E9
    // instead of 0xFFE9 where char is signed.
    for (; i + 1 < capacity && i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[i] = 0;
}

}  // namespace quorvane::hosting::vst3
