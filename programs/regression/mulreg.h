// MULREG: the randomization test of KXRegr.  Fits the multiple regression
// of Y on X(1)..X(NX) with an intercept, reports the coefficients with their
// t-values, the sequential extra sums of squares with their F-values and the
// overall F = MSR/MSE, and tests them all by permuting either the Y values
// (IOPT = 1) or the residuals of the full fit (IOPT = 2).
#pragma once

#include "array.h"
#include "real.h"
#include "shuffles.h"

namespace kx {

// How the randomizations run: spread over threads as `plan` says, or with
// `fast` false one after the other in a plain loop; the output is the same.
struct MulregPlan {
    bool fast = true;
    ShufflePlan plan;
};

void MULREG(int NCASE, int NX, Mat<Real>& X, Vec<Real>& Y, int NRAND, int ISKIP, int IOPT,
            const MulregPlan& how = {});

}  // namespace kx
