// Cheaper evaluations of the renderer's two costliest formulas, each giving the 32-bit result of
// the formula as written, bit for bit.
//
// A stored value is the formula's double result rounded to 32 bits, and 32-bit floats are some
// 2^29 times coarser than doubles. So an approximation whose error has a proven bound decides the
// stored value whenever no 32-bit rounding boundary lies within that bound of it: a margin is
// taken on either side, and if both ends round to the same float (compared bit for bit, so that
// -0 and +0 stay apart), every value in between, the exact one included, rounds to it too, since
// rounding is monotonic. Only when a boundary lies within the margin, about once in millions of
// samples, is the formula evaluated as written.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace quorvane {

namespace rounding_detail {

// True when both ends of the margin around `centre` round to the same float, which is then the
// rounding of `centre` too. The result is taken from the centre, not from an end, so that the
// margin's own arithmetic stays off the path to it: a caller whose next step waits on the result
// (the position steps) sees only the rounding, and the test runs beside it.
inline bool decides(double centre, double margin, float &rounded) {
    rounded = static_cast<float>(centre);
    return std::bit_cast<std::uint32_t>(static_cast<float>(centre - margin)) ==
           std::bit_cast<std::uint32_t>(static_cast<float>(centre + margin));
}

}  // namespace rounding_detail

// The oscillator's step through the table: float(pow(2, freqPos * 8 - 4) * 440 / sampleRate * 3141),
// the products and the quotient taken left to right; at 44.1 kHz, bit for bit the fixed-rate formula.
//
// The fast evaluation writes 2^e as 2^i * 2^(j/64) * 2^r, with e * 64 = 64 i + j + 64 r, j from 0
// to 63 and |r| <= 1/64 (1/128 when rounding to nearest, as the renderer does): 2^(j/64) from a
// table of correctly rounded doubles, 2^r from its Taylor series to the fifth power, and the three
// constants of the formula folded into one factor, 1382040 / sampleRate. Its relative distance
// from the double the formula yields is bounded by the sum of:
//   - the series' truncation, (ln 2 / 64)^6 / 720 < 2^-48.6, and its evaluation and coefficients,
//     below 4 * 2^-53;
//   - the table entry's rounding, 2^-53, and the roundings of the factor and the two products,
//     3 * 2^-53;
//   - the formula's own three roundings, 3 * 2^-53, and the error of the runtime's pow, which is
//     within an ulp or two (2^-51) wherever the program runs;
// together below 2^-47.5 (first order; the higher terms are below 2^-90). The margin of 2^-44
// leaves the bound ten times over, so that even a pow off by a hundred ulps could not slip
// through. Arguments outside the glide's range (freqPos outside 0 to 2, or not a number) take the
// formula as written; a sample rate that is zero, infinite or not a number needs no special case,
// as the margin test either agrees with the formula (an infinite or zero result on both sides) or
// fails (not a number).
class PitchIncrement {
public:
    explicit PitchIncrement(float sampleRate)
        : sampleRate_(static_cast<double>(sampleRate)), factor_(440.0 * 3141.0 / sampleRate_) {}

    float operator()(float freqPos) const {
        float increment;
        return estimate(freqPos, increment) ? increment : asWritten(freqPos);
    }

    // True, with the formula's result, when the fast evaluation decides it.
    bool estimate(float freqPos, float &increment) const {
        if (!(freqPos >= 0.0f && freqPos <= 2.0f)) return false;
        const double value = twoToThe(static_cast<double>(freqPos) * 8.0 - 4.0) * factor_;
        return rounding_detail::decides(value, std::fabs(value) * kMargin, increment);
    }

    float asWritten(float freqPos) const {
        return static_cast<float>(std::pow(2.0, static_cast<double>(freqPos) * 8.0 - 4.0) * 440.0 / sampleRate_ *
                                  3141.0);
    }

private:
    static constexpr double kMargin = 0x1p-44;
    static constexpr double kLn2 = 0x1.62e42fefa39efp-1;
    // 2^(j/64), each the double nearest to it.
    static constexpr std::array<double, 64> kPowersOfTwo64ths{
        0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0, 0x1.0b5586cf9890fp+0,
        0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0, 0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0,
        0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0, 0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0,
        0x1.2d285a6e4030bp+0, 0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
        0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0, 0x1.4bfdad5362a27p+0,
        0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0, 0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0,
        0x1.6247eb03a5585p+0, 0x1.6623882552225p+0, 0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0,
        0x1.75feb564267c9p+0, 0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
        0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0, 0x1.9c49182a3f090p+0,
        0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0, 0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0,
        0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0, 0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0,
        0x1.d072d4a07897cp+0, 0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
        0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
    };

    // For exponents from -4 to 12, where every step below is exact but the last two products.
    static double twoToThe(double exponent) {
        // Adding and removing 1.5 * 2^52 rounds to a whole number in the current rounding mode;
        // in any mode it is within one of the exponent's 64ths, so |r| <= 1/64 holds throughout.
        constexpr double kRoundingShift = 0x1.8p52;
        const double sixtyFourths = exponent * 64.0;
        const double whole = (sixtyFourths + kRoundingShift) - kRoundingShift;
        const double r = (sixtyFourths - whole) * (1.0 / 64.0);
        const auto steps = static_cast<std::int32_t>(whole);
        const std::int32_t octave = steps >> 6;
        const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + octave) << 52);

        // Summed in three pairs, not by Horner's rule: the same error bound in half the latency.
        const double x = r * kLn2;
        const double x2 = x * x;
        const double series = (1.0 + x) + x2 * ((1.0 / 2.0 + x * (1.0 / 6.0)) + x2 * (1.0 / 24.0 + x * (1.0 / 120.0)));
        return kPowersOfTwo64ths[static_cast<std::size_t>(steps & 63)] * scale * series;
    }

    double sampleRate_;
    double factor_;
};

// A follower's position step, float(position + numerator / sampleRate), the quotient not rounded
// on its own.
//
// The fast evaluation multiplies by the reciprocal instead of dividing. The quotient q and its
// estimate q' = numerator * fl(1 / sampleRate) differ by at most 3 * 2^-53 |q'| (the formula's
// rounding and the estimate's two), and the sum t' = fl(position + q') lies within 2^-53 |t'|
// of the exact sum with q', so the exact sum with q lies within 2^-53 (3 |q'| + |t'|) of t'. The
// margin, 2^-48 (|q'| + |t'|), covers that eight times in round-to-nearest and still twice in any
// other rounding mode, and the formula's double result, the rounding of a sum inside the margin,
// lies inside it too. A non-finite value fails the test (its margin is infinite or not a number)
// and is divided as written; float operands can neither overflow nor underflow a double here.
class RateDivision {
public:
    explicit RateDivision(double sampleRate) : sampleRate_(sampleRate), reciprocal_(1.0 / sampleRate) {}

    float step(float position, float numerator) const {
        float result;
        return estimate(position, numerator, result) ? result : asWritten(position, numerator);
    }

    // True, with the formula's result, when the fast evaluation decides it.
    bool estimate(float position, float numerator, float &result) const {
        const double quotient = static_cast<double>(numerator) * reciprocal_;
        const double sum = static_cast<double>(position) + quotient;
        const double margin = (std::fabs(quotient) + std::fabs(sum)) * 0x1p-48;
        return rounding_detail::decides(sum, margin, result);
    }

    float asWritten(float position, float numerator) const {
        return static_cast<float>(static_cast<double>(position) + static_cast<double>(numerator) / sampleRate_);
    }

private:
    double sampleRate_;
    double reciprocal_;
};

}  // namespace quorvane
