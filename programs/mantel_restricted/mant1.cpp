// MANT1: the restricted matrix regression test and, as its second half,
// the residual test for spatial correlation.
#include <functional>
#include <string>

#include "design.h"
#include "distance_order.h"
#include "intake.h"
#include "io.h"
#include "mant1.h"
#include "randomize.h"
#include "settings.h"

namespace kx::mant1 {

namespace {

// A randomized value counts when it exceeds the observed one less EPS.
const Real EPS = Real(1.0E-4f);

// The randomizations IRAND = 2..NRAND of one test: MPERMR and MR1, then
// `take` with what MR1 returned, in the order of the randomizations.  The
// fast path works out as many as it can; the plain loop does the rest.
void randomizations(const RandPlan& plan, MpermrState& perm, Mr1State& fit, int NDIST, int NGVAR, int NDCOL,
                    int NPOINT, Mat<Real>& X, Vec<Real>& Y, int NRAND, Vec<int>& IGP, int& NGROUP, Real& SYY,
                    Vec<Real>& BETA, Vec<Real>& SEB, Vec<Real>& SS, Real& RSS, Vec<Real>& WRES,
                    const std::function<void(int)>& take) {
    int IRAND = 2;
    if (!plan.plain && NRAND >= 2 && SYY > Real(0.0f)) {
        setUpMPERMR(perm, Y, NPOINT, IGP, NGROUP);
        IRAND = randomizeFast(perm, NPOINT, NGROUP, fit, X, NDIST, NGVAR, NDCOL, NRAND, plan,
                              [&](int I, const Fit& f) {
                                  for (int J = 1; J <= NDCOL; ++J) BETA(J) = f.BETA[J - 1];
                                  for (int J = 1; J <= NDCOL - NGVAR; ++J) {
                                      SEB(J) = f.SEB[J - 1];
                                      SS(J) = f.SS[J - 1];
                                  }
                                  RSS = f.RSS;
                                  take(I);
                              });
    }
    for (; IRAND <= NRAND; ++IRAND) {
        MPERMR(perm, Y, NPOINT, IGP, NGROUP);
        MR1(fit, NDIST, NGVAR, NDCOL, X, Y, BETA, SEB, SS, SYY, RSS, WRES);
        take(IRAND);
    }
}

// The mean and SD of a coefficient over the NRAND data sets from its sum
// and sum of squares; a variance that is not above 0 stays as it is.
void meanAndSD(Real& A1, Real& A2, int NRAND) {
    A1 = A1 / real(NRAND);
    A2 = A2 / real(NRAND) - A1 * A1;
    if (A2 > Real(0.0f)) A2 = sqrt(A2);
}

}  // namespace

void MANT1(int NDIST, int NGVAR, int NDCOL, int NPOINT, Mat<Real>& X, Vec<Real>& Y, int NRAND, Vec<int>& IGP,
           Vec<Real>& GEOG, int IGEOG, int ISKIP, const RandPlan& plan) {
    Vec<Real> BETA0("BETA0", MAXCOL), SEB0("SEB0", MAXX), SS0("SS0", MAXX), T0("T0", MAXCOL), F0("F0", MAXCOL);
    Vec<Real> BETA("BETA", MAXCOL), SEB("SEB", MAXX), SS("SS", MAXX), T("T", MAXCOL), F("F", MAXCOL);
    Vec<Real> RES0("RES0", MAXDIST), WRES("WRES", MAXDIST);
    Vec<Real> A1("A1", MAXCOL), A2("A2", MAXCOL), PBETA("PBETA", MAXX), PSS("PSS", MAXX);
    Real SYY, RSS, MSE, FOBS, FRAND, PFULL;
    int NGROUP = 0;
    Mr1State fit;
    MpermrState perm;

    // The observed regression.
    const int NX = NDCOL - NGVAR;
    SYY = Real(0.0f);
    fit.column = [NGVAR](int I) {
        return I <= NGVAR ? "group difference variable " + std::to_string(I)
                          : "regression matrix " + std::to_string(I - NGVAR);
    };
    fit.dependent = "the dependent distances";
    MR1(fit, NDIST, NGVAR, NDCOL, X, Y, BETA0, SEB0, SS0, SYY, RSS, RES0);
    MSE = RSS / real(NDIST - NDCOL);
    for (int I = 1; I <= NX; ++I) {
        T0(I) = BETA0(NGVAR + I) / SEB0(I);
        F0(I) = SS0(I) / MSE;
    }
    // All design columns together against the mean alone.
    FOBS = ((SYY - RSS) / (real(NDCOL) - Real(1.0f))) / MSE;
    out.both(
        "(/,' REGRESSION RESULTS FOR OBSERVED DATA',2/,' Total SS =',E12.4,2/,"
        "'      Coef    Estimate       t    Extra SS       F',/,"
        "' =================================================')",
        SYY);
    for (int I = 1; I <= NDCOL; ++I) {
        if (I <= NGVAR) {
            out.both("(A,I2,E12.4)", "  Group ", I, BETA0(I));
        } else {
            out.both("(A,I2,2(E12.4,F8.2))", "   Beta ", I - NGVAR, BETA0(I), T0(I - NGVAR), SS0(I - NGVAR),
                     F0(I - NGVAR));
        }
    }
    out.both("(' =================================================',2/,' Error SS =',E12.4,',  F =',F8.2)", RSS,
             FOBS);
    pause("Press <ENTER> to continue");

    // The randomizations: the observed data count as the first of the
    // NRAND data sets, in the sums as in the counters.
    for (int I = 1; I <= NDCOL; ++I) {
        A1(I) = BETA0(I);
        A2(I) = BETA0(I) * BETA0(I);
    }
    for (int I = 1; I <= NX; ++I) {
        PBETA(I) = Real(1.0f);
        PSS(I) = Real(1.0f);
    }
    PFULL = Real(1.0f);
    out.both("(/,'  Rand  t-Values, F-Values for Extra SS and Overall F')");
    Values row;
    randomizations(plan, perm, fit, NDIST, NGVAR, NDCOL, NPOINT, X, Y, NRAND, IGP, NGROUP, SYY, BETA, SEB, SS, RSS,
                   WRES, [&](int IRAND) {
                       MSE = RSS / real(NDIST - NDCOL);
                       for (int I = 1; I <= NX; ++I) {
                           T(I) = BETA(NGVAR + I) / SEB(I);
                           F(I) = SS(I) / MSE;
                       }
                       FRAND = ((SYY - RSS) / (real(NDCOL) - Real(1.0f))) / MSE;
                       if (listed(IRAND, ISKIP)) {
                           row.clear();
                           row << IRAND;
                           for (int I = 1; I <= NX; ++I) row << T(I);
                           for (int I = 1; I <= NX; ++I) row << F(I);
                           row << FRAND;
                           out.both("(I6,10F7.2,:,/,(6X,10F7.2))", row);
                       }
                       if (FRAND > FOBS - EPS) PFULL = PFULL + Real(1.0f);
                       for (int I = 1; I <= NDCOL; ++I) {
                           A1(I) = A1(I) + BETA(I);
                           A2(I) = A2(I) + BETA(I) * BETA(I);
                       }
                       for (int I = 1; I <= NX; ++I) {
                           if (abs(T(I)) > abs(T0(I)) - EPS) PBETA(I) = PBETA(I) + Real(1.0f);
                           if (F(I) > F0(I) - EPS) PSS(I) = PSS(I) + Real(1.0f);
                       }
                   });
    PFULL = level(PFULL, NRAND, FOBS);
    for (int I = 1; I <= NDCOL; ++I) meanAndSD(A1(I), A2(I), NRAND);
    for (int I = 1; I <= NX; ++I) {
        PBETA(I) = level(PBETA(I), NRAND, T0(I));
        PSS(I) = level(PSS(I), NRAND, F0(I));
    }

    out.both(
        "(/,' RESULTS FROM',I6,' RANDOMIZATIONS OF THE DATA',2/,"
        "'                                    Two-Tail  % Sig of',/,"
        "'                     Randomization     % Sig     F for',/,"
        "'  Coef            Mean          SD      of t  Extra SS',/,"
        "' =====================================================')",
        NRAND);
    for (int I = 1; I <= NDCOL; ++I) {
        if (I <= NGVAR) {
            out.both("(A,I3,2E12.4)", "  Group", I, A1(I), A2(I));
        } else {
            out.both("(A,I3,2E12.4,2F10.2)", "   Beta", I - NGVAR, A1(I), A2(I), PBETA(I - NGVAR), PSS(I - NGVAR));
        }
    }
    out.both("(' =======================================================',2/,"
             "' % Significance of F for full regression =',F7.2)",
             PFULL);
    pause("Press <ENTER> to continue");
    if (IGEOG <= 0) return;

    // The residual test for spatial correlation.
    out.con("(/,A,$)", " Test residuals for spatial correlation (y/n)? ");
    if (isLetter(readAnswer1(), 'N')) return;
    out.con(
        "(/,' The point numbers, their residual differences, and the',/,"
        "' geographical distances will be output to the file MANT1.RES.',/)");
    pause("Press <ENTER> to continue");
    // A file that cannot be created is said before the table begins.
    OutputFile file(openReplace("MANT1.RES"));
    if (!file.isOpen()) cannotCreate("MANT1.RES");
    out.both(
        "(/,'            Residual     Geog.',/,"
        "'    I    J  distance  distance',/,"
        "' =============================')");
    out.to(file.sink(), "(I5,A)", NDIST, ", 4");

    // The residuals as a matrix of objects; every object in one group.
    Mat<Real> D("D", MAXPOINT, MAXPOINT);
    for (int I = 1; I <= NPOINT; ++I) {
        IGP(I) = 1;
        D(I, I) = Real(0.0f);
    }
    toSquare(RES0, NPOINT, D);
    // The residual difference of two objects: the root mean square
    // difference of their residuals with every other object.
    forEachPair(NPOINT, [&](int K, int I, int J) {
        Y(K) = Real(0.0f);
        for (int L = 1; L <= NPOINT; ++L) {
            if (L == I || L == J) continue;
            const Real d = D(I, L) - D(J, L);
            Y(K) = Y(K) + d * d;
        }
        Y(K) = sqrt(Y(K) / real(NPOINT - 2));
        out.to(file.sink(), "(2(I3,A),F10.3,A,F10.3)", I, ",", J, ",", Y(K), ",", GEOG(K));
        if (K < 10 || K == NDIST) {
            out.both("(2I5,2F10.3)", I, J, Y(K), GEOG(K));
        } else if (K < 13) {
            out.both("(A)", "    .");
        }
        X(K, 1) = Real(1.0f);
        X(K, 2) = GEOG(K);
    });
    closeOutput(file, "MANT1.RES");

    // The regression of the residual differences on the geographical
    // distances, with a fresh set-up of MR1.
    Vec<Real> SE("SE", 1);
    SYY = Real(0.0f);
    fit.column = [](int I) { return std::string(I == 1 ? "the constant" : "the geographical distances"); };
    fit.dependent = "the residual differences";
    MR1(fit, NDIST, 1, 2, X, Y, BETA0, SE, SS0, SYY, RSS, RES0);
    MSE = RSS / real(NDIST - 2);
    FOBS = (SYY - RSS) / MSE;
    out.both(
        "(/,' REGRESSION OF RESIDUAL DIFFERENCES (Y) ON GEOGRAPHICAL',' DISTANCES (X)',2/,"
        "' Y =',F10.3,' + ',F10.3,'X',2/,' Total SS =',E10.3,',  Residual SS =',E10.3,',  F =',F8.2)",
        BETA0(1), BETA0(2), SYY, RSS, FOBS);
    pause("Press <ENTER> to continue");

    for (int I = 1; I <= 2; ++I) {
        A1(I) = BETA0(I);
        A2(I) = BETA0(I) * BETA0(I);
    }
    PFULL = Real(1.0f);
    out.both("(/,'  Rand       F')");
    // NGROUP 0: MPERMR sets itself up afresh, with one group of all objects.
    NGROUP = 0;
    randomizations(plan, perm, fit, NDIST, 1, 2, NPOINT, X, Y, NRAND, IGP, NGROUP, SYY, BETA, SEB, SS, RSS, WRES,
                   [&](int IRAND) {
                       MSE = RSS / real(NDIST - 2);
                       FRAND = (SYY - RSS) / MSE;
                       if (listed(IRAND, ISKIP)) out.both("(I6,F8.2)", IRAND, FRAND);
                       if (FRAND > FOBS - EPS) PFULL = PFULL + Real(1.0f);
                       for (int I = 1; I <= 2; ++I) {
                           A1(I) = A1(I) + BETA(I);
                           A2(I) = A2(I) + BETA(I) * BETA(I);
                       }
                   });
    for (int I = 1; I <= 2; ++I) meanAndSD(A1(I), A2(I), NRAND);
    PFULL = level(PFULL, NRAND, FOBS);
    out.both(
        "(/,' RESULTS FROM',I5,' RANDOMIZATIONS',2/,' Regression constant: Mean =',E10.3,', SD =',E10.3,/,"
        "'   Coef. geog. dist.: Mean =',E10.3,', SD =',E10.3,/,"
        "'         F-statistic: p value (%) =',F7.2)",
        NRAND, A1(1), A2(1), A1(2), A2(2), PFULL);
    pause("Press <ENTER> to continue");
}

}  // namespace kx::mant1
