// Whether a cycle that should leave nothing behind does: a few rounds first, so that the
// allocator and the runtime reach their steady state, then many more that must not grow the heap.
// Only glibc says how much of its heap is in use; elsewhere the cycles still run, unmeasured.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvane::testing {

template <class Cycle>
void expectNoHeapGrowth(const Cycle &cycle, const char *perCycle) {
    for (int i = 0; i < 20; ++i) cycle();
#if defined(__GLIBC__)
    const std::size_t heap = mallinfo2().uordblks;
#endif
    for (int i = 0; i < 300; ++i) cycle();
#if defined(__GLIBC__)
    EXPECT_LT(mallinfo2().uordblks, heap + 64 * 1024) << "the heap grows with each " << perCycle;
#else
    (void)perCycle;
#endif
}

}  // namespace quorvane::testing
