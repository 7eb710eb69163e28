// The host's side of the CLAP interface: the host record's callbacks and the extensions we offer,
// each answering for the ClapInstance whose record the plug-in passes.
#include "hosting/clap/clap_host.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "hosting/clap/clap_instance.h"
#include "hosting/clap/clap_module.h"

namespace quorvane::hosting::clap {
namespace {

// Each limit keeps a plug-in that logs or registers without end from growing the instance's lists
// with it.
constexpr std::size_t kMaxLogLines = 256;
constexpr std::size_t kMaxTimers = 64;
constexpr std::size_t kMaxDescriptors = 64;

}  // namespace

// Every callback that needs its instance finds it through the record's hostData, then changes that
// instance's state or only raises a flag. The flags are for requests that can come from any
// thread; ClapInstance::serviceMainThread picks them up later.
struct HostCalls {
    static ClapInstance *self(const ::clap::Host *host) { return ClapInstance::owner(host); }

    // Host calls that the interface allows on the main thread only.
    static ClapInstance *mainOnly(const ::clap::Host *host) {
        // A call from the wrong thread is noted but not turned away: the instance comes back
        // either way, so the caller's own work still goes ahead. Null means only that the record
        // leads to no instance.
        ClapInstance *instance = self(host);
        if (instance != nullptr && !instance->onMainThread()) instance->noteThreadViolation();
        return instance;
    }

    static const void *CLAP_CALL getExtension(const ::clap::Host *host, const char *id);
    // Our host processes every block it is given, and restarts nothing for a plug-in.
    static void CLAP_CALL requestRestart(const ::clap::Host *) {}
    static void CLAP_CALL requestProcess(const ::clap::Host *) {}
    // Relaxed order is enough, as the flag carries no other data with it. Requests made before the
    // next service merge into one onMainThread call.
    static void CLAP_CALL requestCallback(const ::clap::Host *host) {
        if (ClapInstance *instance = self(host)) instance->callbackPending_.store(true, std::memory_order_relaxed);
    }

    static bool CLAP_CALL isMainThread(const ::clap::Host *host) {
        const ClapInstance *instance = self(host);
        return instance != nullptr && instance->onMainThread();
    }
    // True only while this thread is inside a call that ClapInstance has marked as audio work,
    // such as process or reset, for this same instance.
    static bool CLAP_CALL isAudioThread(const ::clap::Host *host) {
        const ClapInstance *instance = self(host);
        return instance != nullptr && instance->onAudioThread();
    }

    static void CLAP_CALL rescanParams(const ::clap::Host *host, std::uint32_t) { mainOnly(host); }
    static void CLAP_CALL clearParam(const ::clap::Host *host, ::clap::Id, std::uint32_t) { mainOnly(host); }
    // The count grows with every request while the flag merges them: three requests before the
    // next service count as 3 and lead to at most one flush.
    static void CLAP_CALL requestFlush(const ::clap::Host *host) {
        if (ClapInstance *instance = self(host)) {
            instance->flushRequests_.fetch_add(1, std::memory_order_relaxed);
            instance->flushPending_.store(true, std::memory_order_relaxed);
        }
    }

    static void CLAP_CALL markDirty(const ::clap::Host *host) { mainOnly(host); }
    static void CLAP_CALL latencyChanged(const ::clap::Host *host) { mainOnly(host); }

    static void CLAP_CALL log(const ::clap::Host *host, std::int32_t severity, const char *message) {
        // Taken through self, not mainOnly: a plug-in may log from any thread, so a line from
        // elsewhere is dropped without being noted as a violation. Once the list is full the
        // earliest lines stay and later ones are lost.
        ClapInstance *instance = self(host);
        // Lines are kept from the main thread only: the list is not shared with the audio thread.
        if (instance == nullptr || !instance->onMainThread() || instance->log_.size() >= kMaxLogLines) return;
        instance->log_.push_back(std::to_string(severity) + ": " + readPluginText(message, 1024));
    }

    // An id is not handed out again when its timer is unregistered, so a stale id does not match a
    // newer timer. A period of 0 is kept as 1.
    static bool CLAP_CALL registerTimer(const ::clap::Host *host, std::uint32_t periodMs, ::clap::Id *timerId) {
        ClapInstance *instance = mainOnly(host);
        if (instance == nullptr || timerId == nullptr || instance->timers_.size() >= kMaxTimers) return false;
        *timerId = instance->nextTimerId_++;
        instance->timers_.push_back({*timerId, std::max<std::uint32_t>(periodMs, 1)});
        return true;
    }
    static bool CLAP_CALL unregisterTimer(const ::clap::Host *host, ::clap::Id timerId) {
        ClapInstance *instance = mainOnly(host);
        if (instance == nullptr) return false;
        return std::erase_if(instance->timers_, [timerId](const auto &timer) { return timer.id == timerId; }) > 0;
    }

    static bool CLAP_CALL registerFd(const ::clap::Host *host, int fd, std::uint32_t flags) {
        ClapInstance *instance = mainOnly(host);
        if (instance == nullptr || fd < 0 || instance->descriptors_.size() >= kMaxDescriptors) return false;
        // One entry per descriptor: modifyFd can stop at its first match, and pollDescriptors
        // watches each descriptor once.
        for (const auto &each : instance->descriptors_)
            if (each.fd == fd) return false;
        instance->descriptors_.push_back({fd, flags});
        return true;
    }
    static bool CLAP_CALL modifyFd(const ::clap::Host *host, int fd, std::uint32_t flags) {
        ClapInstance *instance = mainOnly(host);
        if (instance == nullptr) return false;
        for (auto &each : instance->descriptors_) {
            if (each.fd == fd) {
                each.flags = flags;
                return true;
            }
        }
        return false;
    }
    static bool CLAP_CALL unregisterFd(const ::clap::Host *host, int fd) {
        ClapInstance *instance = mainOnly(host);
        if (instance == nullptr) return false;
        return std::erase_if(instance->descriptors_, [fd](const auto &each) { return each.fd == fd; }) > 0;
    }

    static void CLAP_CALL resizeHintsChanged(const ::clap::Host *host) { mainOnly(host); }
    static bool CLAP_CALL requestResize(const ::clap::Host *host, std::uint32_t, std::uint32_t) {
        mainOnly(host);
        return false;
    }
    static bool CLAP_CALL requestShow(const ::clap::Host *host) {
        mainOnly(host);
        return false;
    }
    static bool CLAP_CALL requestHide(const ::clap::Host *host) {
        mainOnly(host);
        return false;
    }
    static void CLAP_CALL guiClosed(const ::clap::Host *host, bool) { mainOnly(host); }
};

namespace {

// These tables are filled by position, so their order must follow the interface's. Swapping two
// entries of one signature, such as requestShow and requestHide, would still compile and answer
// the wrong call. They live as long as the program, so a plug-in can keep the pointers.
const ::clap::HostThreadCheck kThreadCheck{&HostCalls::isMainThread, &HostCalls::isAudioThread};
const ::clap::HostParams kParams{&HostCalls::rescanParams, &HostCalls::clearParam, &HostCalls::requestFlush};
const ::clap::HostState kState{&HostCalls::markDirty};
const ::clap::HostLog kLog{&HostCalls::log};
const ::clap::HostTimerSupport kTimers{&HostCalls::registerTimer, &HostCalls::unregisterTimer};
const ::clap::HostPosixFdSupport kDescriptors{&HostCalls::registerFd, &HostCalls::modifyFd, &HostCalls::unregisterFd};
const ::clap::HostGui kGui{&HostCalls::resizeHintsChanged, &HostCalls::requestResize, &HostCalls::requestShow,
                           &HostCalls::requestHide, &HostCalls::guiClosed};
const ::clap::HostLatency kLatency{&HostCalls::latencyChanged};

}  // namespace

// Defined after the tables because it returns their addresses. The id is read no further than
// kNameSize characters, so a missing terminator does not make the read run on. Null tells the
// plug-in that the host lacks that extension.
const void *CLAP_CALL HostCalls::getExtension(const ::clap::Host *, const char *id) {
    if (id == nullptr) return nullptr;
    const std::string_view name(id, strnlen(id, ::clap::kNameSize));
    if (name == ::clap::kExtThreadCheck) return &kThreadCheck;
    if (name == ::clap::kExtParams) return &kParams;
    if (name == ::clap::kExtState) return &kState;
    if (name == ::clap::kExtLog) return &kLog;
    if (name == ::clap::kExtTimerSupport) return &kTimers;
    if (name == ::clap::kExtGui) return &kGui;
    if (name == ::clap::kExtLatency) return &kLatency;
#if !defined(_WIN32)
    if (name == ::clap::kExtPosixFdSupport) return &kDescriptors;
#endif
    return nullptr;
}

// Only the four callbacks are set here; ClapInstance's constructor fills the other fields. Both
// must be done before the factory gets the record, since a plug-in may call back while it is being
// created.
void connectHostCalls(::clap::Host &host) {
    host.getExtension = &HostCalls::getExtension;
    host.requestRestart = &HostCalls::requestRestart;
    host.requestProcess = &HostCalls::requestProcess;
    host.requestCallback = &HostCalls::requestCallback;
}

}  // namespace quorvane::hosting::clap
