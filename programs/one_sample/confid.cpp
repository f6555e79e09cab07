/*
 * Finds approximate 95% and 99% confidence limits for the mean of one variable by randomization
 * tests of shifted data. confidenceLimits sets 36 shifts 0.2 standard errors apart and has
 * countRetests or sampleRetests fill Q with P1 and P2 for every shift in one call. It then walks
 * the shifts in order, printing each row and passing it to crossings, which keeps the limits in
 * one Limits record across calls. The call for K = 1 must come first, since it sets the starting
 * limits.
 */
#include "confid.h"

#include <string>

#include "retests.h"
#include "intake.h"
#include "io.h"
#include "user_words.h"

namespace kx {

namespace {

constexpr const char* kExplanation =
    "(2/,' #############################################################',/,"
    "' #             Randomization Confidence Interval             #',/,"
    "' #                                                           #',/,"
    "' # A range of values is tried for the lower and upper        #',/,"
    "' # confidence limits.  These values (Delta) will be          #',/,"
    "' # subtracted from the data values and the modified data     #',/,"
    "' # will be tested by randomization.  For each Delta tried,   #',/,"
    "' # the value of P1 (% of randomized sums less than or equal  #',/,"
    "' # to the data sum) and P2 (% of randomization sums greater  #',/,"
    "' # than or equal to the data sum) are printed.  By           #',/,"
    "' # interpolating between these values, approximate 99% and   #',/,"
    "' # 95% limits are determined for the population mean.  For   #',/,"
    "' # example, the 95% confidence interval is given by a low    #',/,"
    "' # value of Delta which gives P2 = 2.5%, and a high value of #',/,"
    "' # Delta which gives P1 = 2.5%.                              #',/,"
    "' #                                                           #',/,"
    "' # Either randomization or a full enumeration of the         #',/,"
    "' # possible data sums is be used, the same as has already    #',/,"
    "' # been used for testing the significance of the data sum.   #',/,"
    "' # If randomization is used then the same seed is used with  #',/,"
    "' # all values of Delta (the one already input).              #',/,"
    "' #############################################################')";
constexpr const char* kHeading = "(/,'       Delta     P1     P2',/,' =========================')";
constexpr const char* kRow = "(F12.3,2F7.2)";
constexpr const char* kLimits =
    "(' =========================',2/,' Approximate Confidence Limits by Interpolation',/,"
    "' 95%:',F12.5,' to',F12.5,'        99%:',F12.5,' to',F12.5,/)";

constexpr int kShifts = 36;

// Linear interpolation from the shift one step below the current one: the
// level lies `rise` into the `span` of the percentages of the two rows.
Real between(Real DPREV, Real DW, Real rise, Real span) { return DPREV + DW * rise / span; }

// One level: the lower limit where P2 rises to it, otherwise the upper limit
// where P1 falls below it.
void crossLevel(int K, Real LEVEL, Real DPREV, Real DW, const Mat<Real>& Q, Real& XL, Real& XU) {
    // A lower limit needs P2 to reach the level between rows K-1 and K. For example, P2 of 1.5
    // then 3.5 at level 2.5 gives rise 1 and span 2, so XL lies half a step above DPREV. Under
    // this test the span is always positive.
    if (Q(K, 2) >= LEVEL && Q(K - 1, 2) < LEVEL) {
        XL = between(DPREV, DW, LEVEL - Q(K - 1, 2), Q(K, 2) - Q(K - 1, 2));
    } else if (Q(K, 1) < LEVEL && Q(K - 1, 1) >= LEVEL) {
        // Tried only when this row gave no lower crossing. A later crossing overwrites an earlier
        // one, so the last one found is kept.
        XU = between(DPREV, DW, Q(K - 1, 1) - LEVEL, Q(K - 1, 1) - Q(K, 1));
    }
}

}  // namespace

void crossings(int K, Real DELTAK, Real DSTEP, Real XMEAN, Real SE, const Mat<Real>& Q, Limits& lim) {
    const Real DPREV = DELTAK - DSTEP;
    // These starting values stay if no crossing is found. The lower limits sit one step below the
    // first shift. The upper limits sit at the last shift, mean + 3.5 SE, which is 35 steps of 0.2
    // above mean - 3.5 SE.
    if (K == 1) {
        lim.XL95 = lim.XL99 = DPREV;
        lim.XU95 = lim.XU99 = XMEAN + SE * 3.5f;
        return;
    }
    const Real DW = DELTAK - DPREV;
    crossLevel(K, Real(2.5f), DPREV, DW, Q, lim.XL95, lim.XU95);
    crossLevel(K, Real(0.5f), DPREV, DW, Q, lim.XL99, lim.XU99);
}

void confidenceLimits(char ANS, int IVAR, int NCASE, Span<Real> X, Span<Real> X1, Real DSUM, int NRAND, int ISEED,
                      Span<Real> DELTA, Mat<Real>& Q) {
    out.both(kExplanation);
    pause("Press <ENTER> to continue");

    const Real XMEAN = DSUM / real(NCASE);
    Real SSQ = 0.0f;
    for (int I = 1; I <= NCASE; ++I) SSQ += (X(I) - XMEAN) * (X(I) - XMEAN);
    finiteSum(SSQ.f(), "SSQ", [IVAR] { return "Sum of squares of variable " + std::to_string(IVAR); });
    // The standard error of the mean: the sample standard deviation divided by sqrt(NCASE).
    const Real SE = sqrt(SSQ / (real(NCASE) - 1.0f)) / sqrt(real(NCASE));
    const Real DLOW = XMEAN - SE * 3.5f;
    const Real DSTEP = SE * 0.2f;

    out.both(kHeading);
    // Shift K is mean - 3.5 SE + 0.2 SE (K - 1). So K = 18 lies 0.1 SE below the mean and K = 36
    // lies 3.5 SE above it.
    for (int K = 1; K <= kShifts; ++K) DELTA(K) = DLOW + DSTEP * real(K - 1);
    // Every shift is tested with the same sign patterns (with sampling,
    // those drawn from the seed): one pass over them serves all shifts.
    if (isLetter(ANS, 'C')) {
        // The answer 'C' selects full enumeration of sign patterns. Any other answer samples NRAND
        // patterns from ISEED.
        countRetests(X, X1, NCASE, DELTA, kShifts, Q);
    } else {
        sampleRetests(X, X1, NCASE, DELTA, kShifts, Q, NRAND, ISEED);
    }
    Limits lim;
    for (int K = 1; K <= kShifts; ++K) {
        // Q(K,1) is P1 and Q(K,2) is P2, both in percent.
        out.both(kRow, DELTA(K), Q(K, 1), Q(K, 2));
        crossings(K, DELTA(K), DSTEP, XMEAN, SE, Q, lim);
    }
    // Printed in the order 95% low and high, then 99% low and high.
    out.both(kLimits, lim.XL95, lim.XU95, lim.XL99, lim.XU99);
    pause("Press <ENTER> to Continue");
    stop();
}

}  // namespace kx
