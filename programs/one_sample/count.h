// The sign randomization test of a sum: the observed sum of N values against
// the sums obtained when the signs of the values are changed, either for
// every sign pattern (COUNT, complete enumeration) or for NRAND - 1 random
// patterns (SAMPLE).  Both return the percentages of sums at most, at least,
// and at least as far from zero as the observed sum.  With ICALL = 1 they
// list running counts for every ISKIP-th pattern; with ICALL = 0 they write
// nothing.
#pragma once

#include <cstdint>

#include "array.h"
#include "real.h"

namespace kx {

// Complete enumeration of the 2**N sign patterns of D(1..N), N at most 30.
// D is handed back as it was received.
void COUNT(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP);

// How the sampled sign patterns are spread over threads: patterns go in
// chunks of `chunk` consecutive ones (rounded up to a multiple of 32), and
// about `wave` patterns are drawn and summed before their counts are taken.
struct SamplePlan {
    int threads = 0;  // 0: one per core the process may run on
    int chunk = 0;    // 0: from the number of values
    int wave = 0;     // 0: two chunks for every thread
};

// NRAND - 1 random sign patterns, each changing the signs that the previous
// one left; D is left in the last pattern.  Draws N numbers per pattern from
// RANDOM, and leaves RAND (NRAND - 1) x N draws further on.  The patterns
// are drawn and summed on all cores (`plan` says how) and counted and
// listed in their order; samplePlain makes them one after the other and
// gives the same counts, lines, signs and state.
void SAMPLE(Span<Real> D, int N, int NRAND, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP,
            const SamplePlan& plan = {});
void samplePlain(Span<Real> D, int N, int NRAND, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP);

// The silent SAMPLE (ICALL = 0) of every data set X(I) - DELTA(K),
// K = 1..NDELTA, each from the seed ISEED: Q(K,1) and Q(K,2) receive its
// first two percentages.  X1 is left holding the last data set in its last
// pattern and RAND the state after its test.  Every data set goes through
// the same sign changes, so one pass of draws serves them all, and the sums
// of a pattern are formed only where a strict bound on their rounding
// leaves a comparison open; sampleRetestsPlain reseeds and calls
// samplePlain once per data set.
void sampleRetests(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q, int NRAND,
                   int ISEED, const SamplePlan& plan = {});
void sampleRetestsPlain(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q,
                        int NRAND, int ISEED);

// The sum 0 + D(1) + ... + D(N), in index order.
Real sumOf(Span<Real> D, int N);

// The tolerance of the comparisons for an observed sum of magnitude ASOBS:
// 1.0E-5, or a millionth of the sum when that is larger, so that a sum equal
// to the observed one still counts when the sum is large.
Real tolerance(Real ASOBS);

// How the enumeration is split up: patterns go in chunks of 2**chunkBits
// consecutive ones over `threads` threads; with a listing, at most about
// `rowsPerWave` rows are held before they are written.
struct EnumPlan {
    int chunkBits = 14;
    int threads = 0;  // 0: one per core
    std::int64_t rowsPerWave = std::int64_t{1} << 20;
};

// COUNT with a chosen plan; every plan gives the same counts and listing.
void countFast(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP, const EnumPlan& plan);

// COUNT done pattern by pattern: each sum formed afresh from D after the
// sign changes of the previous pattern.  The reference for countFast.
void countPlain(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP);

}  // namespace kx
