/*
 * Answers the host with the address of the adapter's own rectangle.
 */
#include "formats/vst2/editor_adapter.h"

namespace quorvane {

std::int32_t EditorAdapter::getRect(ERect **rect) {
    if (rect != nullptr) *rect = &rect_;
    return 0;
}

}  // namespace quorvane
