// What the native implementation can tell tests that Windows cannot: whether handles leak or are
// released twice.
#pragma once

#include <cstddef>

namespace quorvane::win32 {

// Bitmaps, brushes, drawing surfaces and windows alive now (the shared stock bitmap not counted).
std::size_t liveHandleCount();

// Releases so far (DeleteObject, DeleteDC, ReleaseDC, DestroyWindow) of a non-null handle that was
// not alive: released before, or never made.
std::size_t failedReleaseCount();

}  // namespace quorvane::win32
