// Test B: the number of positive differences, the runs above and below the
// median, the runs up and down, and the regression coefficient on time,
// against those of random orderings of the series over the same times.
#include "io.h"
#include "kxts.h"
#include "settings.h"
#include "sort.h"
#include "user_words.h"

namespace kx::ts {

void TREND1(int N, Span<Real> T, Span<Real> X, int IRAND, Span<Real> TS, Trend1State& s) {
    if (IRAND <= 1) {
        // Set-up from the observed series: the median, the centring, and
        // the means that stay the same for every reordering.
        Real sumT = 0.0f;
        for (int I = 1; I <= N; ++I) sumT += T(I);
        s.TBAR = sumT / real(N);
        for (int I = 1; I <= N; ++I) s.X1(I) = X(I);
        SORT(s.X1, N);
        const int M = N / 2;
        s.XMED = s.X1(M + 1);
        if (N % 2 == 0) s.XMED = (s.X1(M) + s.X1(M + 1)) * 0.5f;
        Real sum = 0.0f;
        s.STT = 0.0f;
        for (int I = 1; I <= N; ++I) {
            X(I) = X(I) - s.XMED;
            sum += X(I);
            const Real d = T(I) - s.TBAR;
            s.STT += d * d;
        }
        s.XMEAN = sum / real(N);
    }

    TS(1) = 0.0f;
    TS(2) = X(1) != Real(0.0f) ? 1.0f : 0.0f;
    TS(3) = 1.0f;
    TS(4) = X(1) * T(1);
    Real D1 = 0.0f;
    for (int I = 2; I <= N; ++I) {
        const Real D = X(I) - X(I - 1);
        if (X(I) > X(I - 1)) TS(1) += 1.0f;
        // A value on the median belongs to no run; the next value off it
        // starts a new run, on either side.
        if ((X(I) > 0.0f && X(I - 1) <= 0.0f) || (X(I) < 0.0f && X(I - 1) >= 0.0f)) TS(2) += 1.0f;
        // Zero differences are passed over.
        if (D1 == Real(0.0f)) D1 = D;
        if (D * D1 < 0.0f) {
            TS(3) += 1.0f;
            D1 = D;
        }
        TS(4) += X(I) * T(I);
    }
    if (IRAND <= 1) {
        // The slope of the observed series divides its sum of products
        // with the times by the sum of squares of the times: both within
        // the range of a REAL.
        sumInRange(s.STT.f(), "STT", "Sum of squares of the times", [&] { return anyDeviation(T, N, s.TBAR); });
        finiteSum(TS(4).f(), "TS(4)", "Sum of products of the series and the times");
    }
    TS(4) = (TS(4) - (real(N) * s.XMEAN) * s.TBAR) / s.STT;

    if (IRAND <= 1) {
        finiteResult(TS(4).f(), "TS(4)", "Regression coefficient (T4)");
        out.both(
            "(/,' Number of positive differences (T1) =',I5,/,"
            "' Median =',F10.3,': Runs above and below the median (T2) =',I5,/,"
            "' Runs up and down (T3) =',I5,/,' Regression coefficient (T4) =',F12.5,/)",
            ifix(TS(1)), s.XMED, ifix(TS(2)), ifix(TS(3)), TS(4));
        pause("Press <ENTER> to continue");
    }
}

void TREND(int N, Span<Real> X, Span<Real> T, int NRAND, int ISKIP) {
    const Real TOL = 1.0E-5f;
    // The slope divides by the spread of the times.
    if (constant(T, N)) return refuse(" Observation times are all equal!");

    out.both(
        "(/,' #############################################################',/,"
        "' # Tests for trend in a time series.  The test statistics    #',/,"
        "' # used are:                                                 #',/,"
        "' #                                                           #',/,"
        "' # (1) the number of positive differences, T1                #',/,"
        "' #                                                           #',/,"
        "' # (2) the number of runs above and below the median, T2     #',/,"
        "' #                                                           #',/,"
        "' # (3) the number of runs up and down, T3                    #',/,"
        "' #                                                           #',/,"
        "' # (4) the regression coefficient of the series against time #',/,"
        "' #     time, T4                                              #',/,"
        "' #############################################################',/)");
    pause("Press <ENTER> to continue");

    Vec<Real> X1("X1", 5000), TS0("TS0", 4), TS("TS", 4), C1("C1", 4), C2("C2", 4), C3("C3", 4);
    Trend1State state;
    // All centring and shuffling is done on a copy: the caller's series stays.
    for (int I = 1; I <= N; ++I) X1(I) = X(I);
    TREND1(N, T, X1, 1, TS0, state);

    for (int J = 1; J <= 4; ++J) C1(J) = C2(J) = 1.0f;
    C3(4) = 1.0f;

    out.both("(/,' Irand          T1          T2          T3          T4',/,' ',53('='))");
    std::vector<Real> draws;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        shuffle(X1, N, draws);
        TREND1(N, T, X1, IRAND, TS, state);
        if (listed(IRAND, ISKIP)) out.both("(I6,4E12.3)", IRAND, TS(1), TS(2), TS(3), TS(4));
        for (int J = 1; J <= 4; ++J) {
            if (TS(J) < TS0(J) + TOL) C1(J) += 1.0f;
            if (TS(J) > TS0(J) - TOL) C2(J) += 1.0f;
        }
        if (abs(TS(4)) > abs(TS0(4)) - TOL) C3(4) += 1.0f;
    }

    Values pct;
    for (int J = 1; J <= 4; ++J) pct << level(C1(J), NRAND, TS0(J));
    for (int J = 1; J <= 4; ++J) pct << level(C2(J), NRAND, TS0(J));
    pct << level(C3(4), NRAND, TS0(4));
    out.both(
        "(/,' OBSERVED PERCENTAGE POINTS',/,' p1 = lower tail, p2 = upper tail, p3 = two tail',/,"
        "'                       Above &',/,'            Positive     below   Runs up   Regress',/,"
        "'               diffs    median    & down      coef',/,"
        "' =================================================',/,'        p1',4F10.2,/,"
        "'        p2',4F10.2,/,'        p3',30X,F10.2,/)",
        pct);
    pause("Press <ENTER> to continue");
}

}  // namespace kx::ts
