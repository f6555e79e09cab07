// Wilks lambda: the determinant of the within-sample matrix of sums of
// squares and cross-products over that of the total matrix.
#include "deter.h"
#include "io.h"
#include "mult.h"

namespace kx::mult {

void DETER(int N, Mat<Real>& AA, double& DET) { DET = deter(N, AA); }

void endRun(const char* message) {
    freeWriteConsole(message);
    pause("Press <ENTER> to continue");
    stopFailed();
}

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
