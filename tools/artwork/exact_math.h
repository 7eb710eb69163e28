// Sine and cosine from nothing but additions, multiplications and divisions.
//
// The committed bitmaps must come out byte for byte the same on every machine that runs the
// generator, and libm's transcendental functions may differ in their last bit between libraries
// and processors; a last bit is enough to move a colour across a palette boundary. IEEE arithmetic
// (and sqrt) rounds the same everywhere, so a series in it gives the same angles everywhere.
#pragma once

namespace quorvane::artwork {

inline constexpr double kPi = 3.141592653589793;

// For the small angles of the artwork (|x| up to a few turns).
double exactSine(double x);
double exactCosine(double x);

}  // namespace quorvane::artwork
