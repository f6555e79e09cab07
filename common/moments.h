// Variances and standard deviations: the check every variance formed from
// sums passes before its square root, and the mean and standard deviation
// of a variable for the programs that standardize their data.
#pragma once

#include <cmath>

#include "array.h"
#include "real.h"

namespace kx {

// A variance formed from sums (of squares, less the square of a sum over
// its number), ready for its square root.  When the values are all equal
// but not exact in binary, rounding can leave it a little below zero: a
// finite negative variance is taken as 0.  One that is -inf (sums beyond
// the largest REAL) or not a number is no variance at all: its square root
// cannot be taken, and the run ends with the error stop.  Any other value
// (+inf included) is kept.
inline Real checkedVariance(Real var) {
    if (std::isfinite(var.f()) && var < Real(0.0f)) return Real(0.0f);
    if (hasMinus(var)) impossibleSquareRoot();
    return var;
}
// The same rule for a variance formed in double precision.
inline double checkedVariance(double var) {
    if (std::isfinite(var) && std::signbit(var)) return 0.0;
    if (std::isnan(var) || std::signbit(var)) impossibleSquareRoot();
    return var;
}

struct MeanSD {
    Real mean;
    Real sd;
};

// The mean and the standard deviation (divisor n) of x(1..n): the sums in
// double precision, the deviations taken about the mean in a second pass,
// each result rounded once to single precision.  A large mean with a small
// spread keeps its SD, which a single pass over the squares would lose.
inline MeanSD meanSD(Span<Real> x, int n) {
    double sum = 0.0;
    for (int I = 1; I <= n; ++I) sum += static_cast<double>(x(I).f());
    const double mean = sum / n;
    double ss = 0.0;
    for (int I = 1; I <= n; ++I) {
        const double d = static_cast<double>(x(I).f()) - mean;
        ss += d * d;
    }
    return {Real::fromDouble(mean), Real::fromDouble(std::sqrt(checkedVariance(ss / n)))};
}

}  // namespace kx
