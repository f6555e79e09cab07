// Randomization confidence limits for the difference between the two
// population means: 36 trial shifts are subtracted from sample 1, each
// shifted data set is retested from the same seed, and the 95% and 99%
// limits are interpolated where the one-sided percentages cross 2.5% and
// 0.5%.
#pragma once

#include "array.h"
#include "real.h"

namespace kx2samp {

using kx::Mat;
using kx::Real;
using kx::Span;

// The variance of sample ISAMP, of NUM values, from their sum SX and the
// sum of their squares SQ (divisor NUM - 1; 0 for a single value).
Real sampleVariance(Real SX, Real SQ, int NUM, int ISAMP);

struct Limits {
    Real XL95, XU95, XL99, XU99;
};

// The limits after row K of the trial shifts, DELTAK = DELTA(K), with the
// percentages Q(K, 1) = P1 and Q(K, 2) = P2 of rows 1 to K.
void crossing(int K, Real DELTAK, Real DSTEP, Real DIFF, Real SE, Mat<Real>& Q, Limits& L);

// Writes the explanation, the table of trial shifts and the limits, then
// ends the run.  X, IG and G hold the values and sample numbers of the
// NCASE cases; X1, DELTA, Q and P1 are working storage; every retest starts
// from the seed ISEED.
[[noreturn]] void confidenceLimits(Span<int> IG, Span<Real> G, Span<Real> X, Span<Real> X1, Span<Real> DELTA,
                                   Mat<Real>& Q, Span<Real> P1, int NCASE, int NRAND, int ISEED);

}  // namespace kx2samp
