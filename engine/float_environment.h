// The floating-point environment of one render call.
//
// The algorithm is defined with round-to-nearest, and the loudness target decays geometrically:
// without flushing it ends in the subnormal range, where every operation is many times slower,
// and stays there for ever. So the render call runs in a fixed state of its own, whatever the
// host left (another rounding mode, unmasked exceptions, and on 32-bit Windows an x87 unit set to
// 24-bit precision, as Direct3D leaves it, under the runtime's pow), and gives the host's state
// back on return. Only the faint end of a release tail, below 2^-73 (about -440 dB), comes out
// differently from unflushed arithmetic.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORVANE_HAS_MXCSR 1
#endif

namespace quorvane {

class FlushDenormalsScope {
public:
#if QUORVANE_HAS_MXCSR
    // Every exception masked and round to nearest (the power-on state, 0x1F80), with bit 15 to
    // flush results to zero and bit 6 to read subnormal inputs as zero.
    static constexpr unsigned kRenderMxcsr = 0x1F80 | 0x8000 | 0x0040;
#if defined(__i386__)
    // Every exception masked, round to nearest, 53-bit precision: the Windows default.
    static constexpr unsigned short kRenderX87 = 0x027F;
#endif

    FlushDenormalsScope() : saved_(_mm_getcsr()) {
        _mm_setcsr(kRenderMxcsr);
#if defined(__i386__)
        // The whole x87 environment, status flags included, so that flags raised in here never
        // reach a host that has unmasked their exceptions.
        __asm__ __volatile__("fnstenv %0" : "=m"(savedX87_));
        __asm__ __volatile__("fldcw %0" : : "m"(kRenderX87));
#endif
    }
    ~FlushDenormalsScope() {
#if defined(__i386__)
        __asm__ __volatile__("fldenv %0" : : "m"(savedX87_));
#endif
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#if defined(__i386__)
    unsigned char savedX87_[28];
#endif
#else
    // No control register to set (WebAssembly: round to nearest always, every exception masked).
    FlushDenormalsScope() {}
#endif
public:
    FlushDenormalsScope(const FlushDenormalsScope &) = delete;
    FlushDenormalsScope &operator=(const FlushDenormalsScope &) = delete;
};

}  // namespace quorvane
