// KXMult: comparison of several multivariate samples by randomization.
// The sample numbers are shuffled among the cases and three statistics are
// recomputed for every allocation: Wilks lambda (WILKS, with the
// determinant DETER), the sum of the logarithms of the one-way F-values of
// the variables (SUMF) and the within-sample sum of squares E (EVAL).
//
// WILKS, SUMF and EVAL work out on their first call what shuffling cannot
// change (sample sizes, the total matrix and its determinant, the totals of
// each variable) and keep it in a state object that the caller owns for
// its one analysis; a fresh object starts a fresh analysis.
#pragma once

#include "array.h"
#include "real.h"

namespace kx::mult {

// The bounds of the stores: cases, variables (and samples).
inline constexpr int MAXCASE = 1000;
inline constexpr int MAXVAR = 50;

// Kept by WILKS from its first call.
struct WilksState {
    double TDET = 0.0;  // determinant of the total matrix; 0 until the first call
    int NSAMP = 0;
    Vec<int> NCLAS{"NCLAS", MAXVAR};
    // The data file's number of each data variable, for the report of a
    // sum beyond the range of a REAL (0: not known).
    Vec<int> JX{"JX", MAXVAR};
    // Work storage, rebuilt on every call.
    Mat<Real> COV{"COV", MAXVAR, MAXVAR};
    Mat<Real> TEMP{"TEMP", MAXVAR, MAXVAR};
    Vec<Real> SS{"SS", MAXVAR};
};

// Kept by SUMF from its first call.
struct SumfState {
    int NSAMP = 0;  // 0 until the first call
    Vec<int> NCLAS{"NCLAS", MAXVAR};
    Vec<Real> S1{"S1", MAXVAR};  // correction term of each variable
    Vec<Real> S2{"S2", MAXVAR};  // total sum of squares of each variable
    Real DFRAT = 0.0f;
    // Work storage: sums of one variable by sample, F-value of each variable.
    Vec<Real> S3{"S3", MAXVAR};
    Vec<Real> F{"F", MAXVAR};
};

// Kept by EVAL from its first call.
struct EvalState {
    int NSAMP = 0;  // 0 until the first call
    Vec<int> NCLAS{"NCLAS", MAXVAR};
    // Work storage: sums of one variable by sample; WB(J,K) = mean of
    // variable J in sample K.
    Vec<Real> WA{"WA", MAXVAR};
    Mat<Real> WB{"WB", MAXVAR, MAXVAR};
};

// Everything the test keeps for one analysis.
struct MultState {
    WilksState wilks;
    SumfState sumf;
    EvalState eval;
};

// How the randomizations are computed: `wave` at a time, in runs of
// `chunk` consecutive ones spread over `threads` threads (0: one per
// core); or, with `plain`, one after the other through WILKS, SUMF and
// EVAL.  Every plan gives the same output.
struct RandPlan {
    int threads = 0;
    int wave = 1024;
    int chunk = 16;
    bool plain = false;
};

// The randomization test: prepares the data variables (centred, and
// divided by their standard deviation when ISTAND = 1), writes the
// observed statistics, shuffles S NRAND - 1 times (each shuffle continuing
// from the previous one), lists every ISKIP-th randomization and writes
// the significance levels.  X is changed in place, S is left shuffled.
void MULT(MultState& st, int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, int NRAND, int ISTAND, int ISKIP,
          const RandPlan& plan = {});

// The standard deviation of variable J of X over cases 1..NCASE, with the
// divisor NCASE: worked out in double precision about the mean, in two
// passes, and rounded once.
Real SD(Mat<Real>& X, int NCASE, int J);

// Wilks lambda of the allocation S: the determinant of the within-sample
// matrix of sums of squares and cross-products over that of the total
// matrix.  The first call, which must be made with the observed sample
// numbers, checks them and ends the run on numbers outside 1 to 50, on an
// empty sample or on a zero total determinant.
void WILKS(WilksState& st, int NCASE, int NDVAR, Span<int> S, Mat<Real>& A, Real& WLAM);

// The end of the run on data that cannot be analysed: the message, a
// pause and the stop.
[[noreturn]] void endRun(const char* message);

// The determinant of the leading N x N block of AA by elimination with
// complete pivoting; the block is destroyed.
void DETER(int N, Mat<Real>& AA, double& DET);

// The sum over the variables of the natural logarithm of the one-way
// F-value (-50 for an F-value that is not positive).
void SUMF(SumfState& st, int NCASE, int NDVAR, Span<int> S, Mat<Real>& X, Real& SUMLF);

// E: the sum of the squared deviations of every value from the mean of its
// sample, over all variables.
void EVAL(EvalState& st, int NCASE, int NDVAR, Span<int> S, Mat<Real>& A, Real& E);

}  // namespace kx::mult
