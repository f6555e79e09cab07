// The two-sample randomization test on the difference between two sample
// means, sample 1 minus sample 2.
#pragma once

#include "array.h"
#include "real.h"
#include "shuffles.h"

namespace kx2samp {

using kx::Real;
using kx::ShufflePlan;
using kx::Span;

// Tests the mean difference of the values X(1..NCASE) between sample 1
// (IG(I) <= 1) and sample 2 (the others) against NRAND - 1 random
// reallocations of the values to the cases.  P receives the percentages of
// differences at most the observed one, at least the observed one, and at
// least as far from zero.  With ICALL = 1 the observed difference, every
// ISKIP-th reallocation and the percentages are written to the console and
// the run log, with pauses; with ICALL = 0 nothing is written.  An empty
// sample ends the run.
//
// The reallocations are drawn, made and summed on all cores (`plan` says
// how); rand2sPlain makes them one after the other, as a loop of PERMUT and
// sums, and gives the same results and lines.
void RAND2S(Span<int> IG, Span<Real> X, int NCASE, int NRAND, Span<Real> P, int ICALL, int ISKIP,
            const ShufflePlan& plan = {});
void rand2sPlain(Span<int> IG, Span<Real> X, int NCASE, int NRAND, Span<Real> P, int ICALL, int ISKIP);

// The silent test (ICALL = 0) of every data set X(I) - DELTA(K) in sample 1
// and X(I) in sample 2, K = 1..NDELTA, each from the seed ISEED: P1 receives
// its three percentages and Q(K,1), Q(K,2) the first two.  X1 and P1 are
// left holding the last data set and its percentages, RAND the state after
// its test.  All data sets go through the
// same reallocations, so one pass of draws and exchanges serves them all;
// retestsPlain calls RAND2S once per data set.
void retests(Span<int> IG, Span<Real> X, Span<Real> X1, Span<Real> DELTA, int NDELTA, kx::Mat<Real>& Q,
             Span<Real> P1, int NCASE, int NRAND, int ISEED, const ShufflePlan& plan = {});
void retestsPlain(Span<int> IG, Span<Real> X, Span<Real> X1, Span<Real> DELTA, int NDELTA, kx::Mat<Real>& Q,
                  Span<Real> P1, int NCASE, int NRAND, int ISEED);

}  // namespace kx2samp
