// The randomization test: the data variables are centred (and
// standardized when asked), the three statistics of the observed
// allocation are written, and then the sample numbers are shuffled among
// the cases NRAND - 1 times, each shuffle continuing from the previous one,
// with every statistic compared with its observed value.
#include <cmath>

#include "io.h"
#include "moments.h"
#include "mult.h"
#include "randomize.h"
#include "settings.h"

namespace kx::mult {

Real SD(Mat<Real>& X, int NCASE, int J) { return meanSD(X.column(J), NCASE).sd; }

namespace {

const char* const kListRow = "(I5,3E12.3)";

// The observed allocation counts once for every statistic.
struct Counts {
    Real lambda = Real(1.0f), sumlf = Real(1.0f), e = Real(1.0f);
};

// Lambda and E count in the lower tail, the sum of log(F) in the upper.
void count(const Stats& r, const Stats& obs, Counts& c) {
    if (r.WLAM < obs.WLAM + Real(0.0001f)) c.lambda = c.lambda + Real(1.0f);
    if (r.SUMLF > obs.SUMLF - Real(0.00001f)) c.sumlf = c.sumlf + Real(1.0f);
    if (r.E < obs.E + Real(0.00001f)) c.e = c.e + Real(1.0f);
}

}  // namespace

void MULT(MultState& st, int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, int NRAND, int ISTAND, int ISKIP,
          const RandPlan& plan) {
    // Each variable centred on its mean (and divided by its standard
    // deviation when the data are standardized).
    for (int J = 1; J <= NDVAR; ++J) {
        Real sum = Real(0.0f);
        for (int I = 1; I <= NCASE; ++I) sum = sum + X(I, J);
        const Real mean = sum / real(NCASE);
        const Real sd = ISTAND == 1 ? SD(X, NCASE, J) : Real(1.0f);
        for (int I = 1; I <= NCASE; ++I) {
            X(I, J) = X(I, J) - mean;
            if (ISTAND == 1) X(I, J) = X(I, J) / sd;
        }
    }

    // The first calls, with the observed sample numbers, set up what the
    // later calls keep; WILKS comes first as it checks the sample numbers.
    Stats obs;
    WILKS(st.wilks, NCASE, NDVAR, S, X, obs.WLAM);
    SUMF(st.sumf, NCASE, NDVAR, S, X, obs.SUMLF);
    EVAL(st.eval, NCASE, NDVAR, S, X, obs.E);
    out.both("(/,' Wilks Lamda =',E12.5,/,' Sum of log(F) values =',E12.5,/,' E =',E12.5,/)", obs.WLAM, obs.SUMLF,
             obs.E);
    pause("Press <ENTER> to continue");

    Counts c;
    out.both(
        "(/,'            Wilks      Sum of',/,' Rand       lamda      Log(F)        SS E',/,"
        "' ========================================')");
    auto take = [&](int IRAND, const Stats& r) {
        if (listed(IRAND, ISKIP)) out.both(kListRow, IRAND, r.WLAM, r.SUMLF, r.E);
        count(r, obs, c);
    };
    if (plan.plain) {
        for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
            PERMUT<int, Real>(S, NCASE);
            Stats r;
            WILKS(st.wilks, NCASE, NDVAR, S, X, r.WLAM);
            SUMF(st.sumf, NCASE, NDVAR, S, X, r.SUMLF);
            EVAL(st.eval, NCASE, NDVAR, S, X, r.E);
            take(IRAND, r);
        }
    } else {
        randomize(st, NCASE, NDVAR, S, X, NRAND, plan, take);
    }

    out.both("(/,' % SIGNIFICANCE LEVELS FOR TEST STATISTICS',2/,' Wilks lamda =',F7.2,', Sum of log(F) =',F7.2,"
             "', E statistic =',F7.2,/)",
             level(c.lambda, NRAND, obs.WLAM), level(c.sumlf, NRAND, obs.SUMLF), level(c.e, NRAND, obs.E));
    pause("Press <ENTER> to continue");
}

}  // namespace kx::mult
