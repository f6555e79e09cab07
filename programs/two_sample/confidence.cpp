#include "confidence.h"

#include "io.h"
#include "moments.h"
#include "rand2s.h"

namespace kx2samp {

using namespace kx;

Real sampleVariance(Real SX, Real SQ, int NUM, int ISAMP) {
    Real VAR = 0.0f;
    if (NUM > 1) VAR = (SQ - SX * SX / real(NUM)) / (real(NUM) - Real(1.0f));
    // Values that are all equal but not exactly representable (three values
    // of 2.2) can leave a small negative result: their variance is 0.
    // Sums beyond the largest REAL leave no variance (the error stop), nor
    // do squares beyond it that leave the square of the sum within it
    // (+inf): the trial shifts are spaced by the standard error.
    auto sample = [ISAMP] { return "sample " + std::to_string(ISAMP); };
    VAR = checkedVariance(VAR, sample);
    finiteResult(
        VAR.f(), [ISAMP] { return "VAR" + std::to_string(ISAMP); }, [&sample] { return "Variance of " + sample(); });
    return VAR;
}

void crossing(int K, Real DELTAK, Real DSTEP, Real DIFF, Real SE, Mat<Real>& Q, Limits& L) {
    const Real DPREV = DELTAK - DSTEP;
    if (K == 1) {
        // No crossing yet: the lower limits one step below the first trial
        // shift, the upper ones at the top of the grid.
        L.XL95 = DPREV;
        L.XL99 = DPREV;
        L.XU95 = DIFF + SE * Real(3.5f);
        L.XU99 = L.XU95;
        return;
    }
    // Lower limits where P2 rises through the level, upper limits where P1
    // falls through it; at most one limit moves on a row.
    const Real DW = DELTAK - DPREV;
    if (Q(K, 2) >= Real(2.5f) && Q(K - 1, 2) < Real(2.5f)) {
        L.XL95 = DPREV + DW * (Real(2.5f) - Q(K - 1, 2)) / (Q(K, 2) - Q(K - 1, 2));
    } else if (Q(K, 1) < Real(2.5f) && Q(K - 1, 1) >= Real(2.5f)) {
        L.XU95 = DPREV + DW * (Q(K - 1, 1) - Real(2.5f)) / (Q(K - 1, 1) - Q(K, 1));
    } else if (Q(K, 2) >= Real(0.5f) && Q(K - 1, 2) < Real(0.5f)) {
        L.XL99 = DPREV + DW * (Real(0.5f) - Q(K - 1, 2)) / (Q(K, 2) - Q(K - 1, 2));
    } else if (Q(K, 1) < Real(0.5f) && Q(K - 1, 1) >= Real(0.5f)) {
        L.XU99 = DPREV + DW * (Q(K - 1, 1) - Real(0.5f)) / (Q(K - 1, 1) - Q(K, 1));
    }
}

void confidenceLimits(Span<int> IG, Span<Real> G, Span<Real> X, Span<Real> X1, Span<Real> DELTA, Mat<Real>& Q,
                      Span<Real> P1, int NCASE, int NRAND, int ISEED) {
    out.both(
        "(/,' #############################################################',/,"
        "' # A range of values are tried for the lower and upper       #',/,"
        "' # confidence limits for the sample mean difference.  These  #',/,"
        "' # values (Delta) are subtracted from the data values in     #',/,"
        "' # sample 1 only and the modified data is tested by          #',/,"
        "' # randomization.  For each Delta tried, the value of P1 (%  #',/,"
        "' # of randomized sample mean differences less than or equal  #',/,"
        "' # to the data mean difference) and P2 (% of randomization   #',/,"
        "' # mean differences greater than or equal to the data mean   #',/,"
        "' # difference) are printed.  By interpolating between these  #',/,"
        "' # values, approximate confidence limits can be determined   #',/,"
        "' # for the population mean.  For example, the 95% confidence #',/,"
        "' # interval is given by a low value of Delta which gives     #',/,"
        "' # P2 = 2.5%, and a high value of Delta which gives P1 =     #',/,"
        "' # 2.5%.                                                     #',/,"
        "' #                                                           #',/,"
        "' # The same seed is used with all values of Delta.  (The     #',/,"
        "' # seed input before).                                       #',/,"
        "' #############################################################')");
    pause("Press <ENTER> to continue");

    Real SX1 = 0.0f, SX2 = 0.0f, SQ1 = 0.0f, SQ2 = 0.0f;
    int NUM1 = 0, NUM2 = 0;
    for (int I = 1; I <= NCASE; ++I) {
        if (G(I) == Real(1.0f)) {
            SX1 += X(I);
            SQ1 += X(I) * X(I);
            ++NUM1;
        } else {
            SX2 += X(I);
            SQ2 += X(I) * X(I);
            ++NUM2;
        }
    }
    const Real DIFF = SX1 / real(NUM1) - SX2 / real(NUM2);
    const Real VAR1 = sampleVariance(SX1, SQ1, NUM1, 1);
    const Real VAR2 = sampleVariance(SX2, SQ2, NUM2, 2);
    const Real SE = sqrt(VAR1 / real(NUM1) + VAR2 / real(NUM2));
    const Real DLOW = DIFF - SE * Real(3.5f);
    const Real DSTEP = SE * Real(0.2f);

    out.both("(/,'     Delta        P1        P2',/,' =============================')");
    for (int K = 1; K <= 36; ++K) DELTA(K) = DLOW + DSTEP * real(K - 1);
    // Every retest goes through the same reallocations as the test.
    retests(IG, X, X1, DELTA, 36, Q, P1, NCASE, NRAND, ISEED);
    Limits L{};
    for (int K = 1; K <= 36; ++K) {
        out.both("(E10.3,2F10.2)", DELTA(K), Q(K, 1), Q(K, 2));
        crossing(K, DELTA(K), DSTEP, DIFF, SE, Q, L);
    }
    out.both(
        "(' ',29('='),2/,' Approximate confidence limits by interpolation',/,"
        "' 95%:',F12.5,' to',F12.5,'    99%:',F12.5,' to',F12.5,/)",
        L.XL95, L.XU95, L.XL99, L.XU99);
    pause("Press <ENTER> to continue");
    stop();
}

}  // namespace kx2samp
