// How far a flush of subnormals to zero can reach into a render, for comparisons of the renderer
// (which flushes) with the plain algorithm (which does not).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace quorvane::testing {

// A flushed value is off by less than 2^-126, and in double precision that is lost in the rounding
// of any sum with an operand of 2^-126 * 2^53 or more. So a flush cannot move a value that large
// directly; what it moves are the small values of a dying release tail, and their descendants
// stay as small until the next note, whose first samples wash the difference out again. At 2^-73
// (about -440 dB) and above, the two must agree bit for bit.
inline constexpr float kFlushReach = 0x1p-73f;

// Equal bit for bit wherever the plain value is beyond the reach of a flush; below it, both stay
// below it.
inline bool agreeBeyondFlushReach(float exact, float flushed) {
    if (std::fabs(exact) < kFlushReach) return std::fabs(flushed) < kFlushReach;
    return std::bit_cast<std::uint32_t>(flushed) == std::bit_cast<std::uint32_t>(exact);
}

}  // namespace quorvane::testing
