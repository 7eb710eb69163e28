// Flush-to-zero for the duration of one render call.
//
// The loudness target decays geometrically; without flushing it ends in the subnormal range,
// where every operation is many times slower, and stays there for ever. Only values smaller
// than 2^-126 in magnitude are affected. The host's own control state comes back on return.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORVANE_HAS_MXCSR 1
#endif

namespace quorvane {

class FlushDenormalsScope {
public:
#if QUORVANE_HAS_MXCSR
    // Bit 15 flushes results to zero; bit 6 treats subnormal inputs as zero.
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    FlushDenormalsScope() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
    }
    ~FlushDenormalsScope() {
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#else
    FlushDenormalsScope() = default;
#endif
public:
    FlushDenormalsScope(const FlushDenormalsScope &) = delete;
    FlushDenormalsScope &operator=(const FlushDenormalsScope &) = delete;
};

}  // namespace quorvane
