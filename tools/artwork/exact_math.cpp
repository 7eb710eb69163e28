#include "tools/artwork/exact_math.h"

namespace quorvane::artwork {
namespace {

double toHalfTurn(double x) {
    while (x > kPi) x -= 2.0 * kPi;
    while (x < -kPi) x += 2.0 * kPi;
    return x;
}

// Taylor series; within a half turn its 30th term is far below the last bit of a double.
double series(double x, double firstTerm, int firstPower) {
    double term = firstTerm;
    double sum = firstTerm;
    for (int power = firstPower; power < firstPower + 60; power += 2) {
        term *= -x * x / (static_cast<double>(power + 1) * static_cast<double>(power + 2));
        sum += term;
    }
    return sum;
}

}  // namespace

double exactSine(double x) {
    x = toHalfTurn(x);
    return series(x, x, 1);
}

double exactCosine(double x) {
    x = toHalfTurn(x);
    return series(x, 1.0, 0);
}

}  // namespace quorvane::artwork
