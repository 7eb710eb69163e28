// The events of one block, laid out as the VST 2 `VstEvents` list a plug-in reads.
//
// The list's memory stays put until the next `clear` or `add`, so the pointer handed to the
// plug-in is valid through the whole render call that follows, as the interface requires.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/vst2.h"

namespace quorvane::hosting::vst2 {

class Vst2EventList {
public:
    Vst2EventList() = default;

    void clear() { midi_.clear(); }
    // One channel message of one to three bytes (extra bytes are dropped), `deltaFrames` after
    // the start of the block.
    void addMidi(std::int32_t deltaFrames, const unsigned char *bytes, std::size_t size);
    void addMidi(std::int32_t deltaFrames, unsigned char status, unsigned char data1, unsigned char data2) {
        const unsigned char bytes[] = {status, data1, data2};
        addMidi(deltaFrames, bytes, sizeof bytes);
    }
    std::size_t size() const { return midi_.size(); }
    bool empty() const { return midi_.empty(); }

    // The list as the plug-in sees it.
    ::vst2::VstEvents *events();

private:
    std::vector<::vst2::VstMidiEvent> midi_;
    // The header and its pointer slots (vst2_events_layout.h).
    std::vector<::vst2::intptr> list_;
};

}  // namespace quorvane::hosting::vst2
