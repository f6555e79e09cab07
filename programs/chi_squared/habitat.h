// KXChiSq: comparison of counts between groups.  Each sample (case) is a
// row of counts in NDVAR categories and belongs to one group; the statistic
// is the sum over the groups of the Pearson chi-squared value of each
// group's own samples-by-categories table.  The samples are reallocated to
// the groups at random, group sizes kept, and low sums count: they mean
// groups that are homogeneous within.
#pragma once

#include <cstdint>
#include <functional>

#include "array.h"
#include "real.h"

namespace kx::chisq {

// Counts, group sizes and row offsets are 16-bit integers.
using Int2 = std::int16_t;

// The limits of the table: samples, count variables (the data file's 50
// variables less the one holding the group numbers), groups.
inline constexpr int kMaxSamples = 1000;
inline constexpr int kMaxCategories = 50;
inline constexpr int kMaxGroups = 100;

// A value of the data file as a whole number (a count or a group number):
// the value plus 0.5, truncated toward zero.
inline int whole(Real x) { return ifix(x + Real(0.5f)); }

// The largest count the 16-bit table holds.
inline constexpr int kMaxCount = 32767;

// The observed frequency table: one row per sample, the samples of group 1
// first (in their input order), then those of group 2, and so on; group J
// owns rows NB(J)+1 to NB(J)+NL(J).
struct Table {
    int NCASE = 0, NDVAR = 0, NGROUP = 0;
    Vec<Int2> NL{"NL", kMaxGroups};
    Vec<Int2> NB{"NB", kMaxGroups};
    Vec<int> S1{"S1", kMaxSamples};
    Mat<Int2> FREQ{"FREQ", kMaxSamples, kMaxCategories};
};

// Chi-squared values of one table: the total, each category's summed over
// the groups, each group's.
struct ChiSquared {
    Real CHITOT = Real(0.0f);
    Vec<Real> CHIM{"CHIM", kMaxCategories};
    Vec<Real> CHIH{"CHIH", kMaxGroups};
};

// The counters of the test: the total's, each group's (PRH) and each
// category's (PRT).  They start at 1: the observed allocation is one of the
// NRAND.
struct Counters {
    Real total = Real(1.0f);
    Vec<Real> PRH{"PRH", kMaxGroups};
    Vec<Real> PRT{"PRT", kMaxCategories};
    Counters(int NGROUP, int NDVAR);
    // Adds the randomized values that lie below the observed ones plus the
    // tolerance 0.0001.
    void count(const ChiSquared& obs, Real CHITOT, Span<Real> CHIH, Span<Real> CHIM, int NGROUP, int NDVAR);
};

// A short message between empty lines on the console, the pause, the end
// of the run.
[[noreturn]] void refuse(const char* message);

// The chi-squared values of `table` (rows grouped as NL says), computed
// afresh: nothing is kept from one call to the next.
void CHILL(Real& CHITOT, Span<Real> CHIM, Span<Real> CHIH, const Mat<Int2>& table, int NGROUP, const Vec<Int2>& NL,
           int NDVAR);

// Receives the total chi-squared of randomization IRAND when it is listed.
using ListRow = std::function<void(int IRAND, Real CHITOT)>;

// Randomizations 2 to NRAND of the observed table `t`: the row permutation
// IA (the identity at the start) is shuffled further each time with NCASE-1
// draws from RAND, the table is copied through it and its chi-squared
// values are counted against `obs`; every ISKIP-th total goes to `row`.
// The straightforward form, one randomization after the other.
void randomizePlain(const Table& t, const ChiSquared& obs, int NRAND, int ISKIP, Counters& c, const ListRow& row);

// How the fast form spreads its work: the permutations of `batch`
// randomizations are drawn in order, then their statistics are worked out
// on `threads` threads (0: one per core) and counted and listed in order.
struct Plan {
    int threads = 0;
    int batch = 512;
};

// randomizePlain, the same counts, rows and draws, faster.
void randomizeFast(const Table& t, const ChiSquared& obs, int NRAND, int ISKIP, Counters& c, const ListRow& row,
                   const Plan& plan);

// The test from the group numbers S and the counts X as read (X(I,K):
// count variable K of sample I): the table, the observed values, NRAND-1
// randomizations listed every ISKIP-th, the significance levels.  Ends the
// run; a table that cannot be formed ends it with a message.
[[noreturn]] void HABITAT(int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, int NRAND, int ISKIP);

}  // namespace kx::chisq
