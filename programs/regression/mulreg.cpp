#include "mulreg.h"

#include <algorithm>
#include <vector>

#include "io.h"
#include "mr1.h"
#include "random.h"
#include "settings.h"

namespace kx {

void MULREG(int NCASE, int NX, Mat<Real>& X, Vec<Real>& Y, int NRAND, int ISKIP, int IOPT, const MulregPlan& how) {
    // At least one error degree of freedom: without one every t and F is
    // infinite or not a number.
    if (NX + 2 > NCASE || NCASE > 5000) stopText("Check number of cases!");
    if (NX < 1 || NX > 20) stopText("Check number of variables!");

    Vec<Real> XBAR("XBAR", 20);
    Mat<Real> X1("X1", 5000, 20);
    Vec<Real> Y1("Y1", 5000);
    Vec<Real> RES("RES", 5000);
    Vec<Real> BETA("BETA", 20), T0("T0", 20), F0("F0", 20), T("T", 20), F("F", 20), SS("SS", 20);
    Vec<Real> PT("PT", 20), PF("PF", 20);
    Real TSS, ESS;
    MR1Store store;

    // Centred regressors and response.
    for (int J = 1; J <= NX; ++J) {
        Real sum = 0.0f;
        for (int I = 1; I <= NCASE; ++I) sum = sum + X(I, J);
        XBAR(J) = sum / real(NCASE);
        for (int I = 1; I <= NCASE; ++I) X1(I, J) = X(I, J) - XBAR(J);
    }
    Real sum = 0.0f;
    for (int I = 1; I <= NCASE; ++I) sum = sum + Y(I);
    Real YBAR = sum / real(NCASE);
    for (int I = 1; I <= NCASE; ++I) Y1(I) = Y(I) - YBAR;

    // The observed fit.
    MR1(store, NCASE, NX, X1, Y1, BETA, T0, SS, TSS, ESS, RES, 1);
    Real DFE = real(NCASE - NX - 1);
    Real MSE = ESS / DFE;
    Real B0 = YBAR;
    for (int J = 1; J <= NX; ++J) {
        F0(J) = SS(J) / MSE;
        B0 = B0 - BETA(J) * XBAR(J);
    }

    Values table;
    table << TSS << B0;
    for (int J = 1; J <= NX; ++J) table << J << BETA(J) << T0(J) << SS(J) << F0(J);
    out.both(
        "(/,' REGRESSION FOR OBSERVED DATA',2/,' Total SS =',E12.4,2/,"
        "'  Variable      Coef         t    Extra SS         F',/,"
        "' ===================================================',/,"
        "'         0',E10.3,/,(I10,E10.3,F10.2,E12.4,F10.2))",
        table);
    out.both("(' ===================================================')");

    Real FMSR0 = ((TSS - ESS) / real(NX)) / MSE;
    out.both("(/,A,E12.4,A,F8.2,/)", " Error SS =", ESS, ", F =", FMSR0);
    pause("Press <ENTER> to continue");

    // The observed data set is the first of the NRAND.
    for (int J = 1; J <= NX; ++J) {
        PT(J) = 1.0f;
        PF(J) = 1.0f;
    }
    Real PMSR = 1.0f;

    out.both(
        "(/,'  Rand     t(1) to t(',I2,'), Extra SS F 1 to ',I2,', and F =',' (MSR/MSE)',/,' ',75('='))", NX,
        NX);

    // The t- and F-values of a randomized set from its fit, compared with
    // the observed ones, and its row of the listing.
    Values row;
    auto tally = [&](int IRAND) {
        tValues(store, NCASE, NX, BETA, ESS, T);
        MSE = ESS / DFE;
        for (int J = 1; J <= NX; ++J) F(J) = SS(J) / MSE;
        Real FMSR = ((TSS - ESS) / real(NX)) / MSE;

        if (listed(IRAND, ISKIP)) {
            row.clear();
            row << IRAND;
            for (int J = 1; J <= NX; ++J) row << T(J);
            for (int J = 1; J <= NX; ++J) row << F(J);
            row << FMSR;
            out.both("(I6,10F7.2,/,(6X,10F7.2))", row);
        }

        if (FMSR > FMSR0 + Real(-1.0E-5f)) PMSR = PMSR + Real(1.0f);
        for (int J = 1; J <= NX; ++J) {
            if (abs(T(J)) > abs(T0(J)) + Real(-1.0E-4f)) PT(J) = PT(J) + Real(1.0f);
            if (F(J) > F0(J) + Real(-1.0E-4f)) PF(J) = PF(J) + Real(1.0f);
        }
    };

    // Both vectors are shuffled on from their previous order; with
    // residuals randomized the permuted residuals are the response.
    if (how.fast) {
        // The fits on all cores, each member of the team with its own copy
        // of the kept inverses; the t-values, which may end the run, in
        // order on this thread.
        ShufflePlan plan = how.plan;
        // A fit: the cross products of the X variables with the response,
        // then its coefficients and sums of squares.
        if (plan.cost == 0) plan.cost = std::int64_t{NCASE} * (NX + 2) + std::int64_t{NX} * NX;
        Shuffles<Real> shuffles(NCASE, NRAND, plan);
        struct Member {
            MR1Store store;
            Vec<Real> Y{"Y1", 5000}, RES{"RES", 5000};
        };
        struct Fit {
            Vec<Real> BETA{"BETA", 20}, SS{"SS", 20};
            Real TSS, ESS;
        };
        std::vector<Member> members = shuffles.madeForMembers(
            [&](int count) { return std::vector<Member>(static_cast<std::size_t>(count), Member{store}); });
        std::vector<Fit> fits(static_cast<std::size_t>(shuffles.wave()));
        shuffles.run(
            RAND, IOPT == 1 ? Y1 : RES,
            [&](int member, const Arrangements<Real>& b) {
                Member& m = members[static_cast<std::size_t>(member)];
                for (int k = 0; k < b.count; ++k) {
                    Fit& f = fits[static_cast<std::size_t>(b.slot + k)];
                    std::copy(b.at(k), b.at(k) + NCASE, m.Y.data());
                    fitNested(m.store, NCASE, NX, X1, m.Y, f.BETA, f.SS, f.TSS, f.ESS, m.RES, 0);
                }
            },
            [&](int slot, int IRAND) {
                Fit& f = fits[static_cast<std::size_t>(slot)];
                for (int J = 1; J <= NX; ++J) {
                    BETA(J) = f.BETA(J);
                    SS(J) = f.SS(J);
                }
                TSS = f.TSS;
                ESS = f.ESS;
                tally(IRAND);
            });
        if (IOPT == 2 && NRAND >= 2)
            for (int I = 1; I <= NCASE; ++I) Y1(I) = RES(I);
    } else {
        std::vector<Real> draws(static_cast<std::size_t>(NCASE - 1));
        for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
            RANDOMS(draws.data(), draws.size());
            if (IOPT == 1) {
                PERMUT<Real>(Y1, NCASE, draws.data());
            } else {
                PERMUT<Real>(RES, NCASE, draws.data());
                for (int I = 1; I <= NCASE; ++I) Y1(I) = RES(I);
            }
            fitNested(store, NCASE, NX, X1, Y1, BETA, SS, TSS, ESS, RES, 0);
            tally(IRAND);
        }
    }

    PMSR = level(PMSR, NRAND, FMSR0);
    for (int J = 1; J <= NX; ++J) {
        PT(J) = level(PT(J), NRAND, T0(J));
        PF(J) = level(PF(J), NRAND, F0(J));
    }

    Values numbers, p1, p2;
    p1 << " P1 (%)";
    p2 << " P2 (%)";
    for (int J = 1; J <= NX; ++J) {
        numbers << J;
        p1 << PT(J);
        p2 << PF(J);
    }
    out.both(
        "(' ',75('='),2/,' Results of randomization testing where P1 is the significance',/,"
        "' of the absolute t-value for the regression coefficient and P2',/,"
        "' significance of the F-value for the extra SS associated with a',/,"
        "' variable when it is added to the equation after the lower',/,"
        "' numbered variables.',/,'       ',20I7)",
        numbers);
    out.both("(' ',76('='))");
    for (Sink* sink : {&consoleOut(), &runLog()}) {
        out.to(*sink, "(A,20F7.2)", p1);
        out.to(*sink, "(A,20F7.2)", p2);
        out.to(*sink, "(' ',76('='))");
        out.to(*sink, "(2/,' % Point for Error SS =',F7.2,/)", PMSR);
    }
    pause("Press <ENTER> to continue");
}

}  // namespace kx
