// The randomizations of a test worked out fast.  Each one is fixed by its
// draws alone: MPERMR starts every call from the sorted member lists, and
// MR1 after its set-up depends only on the order of Y.  So the draws are
// taken from the stream in order and the permutations and fits of many
// randomizations are made side by side on several threads, by the same
// operations in the same order as MPERMR and MR1; the results are handed
// on in the order of the randomizations.
#pragma once

#include <functional>

#include "mant1.h"

namespace kx::mant1 {

// What MR1 returns for one randomized data set.
struct Fit {
    Real BETA[MAXCOL];
    Real SEB[MAXX];
    Real SS[MAXX];
    Real RSS;
};

// Works out the randomizations IRAND = 2..NRAND and calls take(IRAND, fit)
// for each in that order.  MPERMR and MR1 must have been set up (`perm`
// with NGROUP, `fit` from the observed Y, with SYY above 0).  Returns the
// number of the first randomization not handed on (NRAND + 1 when all
// were), with RAND where the plain loop takes its draws: a design that is
// not made of group indicator columns, or a fit that meets a value that is
// not finite or a square root of a value with a minus sign (or an error
// stop), is left to MPERMR and MR1 themselves from there on.
int randomizeFast(const MpermrState& perm, int NPOINT, int NGROUP, const Mr1State& fit, Mat<Real>& X, int NDIST,
                  int NGVAR, int NDCOL, int NRAND, const RandPlan& plan,
                  const std::function<void(int, const Fit&)>& take);

}  // namespace kx::mant1
