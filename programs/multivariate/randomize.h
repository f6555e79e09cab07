// The randomizations of the test computed fast: the shuffles are made in
// order on one thread, as the plain loop makes them, and the statistics of
// the allocations they give are worked out on several threads from the
// sums of each sample, by the same operations in the same order as WILKS,
// SUMF and EVAL.
#pragma once

#include <functional>

#include "mult.h"

namespace kx::mult {

// The three statistics of one allocation.
struct Stats {
    Real WLAM = Real(0.0f), SUMLF = Real(0.0f), E = Real(0.0f);
};

// Shuffles S for IRAND = 2..NRAND, continuing from its present order, and
// calls take(IRAND, statistics) for each in that order.  The first calls of
// WILKS, SUMF and EVAL must have been made: their state is used.
void randomize(const MultState& st, int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, int NRAND,
               const RandPlan& plan, const std::function<void(int, const Stats&)>& take);

}  // namespace kx::mult
