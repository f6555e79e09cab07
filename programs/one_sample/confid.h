// Randomization confidence limits for the population mean: the data are
// shifted by 36 trial values Delta and retested silently with the method of
// the test; the 95% and 99% limits are interpolated where the percentages of
// the retests cross 2.5% and 0.5%.
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

struct Limits {
    Real XL95, XU95, XL99, XU99;
};

// Row K of the trial shifts, after its percentages Q(K,1) = P1 and
// Q(K,2) = P2 are known.  The first row sets the start values (one step
// below the first shift, and the upper end of the grid XMEAN + 3.5 SE); a
// later row moves a lower limit where P2 rises through its level and an
// upper limit where P1 falls through it, the 95% and the 99% level each on
// its own.
void crossings(int K, Real DELTAK, Real DSTEP, Real XMEAN, Real SE, const Mat<Real>& Q, Limits& lim);

// The whole procedure for the NCASE values X of the chosen variable IVAR
// with data sum DSUM, retested by complete enumeration (ANS = 'C') or by
// sampling (ANS = 'R', NRAND patterns from the seed ISEED for every shift).
// X1 receives the shifted data.  Ends the program; values whose sum of
// squares about their mean passes the largest REAL have no standard error
// to space the trial shifts by, and end it with the error stop.
[[noreturn]] void confidenceLimits(char ANS, int IVAR, int NCASE, Span<Real> X, Span<Real> X1, Real DSUM,
                                   int NRAND, int ISEED, Span<Real> DELTA, Mat<Real>& Q);

}  // namespace kx
