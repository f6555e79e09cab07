// MANTEL: the matrix regression test of KXMant.  The dependent distances
// are regressed on the NX regressor matrices; the coefficients' t-values,
// the F-values of the sequential extra sums of squares and the F-value of
// the whole regression are then tested by Mantel randomization: NRAND - 1
// times the objects of the dependent matrix are permuted and the regression
// fitted again.  Every ISKIP-th randomization is listed; the percentages of
// randomized values at least as extreme as the observed ones end the test.
#pragma once

#include <functional>
#include <vector>

#include "array.h"
#include "mperm.h"
#include "mr1.h"
#include "real.h"

namespace kx {

// How the randomizations are worked out.  Every plan gives the same output.
struct RandPlan {
    // Batched: the permutations of a wave of randomizations are drawn in
    // order, then their fits are made side by side in SIMD lanes, batches
    // of them on several threads.  Otherwise one MPERM and one MR1 after
    // the other.
    bool batched = true;
    int threads = 0;   // 0: one per core
    int wave = 2048;   // randomizations drawn before their fits are made
    int lanes = -1;    // the instructions of the lanes: -1 the widest the processor has (see laneKinds)
};

void MANTEL(int NDIST, int NX, int NPOINT, Mat<Real>& X, Vec<Real>& Y, int NRAND, int ISKIP,
            const RandPlan& plan = {});

// The fit of one randomization, handed on in the order of IRAND.
using Fitted = std::function<void(int IRAND, Vec<Real>& BETA, Vec<Real>& SEB, Vec<Real>& SS, Real RSS)>;

// Randomizations 2..NRAND after the observed fit (which made the set-up of
// `fits`): each permutes Y by MPERM and fits it by MR1.  Y is left as the
// last permutation made it.
void randomize(MR1Store& fits, MPERMStore& perm, int NDIST, int NX, int NPOINT, Mat<Real>& X, Vec<Real>& Y,
               int NRAND, const RandPlan& plan, const Fitted& fitted);

// The kinds of lanes this processor can run: 0 (plain vectors) always, 1
// (AVX2) and 2 (AVX-512) where the processor has them.
std::vector<int> laneKinds();

}  // namespace kx
