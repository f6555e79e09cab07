// The silent retests of the confidence limits: the data sets X(I) - DELTA(K),
// K = 1..NDELTA, each tested with the method of the test, Q(K,1) and Q(K,2)
// receiving its first two percentages (sums at most and at least the
// observed sum of that data set).  Every data set goes through the same
// sign patterns, so one pass over the patterns serves them all; the plain
// forms test the data sets one after the other, as the procedure is
// written, and are the reference for the fast ones.
#pragma once

#include <cstdint>

#include "array.h"
#include "real.h"
#include "sample.h"

namespace kx {

// By sampling: each data set tested by SAMPLE from the seed ISEED.  X1 is
// left holding the last data set in its last pattern and RAND the state
// after its test.  The sums of a pattern are formed only where a strict
// bound on their rounding leaves a comparison open.
void sampleRetests(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q, int NRAND,
                   int ISEED, const SamplePlan& plan = {});
void sampleRetestsPlain(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q,
                        int NRAND, int ISEED);

// How the retests by complete enumeration are done.
struct CountRetestPlan {
    int threads = 0;  // 0: as many as the work pays for, at most one per core
    // Halves: the patterns met from the sums of the two halves of the
    // values; Each: every data set enumerated by COUNT; Chosen: halves from
    // a few values up.
    enum class Way { Chosen, Halves, Each } way = Way::Chosen;
    // The most sums of a data set that its halves leave to be formed one by
    // one before it is enumerated by COUNT instead; -1: a sixteenth of the
    // patterns.
    std::int64_t mostFormed = -1;
};

// By complete enumeration: each data set tested by COUNT.  X1 is left
// holding the last data set, as COUNT hands it back.  The sums of a pattern
// are formed only where a strict bound on their rounding leaves a
// comparison open; the rest is counted from the sums of the two halves of
// the values, sorted.
void countRetests(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q,
                  const CountRetestPlan& plan = {});
void countRetestsPlain(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q);

}  // namespace kx
