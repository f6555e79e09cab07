// MR1: the nested regressions of Y on the leading columns of an uncentred
// design.  All storage is single precision; only the inversion works in
// double.
#include <string>

#include "mant1.h"
#include "syminv.h"
#include "user_words.h"

namespace kx::mant1 {

namespace {

// X'X and Y of the fit, in the words the caller gave, for the checks of
// their sums.
FittedSums designSums(const Mr1State& st, int NDIST, int NDCOL, Mat<Real>& X, Span<Real> Y) {
    FittedSums f;
    f.NX = NDCOL;
    f.XDX = [&st](int I, int J) { return double(st.XDX(I, J).f()); };
    f.column = st.column;
    f.columnNonzero = [&X, NDIST](int I) { return anyNonzero(X.column(I), NDIST); };
    f.SYYname = "SYY";
    f.dependent = st.dependent;
    f.dependentNonzero = [&st, Y, NDIST] { return anyDeviation(Y, NDIST, st.YBAR); };
    f.XDY = [&st](int I) { return double(st.XDY(I).f()); };
    f.coefficient = [&st](int I) { return "Coefficient of " + st.column(I); };
    f.RSSname = "RSS";
    return f;
}

}  // namespace

void MR1(Mr1State& st, int NDIST, int NGVAR, int NDCOL, Mat<Real>& X, Span<Real> Y, Span<Real> BETA,
         Span<Real> SEB, Span<Real> SS, Real& SYY, Real& RSS, Span<Real> RESID) {
    // The set-up: what depends on X alone, and the spread of Y, which
    // permuting Y does not change.
    const bool settingUp = SYY <= Real(0.0f);
    if (settingUp) {
        for (int I = 1; I <= NDCOL; ++I) {
            for (int J = 1; J <= I; ++J) {
                Real sum = Real(0.0f);
                for (int K = 1; K <= NDIST; ++K) sum = sum + X(K, I) * X(K, J);
                st.XDX(I, J) = sum;
            }
        }
        checkBeforeInversion(designSums(st, NDIST, NDCOL, X, Y));
        Real sum = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) sum = sum + Y(K);
        st.YBAR = sum / real(NDIST);
        SYY = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) {
            const Real d = Y(K) - st.YBAR;
            SYY = SYY + d * d;
        }
        for (int M = NGVAR; M <= NDCOL; ++M) {
            for (int I = 1; I <= M; ++I)
                for (int J = 1; J <= I; ++J) st.B(I, J) = st.XDX(I, J);
            SYMINV(st.B, M, kSyminvMant1);
            for (int I = 1; I <= M; ++I)
                for (int J = 1; J <= M; ++J) st.XINV(I, J, M - NGVAR + 1) = st.B(I, J);
        }
    }

    for (int I = 1; I <= NDCOL; ++I) {
        Real sum = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) sum = sum + X(K, I) * Y(K);
        st.XDY(I) = sum;
    }
    // B(I,M): the coefficient of column I in the model of the first M columns.
    for (int M = NGVAR; M <= NDCOL; ++M) {
        for (int I = 1; I <= M; ++I) {
            Real sum = Real(0.0f);
            for (int J = 1; J <= M; ++J) sum = sum + st.XINV(I, J, M - NGVAR + 1) * st.XDY(J);
            st.B(I, M) = sum;
        }
    }
    for (int I = 1; I <= NDCOL; ++I) BETA(I) = st.B(I, NDCOL);
    for (int M = NGVAR; M <= NDCOL; ++M) {
        Real sum = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) {
            Real R = Y(K);
            for (int I = 1; I <= M; ++I) R = R - X(K, I) * st.B(I, M);
            sum = sum + R * R;
            if (M == NDCOL) RESID(K) = R;
        }
        st.S(M) = sum;
    }
    for (int M = NGVAR + 1; M <= NDCOL; ++M) SS(M - NGVAR) = st.S(M - 1) - st.S(M);
    RSS = st.S(NDCOL);
    for (int M = NGVAR + 1; M <= NDCOL; ++M)
        SEB(M - NGVAR) = standardError(RSS / real(NDIST - NDCOL) * st.XINV(M, M, NDCOL - NGVAR + 1),
                                       [&] { return "Beta " + std::to_string(M - NGVAR); });
    if (!settingUp) return;
    // The fit that made the set-up: the sums its results are built on must
    // lie within the range of a REAL.
    FittedSums sums = designSums(st, NDIST, NDCOL, X, Y);
    sums.SYY = SYY.f();
    sums.BETA = [BETA](int I) { return double(BETA(I).f()); };
    sums.RSS = RSS.f();
    checkFit(sums);
}

}  // namespace kx::mant1
