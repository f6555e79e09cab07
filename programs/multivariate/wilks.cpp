// Wilks lambda: the determinant of the within-sample matrix of sums of
// squares and cross-products over that of the total matrix.
#include <string>

#include "deter.h"
#include "io.h"
#include "mult.h"
#include "user_words.h"

namespace kx::mult {

void DETER(int N, Mat<Real>& AA, double& DET) { DET = deter(N, AA); }

void endRun(const char* message) {
    freeWriteConsole(message);
    pause("Press <ENTER> to continue");
    stopFailed();
}

namespace {

std::string variable(const WilksState& st, int I) {
    return "variable " + std::to_string(st.JX(I) > 0 ? st.JX(I) : I);
}

// Every lambda divides by the determinant of the total matrix, built on
// the sums of squares and products of the data variables (held in TEMP by
// the first call): the sums within the range of a REAL, the determinant,
// a product of NDVAR pivots, within that of a double.
void checkTotals(const WilksState& st, int NDVAR) {
    for (int I = 1; I <= NDVAR; ++I)
        finiteSum(
            st.TEMP(I, I).f(), [I] { return element("COV", I, I); },
            [&st, I] { return "Sum of squares of " + variable(st, I); });
    for (int I = 1; I <= NDVAR; ++I)
        for (int J = I + 1; J <= NDVAR; ++J)
            finiteSum(
                st.TEMP(I, J).f(), [I, J] { return element("COV", I, J); },
                [&st, I, J] { return "Sum of products of " + variable(st, I) + " and " + variable(st, J); });
    finiteResult(st.TDET, "TDET", "Determinant of the total sums of squares and products", "double");
}

}  // namespace

void WILKS(WilksState& st, int NCASE, int NDVAR, Span<int> S, Mat<Real>& A, Real& WLAM) {
    Mat<Real>& COV = st.COV;
    Mat<Real>& TEMP = st.TEMP;
    Vec<Real>& SS = st.SS;
    Vec<int>& NCLAS = st.NCLAS;

    if (st.TDET == 0.0) {
        // The total matrix, its determinant and the sample sizes do not
        // change when the sample numbers are shuffled.
        for (int I = 1; I <= NDVAR; ++I) {
            SS(I) = Real(0.0f);
            for (int J = I; J <= NDVAR; ++J) COV(I, J) = Real(0.0f);
        }
        for (int K = 1; K <= NCASE; ++K)
            for (int I = 1; I <= NDVAR; ++I) {
                SS(I) = SS(I) + A(K, I);
                for (int J = I; J <= NDVAR; ++J) COV(I, J) = COV(I, J) + A(K, I) * A(K, J);
            }
        // The sums of squares and products, kept for their check below.
        for (int I = 1; I <= NDVAR; ++I)
            for (int J = I; J <= NDVAR; ++J) TEMP(I, J) = COV(I, J);
        for (int I = 1; I <= NDVAR; ++I)
            for (int J = I; J <= NDVAR; ++J) {
                COV(I, J) = COV(I, J) - SS(I) * SS(J) / real(NCASE);
                COV(J, I) = COV(I, J);
            }
        DETER(NDVAR, COV, st.TDET);

        st.NSAMP = 0;
        for (int I = 1; I <= NCASE; ++I) {
            const int J = S(I);
            if (J < 1 || J > MAXVAR) endRun("Sample number outside range 1 to 50!");
            if (J > st.NSAMP) st.NSAMP = J;
            NCLAS(J) = NCLAS(J) + 1;
        }
        for (int J = 1; J <= st.NSAMP; ++J)
            if (NCLAS(J) == 0) endRun("Zero sample size not allowed!");
        checkTotals(st, NDVAR);
    }

    // The within-sample matrix: each sample about its own means.
    for (int I = 1; I <= NDVAR; ++I)
        for (int J = I; J <= NDVAR; ++J) COV(I, J) = Real(0.0f);
    for (int K = 1; K <= st.NSAMP; ++K) {
        for (int I = 1; I <= NDVAR; ++I) {
            SS(I) = Real(0.0f);
            for (int J = I; J <= NDVAR; ++J) TEMP(I, J) = Real(0.0f);
        }
        for (int L = 1; L <= NCASE; ++L) {
            if (S(L) != K) continue;
            for (int I = 1; I <= NDVAR; ++I) {
                SS(I) = SS(I) + A(L, I);
                for (int J = I; J <= NDVAR; ++J) TEMP(I, J) = TEMP(I, J) + A(L, I) * A(L, J);
            }
        }
        for (int I = 1; I <= NDVAR; ++I)
            for (int J = I; J <= NDVAR; ++J) {
                COV(I, J) = (COV(I, J) + TEMP(I, J)) - SS(I) * SS(J) / real(NCLAS(K));
                COV(J, I) = COV(I, J);
            }
    }
    double WDET;
    DETER(NDVAR, COV, WDET);
    if (st.TDET == 0.0) endRun("Zero determinant!");
    WLAM = Real::fromDouble(WDET / st.TDET);
}

}  // namespace kx::mult
