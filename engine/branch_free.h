// Choices made with a mask instead of a jump, for conditions that follow no pattern a branch
// predictor could learn. A predictable condition is better left to a branch: a well-predicted
// jump costs nothing on the path to the value, a mask always does.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORVANE_HAS_SSE_MASKS 1
#endif

namespace quorvane {

// `amount` if `value` > `limit`, otherwise +0 (also when either is not a number).
inline float amountIfAbove(float value, float limit, float amount) {
#if QUORVANE_HAS_SSE_MASKS
    // Whole registers, only the lowest lane of which matters: filling all four costs no more
    // than clearing three, which is what the compiler would otherwise do on the way in.
    const __m128 above = _mm_cmpgt_ps(_mm_set1_ps(value), _mm_set1_ps(limit));
    return _mm_cvtss_f32(_mm_and_ps(above, _mm_set1_ps(amount)));
#else
    return value > limit ? amount : 0.0f;
#endif
}

}  // namespace quorvane
