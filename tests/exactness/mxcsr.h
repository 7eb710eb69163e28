// The SSE control and status register, as a host leaves it for the plug-in.
#pragma once

#include <xmmintrin.h>

namespace quorvane::testing {

// Power-on state: every exception masked, round to nearest, no flushing, no flags raised.
inline constexpr unsigned kDefaultMxcsr = 0x1F80;
inline constexpr unsigned kFlushToZero = 0x8000;
inline constexpr unsigned kDenormalsAreZero = 0x0040;
// The x87 unit's default on Windows: every exception masked, round to nearest, 53-bit precision.
inline constexpr unsigned short kDefaultX87 = 0x027F;

// Runs a test body under a chosen MXCSR and gives the caller's back afterwards, so one case's
// state never leaks into the next.
class MxcsrScope {
public:
    explicit MxcsrScope(unsigned state) : saved_(_mm_getcsr()) { _mm_setcsr(state); }
    ~MxcsrScope() { _mm_setcsr(saved_); }
    MxcsrScope(const MxcsrScope &) = delete;
    MxcsrScope &operator=(const MxcsrScope &) = delete;

private:
    unsigned saved_;
};

}  // namespace quorvane::testing
