// The VstEvents list as a host lays it out in memory of its own: the header, then one pointer slot
// per event, running past the two slots the declaration names, as every host's list does. The
// memory is kept in intptr words, which keeps it aligned for both the header and the pointers.
#pragma once

#include <cstddef>

#include "interfaces/vst2.h"

namespace quorvane::hosting::vst2::events_layout {

inline constexpr std::size_t kHeaderWords = offsetof(::vst2::VstEvents, events) / sizeof(::vst2::intptr);
static_assert(offsetof(::vst2::VstEvents, events) % sizeof(::vst2::intptr) == 0);
static_assert(sizeof(::vst2::VstEvent *) == sizeof(::vst2::intptr));

// The words a list of `events` events takes.
constexpr std::size_t wordsFor(std::size_t events) {
    return kHeaderWords + (events > 2 ? events : 2);
}

inline ::vst2::VstEvents *header(::vst2::intptr *words) {
    return reinterpret_cast<::vst2::VstEvents *>(words);
}
inline ::vst2::VstEvent **slots(::vst2::intptr *words) {
    return reinterpret_cast<::vst2::VstEvent **>(words + kHeaderWords);
}

}  // namespace quorvane::hosting::vst2::events_layout
