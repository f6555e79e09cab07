// The two-sample randomization test on the difference between two sample
// means, sample 1 minus sample 2.
#pragma once

#include "array.h"
#include "real.h"

namespace kx2samp {

using kx::Real;
using kx::Span;

// Tests the mean difference of the values X(1..NCASE) between sample 1
// (IG(I) <= 1) and sample 2 (the others) against NRAND - 1 random
// reallocations of the values to the cases.  P receives the percentages of
// differences at most the observed one, at least the observed one, and at
// least as far from zero.  With ICALL = 1 the observed difference, every
// ISKIP-th reallocation and the percentages are written to the console and
// the run log, with pauses; with ICALL = 0 nothing is written.  An empty
// sample ends the run.
void RAND2S(Span<int> IG, Span<Real> X, int NCASE, int NRAND, Span<Real> P, int ICALL, int ISKIP);

}  // namespace kx2samp
