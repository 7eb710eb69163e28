/*
 * Serves the LV2 worker extension without a thread: schedule runs the plug-in's work at once,
 * respond stores its answers in a fixed buffer, and deliverResponses hands them back later. Until
 * attach has found a usable interface, schedule refuses work.
 */
#include "hosting/lv2/lv2_worker.h"

#include <cstring>

namespace quorvane::hosting::lv2 {
namespace {

// Room for the answers of one block: far more than the few short messages plug-ins send back.
constexpr std::size_t kAnswerBytes = 64 * 1024;

// Rounds up to whole 8-byte words: 0 gives 0, 8 gives 1 and 9 gives 2. Word storage keeps each
// answer's body 8-byte aligned.
constexpr std::size_t words(std::size_t bytes) {
    return (bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
}

}  // namespace

Lv2Worker::Lv2Worker() : answers_(words(kAnswerBytes), 0) {}

void Lv2Worker::attach(LilvInstance *instance) {
    interface_ =
        static_cast<const LV2_Worker_Interface *>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
    if (interface_ != nullptr && interface_->work == nullptr) interface_ = nullptr;
    handle_ = lilv_instance_get_handle(instance);
}

LV2_Worker_Status Lv2Worker::schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void *data) {
    auto &self = *static_cast<Lv2Worker *>(handle);
    // working_ refuses a request made from inside work itself; one made from work_response is
    // accepted, as no work is running then.
    if (self.interface_ == nullptr || self.working_ || (size > 0 && data == nullptr)) return LV2_WORKER_ERR_UNKNOWN;
    self.working_ = true;
    const LV2_Worker_Status status = self.interface_->work(self.handle_, respond, &self, size, data);
    self.working_ = false;
    return status;
}

LV2_Worker_Status Lv2Worker::respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void *data) {
    auto &self = *static_cast<Lv2Worker *>(handle);
    if (size > 0 && data == nullptr) return LV2_WORKER_ERR_UNKNOWN;
    // A record is one word for the size plus the body, so 12 bytes take 3 words. One that does not
    // fit is refused whole.
    const std::size_t needed = 1 + words(size);
    if (needed > self.answers_.size() - self.used_) return LV2_WORKER_ERR_NO_SPACE;
    std::uint64_t *slot = self.answers_.data() + self.used_;
    slot[0] = size;
    if (size > 0) std::memcpy(slot + 1, data, size);
    self.used_ += needed;
    return LV2_WORKER_SUCCESS;
}

void Lv2Worker::deliverResponses() {
    if (interface_ == nullptr) return;
    // An answer may schedule more work, whose answers are appended and handed back in turn; the
    // buffer's end bounds the loop.
    for (std::size_t at = 0; at < used_;) {
        const auto size = static_cast<std::uint32_t>(answers_[at]);
        if (interface_->work_response != nullptr) interface_->work_response(handle_, size, answers_.data() + at + 1);
        at += 1 + words(size);
    }
    // Reset only after the loop, so answers added during delivery never overwrite waiting ones.
    used_ = 0;
    if (interface_->end_run != nullptr) interface_->end_run(handle_);
}

}  // namespace quorvane::hosting::lv2
