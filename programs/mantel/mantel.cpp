/*
 * Centres the regressor columns of X and the dependent distances Y in place, fits the observed
 * regression with MR1, and prints its coefficients, t-values, extra sums of squares, F-values and
 * overall F. It then calls randomize, whose callback works out the same statistics for each
 * randomization, lists some of them and counts those at least as extreme as the observed ones. MR1
 * on the observed data must run before randomize, because it sets up `fits`, which randomize
 * reuses. Each count starts at 1 for the observed data, and level turns the counts into the
 * percentages printed at the end.
 */
#include "mantel.h"

#include "io.h"
#include "settings.h"

namespace kx {

void MANTEL(int NDIST, int NX, int NPOINT, Mat<Real>& X, Vec<Real>& Y, int NRAND, int ISKIP, const RandPlan& plan) {
    // Tolerance for the comparisons in the callback: a randomized statistic no more than 1e-4
    // below the observed one still counts as at least as extreme.
    const Real EPS = 1.0E-4f;
    Vec<Real> XBAR("XBAR", 9);
    Vec<Real> BETA0("BETA0", 9), SEB0("SEB0", 9), SS0("SS0", 9), T0("T0", 9), F0("F0", 9);
    Vec<Real> T("T", 9), F("F", 9);
    Vec<Real> PBETA("PBETA", 9), PSS("PSS", 9);
    MR1Store fits;
    MPERMStore perm;

    // The regressors and the dependent distances centred in place.
    for (int J = 1; J <= NX; ++J) {
        Real sum = 0.0f;
        for (int I = 1; I <= NDIST; ++I) sum = sum + X(I, J);
        XBAR(J) = sum / real(NDIST);
        // After centring, the fit needs no constant term; the intercept is rebuilt from XBAR and
        // YBAR after the fit.
        for (int I = 1; I <= NDIST; ++I) X(I, J) = X(I, J) - XBAR(J);
    }
    Real sum = 0.0f;
    for (int I = 1; I <= NDIST; ++I) sum = sum + Y(I);
    const Real YBAR = sum / real(NDIST);
    for (int I = 1; I <= NDIST; ++I) Y(I) = Y(I) - YBAR;

    // The observed fit.
    Real RSS0;
    MR1(fits, NDIST, NX, X, Y, BETA0, SEB0, SS0, RSS0);
    Real B0 = YBAR;
    // Error degrees of freedom; the matrix choice holds NX to at most NDIST - 2, so DFE is at
    // least 1.
    const Real DFE = real(NDIST - NX - 1);
    const Real MSE = RSS0 / DFE;
    // Y is centred, so the residual SS plus the extra sums of squares gives the total SS about the
    // mean.
    Real TSS = RSS0;
    for (int J = 1; J <= NX; ++J) {
        T0(J) = BETA0(J) / SEB0(J);
        F0(J) = SS0(J) / MSE;
        TSS = TSS + SS0(J);
        // Intercept on the uncentred scale: YBAR minus each coefficient times its regressor mean.
        B0 = B0 - BETA0(J) * XBAR(J);
    }
    Values table;
    table << TSS << B0;
    for (int J = 1; J <= NX; ++J) table << J << BETA0(J) << T0(J) << SS0(J) << F0(J);
    out.both(
        "(/,' REGRESSION FOR OBSERVED DATA',2/,' Total SS =',E12.4,2/,"
        "'  Variable        Coef       t    Extra SS       F',/,"
        "' =================================================',/,"
        "'         0',E12.4,/,(I10,E12.4,F8.2,E12.4,F8.2))",
        table);
    out.both("(' =================================================')");
    // Overall F: the regression SS per regressor divided by MSE, e.g. TSS 10, RSS0 4, NX 2, MSE 1
    // gives 3.
    const Real FOBS = ((TSS - RSS0) / real(NX)) / MSE;
    out.both("(/,A,E12.4,A,F8.2,/)", " Error SS =", RSS0, ", F =", FOBS);
    pause("Press <ENTER> to continue");

    // The observed data count as the first randomization.
    for (int J = 1; J <= NX; ++J) {
        // The observed data count once in every tally, so no level starts from zero.
        PBETA(J) = 1.0f;
        PSS(J) = 1.0f;
    }
    Real PFULL = 1.0f;
    out.both("(/,'  Rand   t(1) to t(',I2,'), Extra SS F(1) to F(',I2,'), and F',' = (MSR/MSE)',/,' ',75('='))", NX,
             NX);

    Values row;
    randomize(fits, perm, NDIST, NX, NPOINT, X, Y, NRAND, plan,
              [&](int IRAND, Vec<Real>& BETA, Vec<Real>& SEB, Vec<Real>& SS, Real RSS) {
                  // Each randomization divides by its own residual mean square, not by the
                  // observed MSE.
                  const Real MSR = RSS / DFE;
                  Real total = RSS;
                  for (int J = 1; J <= NX; ++J) total = total + SS(J);
                  for (int J = 1; J <= NX; ++J) {
                      T(J) = BETA(J) / SEB(J);
                      F(J) = SS(J) / MSR;
                  }
                  const Real FRAND = ((total - RSS) / real(NX)) / MSR;

                  if (listed(IRAND, ISKIP)) {
                      row.clear();
                      row << IRAND;
                      for (int J = 1; J <= NX; ++J) row << T(J);
                      for (int J = 1; J <= NX; ++J) row << F(J);
                      row << FRAND;
                      out.both("(I6,10F7.2,/,(6X,10F7.2))", row);
                  }

                  if (FRAND > FOBS - EPS) PFULL = PFULL + Real(1.0f);
                  for (int J = 1; J <= NX; ++J) {
                      // The t-values are compared by absolute size, which makes P1 two-sided.
                      if (abs(T(J)) > abs(T0(J)) - EPS) PBETA(J) = PBETA(J) + Real(1.0f);
                      if (F(J) > F0(J) - EPS) PSS(J) = PSS(J) + Real(1.0f);
                  }
              });

    PFULL = level(PFULL, NRAND, FOBS);
    Values numbers, p1, p2;
    p1 << "  P1 (%)";
    p2 << "  P2 (%)";
    for (int J = 1; J <= NX; ++J) {
        PBETA(J) = level(PBETA(J), NRAND, T0(J));
        PSS(J) = level(PSS(J), NRAND, F0(J));
        numbers << J;
        p1 << PBETA(J);
        p2 << PSS(J);
    }
    out.both(
        "(/,' Significance of t-values (P1, % of absolute randomization',/,"
        "' values greater than or equal to observed absolute t), and',/,"
        "' significance of F-values for extra sums of squares when',/,"
        "' variables are added in order (P2, % of randomization values',/,"
        "' greater than or equal to observed F).  One-sided significance',/,"
        "' levels for t-values are half of those shown here providing',/,"
        "' that the observed coefficient has the correct sign for the',/,"
        "' alternative hypothesis.',2/,'        ',9('   b(',I1,')',:))",
        numbers);
    // The same three lines go to both the console and the run log.
    for (Sink* sink : {&consoleOut(), &runLog()}) {
        out.to(*sink, "(A,9F7.2)", p1);
        out.to(*sink, "(A,9F7.2)", p2);
        out.to(*sink, "(/,A,F7.2)", " Significance for overall F (%) =", PFULL);
    }
    pause("Press <ENTER> to continue");
}

}  // namespace kx
