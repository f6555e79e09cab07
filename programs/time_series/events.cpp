// Test D: the times between successive events of a 0/1 series, as order
// statistics with their mean and standard deviation, against those of the
// same number of events placed at random among the same possible times.
#include "io.h"
#include "kxts.h"
#include "moments.h"
#include "settings.h"
#include "sort.h"

namespace kx::ts {

void ORDER(int N, int NEV, Span<Real> T, Span<Real> E, Span<Real> ORD, Real& GAPM, Real& GAPSD) {
    Vec<Real> T1("T1", 5000);
    int J = 0;
    for (int I = 1; I <= N; ++I)
        if (E(I) != Real(0.0f)) T1(++J) = T(I);
    // The gaps in series order; times that do not increase give zero or
    // negative gaps, tested like any others.
    const int NG = NEV - 1;
    Real sum = 0.0f, sumsq = 0.0f;
    for (int I = 1; I <= NG; ++I) {
        ORD(I) = T1(I + 1) - T1(I);
        sum += ORD(I);
        sumsq += ORD(I) * ORD(I);
    }
    SORT(ORD, NG);
    GAPM = sum / real(NG);
    // Equal gaps that are not exact in binary can leave a variance a
    // rounding below zero: it is taken as 0.  Gaps whose sums pass the
    // largest REAL leave no variance: the error stop.
    GAPSD = sqrt(checkedVariance((sumsq - (sum * sum) / real(NG)) / real(NG - 1), "the times between events"));
}

void CYCLE2(Span<Real> T, Span<Real> E, int N, int NRAND, int ISKIP) {
    const Real TOL = 1.0E-5f;
    int NEV = 0;
    for (int I = 1; I <= N; ++I) {
        if (E(I) != Real(0.0f) && E(I) != Real(1.0f)) return refuse(" Variable being analysed must be 0 or 1!");
        if (E(I) == Real(1.0f)) ++NEV;
    }
    // Two gaps at least: a mean and a standard deviation.
    if (NEV < 3) return refuse(" At least 3 events are needed!");

    Vec<Real> ORD("ORD", 5000), ORD1("ORD1", 5000), SIGM("SIGM", 2), SIGSD("SIGSD", 2);
    Mat<Real> SIGORD("SIGORD", 5000, 2);
    Real GAPM, GAPSD, GAPM1, GAPSD1;
    ORDER(N, NEV, T, E, ORD, GAPM, GAPSD);
    const int NG = NEV - 1;

    out.both(
        "(/,' Number of events =',I3,2/,' ORDER STATISTICS FOR THE TIME BETWEEN EVENTS WITH OBSERVED',' SERIES')",
        NEV);
    entryTable(NG, 6, 120, "(I4,F9.3,$)", "(I4,F9.3)", [&](Values& v, int I) { v << I << ORD(I); });
    out.both("(/,' Mean time between events =',F9.4,/,' SD of time between events =',F9.4,/)", GAPM, GAPSD);
    pause("Press <ENTER> to continue");

    // The observed series counts once in every tail.
    for (int J = 1; J <= 2; ++J) {
        SIGM(J) = SIGSD(J) = 1.0f;
        for (int I = 1; I <= NG; ++I) SIGORD(I, J) = 1.0f;
    }
    out.both("(/,'       Time Between Events',/,' Irand      Mean        SD',/,' ',25('='))");
    std::vector<Real> draws;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        // The 0/1 values are shuffled again over the fixed times.
        shuffle(E, N, draws);
        ORDER(N, NEV, T, E, ORD1, GAPM1, GAPSD1);
        if (listed(IRAND, ISKIP)) out.both("(I6,2F10.4)", IRAND, GAPM1, GAPSD1);
        if (GAPSD1 < GAPSD + TOL) SIGSD(1) += 1.0f;
        if (GAPSD1 > GAPSD - TOL) SIGSD(2) += 1.0f;
        if (GAPM1 < GAPM + TOL) SIGM(1) += 1.0f;
        if (GAPM1 > GAPM - TOL) SIGM(2) += 1.0f;
        for (int I = 1; I <= NG; ++I) {
            if (ORD1(I) < ORD(I) + TOL) SIGORD(I, 1) += 1.0f;
            if (ORD1(I) > ORD(I) - TOL) SIGORD(I, 2) += 1.0f;
        }
    }
    for (int J = 1; J <= 2; ++J) {
        SIGM(J) = level(SIGM(J), NRAND, GAPM);
        SIGSD(J) = level(SIGSD(J), NRAND, GAPSD);
        for (int I = 1; I <= NG; ++I) SIGORD(I, J) = level(SIGORD(I, J), NRAND, ORD(I));
    }

    out.con(
        "(/,2('   Order    Obs.   Lower   Upper'),/,2('   stat.   value  tail %  tail %'),/,2(' ',31('=')))");
    out.log("(/,'   Order    Obs.   Lower   Upper',/,'   stat.   value  tail %  tail %',/,' ',31('='))");
    entryTable(NG, 2, 30, "(I8,F8.3,2F8.2,$)", "(I8,F8.3,2F8.2)",
               [&](Values& v, int I) { v << I << ORD(I) << SIGORD(I, 1) << SIGORD(I, 2); });
    out.both(
        "(/,'                                       Lower   Upper',/,"
        "'                            Observed  tail %  tail %',/,' ',52('='),/,"
        "'  Mean time between events  ',F8.3,2F8.2,/,' SD of time between events  ',F8.3,2F8.2,/)",
        GAPM, SIGM(1), SIGM(2), GAPSD, SIGSD(1), SIGSD(2));
    pause("Press <ENTER> to continue");
}

void INTVLS(int N, Span<Real> X, Span<Real> T, int NRAND, int ISKIP) {
    Vec<Real> Z("Z", 5000);
    for (int I = 1; I <= N; ++I) Z(I) = X(I);
    out.both(
        "(/,' ############################################################',/,"
        "' # Test for cycles in the times of m events where these     #',/,"
        "' # events are constrained to occur at m out of n particular #',/,"
        "' # times.  The test statistics used are based on times      #',/,"
        "' # between events.  The full distribution of these is       #',/,"
        "' # considered, and the mean and variance.                   #',/,"
        "' ############################################################',/)");
    pause("Press <ENTER> to continue");
    CYCLE2(T, X, N, NRAND, ISKIP);
    for (int I = 1; I <= N; ++I) X(I) = Z(I);
}

}  // namespace kx::ts
