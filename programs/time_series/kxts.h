// KXTS: randomization tests on one time series, chosen from a menu of five.
// Every test takes the series length, the series X and its times T from the
// main routine and returns them unchanged; only the random number state
// moves on from test to test.
//
// What a test keeps from its first call to the later calls of the same
// analysis lives in objects that its caller owns; the two outputs written
// once per run (the interpolated data and the Stothers tables of the
// observed series) are remembered in a `RunFlags` owned by the main routine.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "array.h"
#include "intake.h"
#include "layout.h"
#include "random.h"
#include "real.h"

namespace kx::ts {

// Remembered for the whole run: each table is written the first time only.
struct RunFlags {
    bool interpolationShown = false;  // the interpolated data
    bool stothersShown = false;       // the fits of the observed events
};

// How the randomizations are computed: one after another as the tests
// describe them (`plain`), or made in waves whose draws, statistics and
// sums are shared out over `threads` threads (0: every core).  Both give
// the same bytes.
struct Speed {
    bool plain = false;
    int threads = 0;
};

// ---------------------------------------------------------------------------
// Start-up.

// The program's banner and the words of the data-file intake; the values go
// into DATA and the case on display into X.
IntakeConfig intakeConfig(Vec<Real>& DATA, Vec<Real>& X);

// The number of randomizations, the SKIP factor and the seed, asked once
// per run; the seed sets RAND.
struct Settings {
    int NRAND = 0, ISKIP = 0, ISEED = 0;
};
Settings askSettings();

// ---------------------------------------------------------------------------
// Shared by the tests.

// Writes the message between empty lines to the console and the run log,
// then pauses: a test that cannot use the series returns to the menu.
void refuse(const char* message, const char* pauseText = "Press <ENTER> to continue");

// True when X(1..N) are all equal (a zero and a negative zero count as
// equal): such a series has no standard deviation to divide by.
bool constant(Span<Real> X, int N);

// Linear interpolation of X1, given at the times T(1..N), to N equally
// spaced times from T(1) to T(N), into X.  False when an interpolation time
// has no bracket at or after the one used before.
bool interpolate(int N, Span<Real> T, Span<Real> X1, Span<Real> X);
// True when interpolating at the times T(1..N) would divide by a bracket
// of two equal times (before any time without a bracket is met).
bool equalBracket(int N, Span<Real> T);
// The line that announces the interpolation, with the interval between
// the equally spaced times.
void intervalLine(int N, Span<Real> T);
// `interpolate`, writing the interpolated data on the first call of the
// run; on a time without a bracket the run ends.
void INTERP(int N, Span<Real> T, Span<Real> X1, Span<Real> X, RunFlags& flags);

// Subtracts the mean and divides by the standard deviation (divisor N), in
// place.
void standardize(Span<Real> X, int N);

// A table of n entries: `perLine` a line on the console (each entry written
// through `con`, which leaves the line open, and a free-form blank after
// every `perLine`-th), one a line on the run log through `log`, and a pause
// after every `pauseEvery`-th entry.
void entryTable(int n, int perLine, int pauseEvery, LayoutRef con, LayoutRef log,
                const std::function<void(Values&, int)>& entry);

// PERMUT(X, N) from a block of N-1 draws taken from RAND.
void shuffle(Span<Real> X, int N, std::vector<Real>& draws);

// The next n randomizations of X(1..N), each a PERMUT of X with N-1 draws
// from RAND continuing from the order the last one left, made on `threads`
// threads: the shuffled orders are handed to work(first, count, rows) in
// chunks of up to `chunk` consecutive randomizations (first counted from 0;
// rows holds count x N values), from any thread, chunks in any order.  X is
// left as the last of them and RAND moved on past their draws.  An error
// stop while a chunk is made, or in work outside attempts of its own, is
// recorded in `stops` against the chunk's first randomization; work records
// those of single randomizations itself (stops.attempt(first + r, ...)).
// Chunks after the first failed randomization may be left undone, and X
// then as it was.  `steps` is the work of one randomization (threads.h),
// which with the shuffles decides how many threads the work pays for.
void shuffleChunks(Span<Real> X, int N, int n, int chunk, int threads, std::int64_t steps, FirstStop& stops,
                   const std::function<void(int, int, const float*)>& work);


// ---------------------------------------------------------------------------
// Test A: serial correlations of lags 1 to 10 and the von Neumann ratio.

void RSSTAT(int N, Span<Real> X, Span<Real> RS, Real& VN, int ISTD);
void SERIAL(int N, Span<Real> X, Span<Real> T, int NRAND, int IEQUAL, int ISKIP, RunFlags& flags);

// ---------------------------------------------------------------------------
// Test B: four trend statistics.

// What the set-up call of `TREND1` works out from the observed series and
// the randomized calls of the same test use again.
struct Trend1State {
    Real TBAR = 0.0f;   // mean of the times
    Real STT = 0.0f;    // sum of squares of the times about TBAR
    Real XMEAN = 0.0f;  // mean of the values centred on the median
    Real XMED = 0.0f;   // the median
    Vec<Real> X1{"X1", 5000};  // sorted copy of the series
};

void TREND1(int N, Span<Real> T, Span<Real> X, int IRAND, Span<Real> TS, Trend1State& s);
void TREND(int N, Span<Real> X, Span<Real> T, int NRAND, int ISKIP);

// ---------------------------------------------------------------------------
// Test C: periodogram ordinates and the Kolmogorov-Smirnov statistic.

void PERIOD(Span<Real> X, int N, Span<Real> P, Real& KS, int ISTD);

// The sines and cosines of the periodogram of N values (N even), made once
// and used for every series of that length; the sums of several series are
// formed in one pass over them, each in the order of `PERIOD`.
class PeriodTables {
public:
    // The tables are made on `threads` threads.
    explicit PeriodTables(int N, int threads = 1);
    // Proportions P(1..M) and KS of each of the n series x[s] (N values
    // each, already standardized), into P[s x M ..] and KS[s].
    void ordinates(const float* const* x, int n, Real* P, Real* KS) const;

private:
    int N_, M_, M1_, blocks_;
    // For each block of 32 frequencies and each time I: their 32 cosines,
    // then their 32 sines (zero beyond M - 1).
    std::vector<float> table_;
};

void CYCLE1(Span<Real> X, Span<Real> T, int N, int NRAND, int IEQUAL, int ISKIP, RunFlags& flags,
            const Speed& speed = {});
void PANAL(int N, Span<Real> X, Span<Real> T, int NRAND, int IEQUAL, int ISKIP, RunFlags& flags,
           const Speed& speed = {});

// ---------------------------------------------------------------------------
// Test D: times between events.

void ORDER(int N, int NEV, Span<Real> T, Span<Real> E, Span<Real> ORD, Real& GAPM, Real& GAPSD);
void CYCLE2(Span<Real> T, Span<Real> E, int N, int NRAND, int ISKIP);
void INTVLS(int N, Span<Real> X, Span<Real> T, int NRAND, int ISKIP);

// ---------------------------------------------------------------------------
// Test E: the Stothers periodicity test.

// The best fit per trial period L1..L2 of the events X(I) = 1 at the times
// T(I) of a series of N possible times, into SD(1..L2-L1+1); with the
// tables of every fit while the flag is not yet set.
void STOTH1(Span<Real> X, Span<Real> T, int N, int L1, int L2, Span<Real> SD, RunFlags& flags,
            const Speed& speed = {});

// Starts of one period summed at a time (a multiple of 16): the work space
// of the fits stays this size whatever the period.
constexpr int kStothersStarts = 4096;

// The sums of squared deviations of period P for the starts from + k,
// k = 0..count-1 (count at most kStothersStarts), looping over the events
// alone: S[k] receives the sum for start from + k.  `events` holds the
// event times in series order; S must hold kStothersStarts values.
void stothersSums(const float* events, int NEV, int P, int from, int count, float* S);

// The best fits of the next n randomizations of the 0/1 values RX(1..N),
// each a PERMUT of RX with draws from RAND: SD receives n rows of
// L2-L1+1 fits; RX is left as the last of them.  An error stop in
// randomization r (counted from 0) is recorded in `stops` against r, and
// the rows from the first failed one on may be left unset.
void stothersRandomizations(Span<Real> RX, Span<Real> T, int N, int L1, int L2, int n, std::vector<Real>& SD,
                            const Speed& speed, FirstStop& stops);
void STOTH(int N, Span<Real> X, Span<Real> T, int NRAND, int ISKIP, RunFlags& flags, const Speed& speed = {});

}  // namespace kx::ts
