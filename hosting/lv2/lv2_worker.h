// The worker a host offers an LV2 plug-in (work:schedule): the plug-in hands it jobs from run()
// that may block (loading a sample, a soundfont, a kit), and gets each job's answer back in the
// audio context.
//
// We render offline, so a job runs at once, inside the schedule call, as hosts run it when
// they freewheel; its answers are handed back after the block, in order, then end_run. That
// keeps a render the same from run to run, whatever the machine's load. The answers wait in a
// buffer set aside at construction, so the audio path allocates nothing; an answer that does not
// fit is refused with the interface's "no space".
#pragma once

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/worker/worker.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane::hosting::lv2 {

class Lv2Worker {
public:
    Lv2Worker();
    Lv2Worker(const Lv2Worker &) = delete;
    Lv2Worker &operator=(const Lv2Worker &) = delete;

    // The feature to pass at instantiation.
    const LV2_Feature *feature() const { return &feature_; }
    // Finds the instance's worker interface; until then (and without one) a job is refused.
    void attach(LilvInstance *instance);
    // After each run(): hands back the answers of the block's jobs, then calls end_run.
    void deliverResponses();

private:
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void *data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void *data);

    LV2_Worker_Schedule schedule_{this, schedule};
    LV2_Feature feature_{LV2_WORKER__schedule, &schedule_};
    const LV2_Worker_Interface *interface_ = nullptr;
    LV2_Handle handle_ = nullptr;
    // Each answer as its size (4 bytes) and its bytes, padded to 8.
    std::vector<std::uint64_t> answers_;
    std::size_t used_ = 0;
    // The interface lets only the audio context schedule: a job that schedules another is refused.
    bool working_ = false;
};

}  // namespace quorvane::hosting::lv2
