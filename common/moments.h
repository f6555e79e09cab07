// Variances and standard deviations: the check every variance formed from
// sums passes before its square root (checkedVariance, in user_words.h),
// and the mean and standard deviation of a variable for the programs that
// standardize their data.
#pragma once

#include <cmath>

#include "array.h"
#include "real.h"
#include "user_words.h"

namespace kx {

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
