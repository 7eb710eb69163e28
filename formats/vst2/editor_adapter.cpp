#include "formats/vst2/editor_adapter.h"

namespace quorvane {

// Hosts read the answer as whether there is a rectangle at all: with 0 some (Qtractor, MusE) take
// the editor to have no size and never show their window for it.
std::int32_t EditorAdapter::getRect(ERect **rect) {
    if (rect == nullptr) return 0;
    *rect = &rect_;
    return 1;
}

}  // namespace quorvane
