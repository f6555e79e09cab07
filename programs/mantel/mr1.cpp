#include "mr1.h"

#include <string>

#include "syminv.h"
#include "user_words.h"

namespace kx {

namespace {

// A product of two REALs, added to a double sum.
inline double wide(Real product) { return double(product.f()); }

std::string matrix(int J) { return "regression matrix " + std::to_string(J); }

// X'X of the regressor matrices, in the words of the dialogue, for the
// checks of its sums.
FittedSums regressorSums(const MR1Store& s, int NDIST, int NX, Mat<Real>& X) {
    FittedSums f;
    f.NX = NX;
    f.XDX = [&s](int I, int J) { return s.XDX(I, J); };
    f.column = matrix;
    f.columnNonzero = [&X, NDIST](int J) { return anyNonzero(X.column(J), NDIST); };
    return f;
}

}  // namespace

void setUp(MR1Store& s, int NDIST, int NX, Mat<Real>& X, Vec<Real>& Y) {
    for (int J = 1; J <= NX; ++J) {
        for (int K = 1; K <= J; ++K) {
            double sum = 0.0;
            for (int I = 1; I <= NDIST; ++I) sum = sum + wide(X(I, J) * X(I, K));
            s.XDX(J, K) = sum;
            s.XDX(K, J) = sum;
        }
    }
    double sum = 0.0;
    for (int I = 1; I <= NDIST; ++I) sum = sum + wide(Y(I) * Y(I));
    s.SYY = sum;
    checkBeforeInversion(regressorSums(s, NDIST, NX, X));
    for (int M = 1; M <= NX; ++M) {
        for (int I = 1; I <= M; ++I)
            for (int J = 1; J <= M; ++J) s.G(I, J) = Real::fromDouble(s.XDX(I, J));
        SYMINV(s.G, M, kSyminvMant);
        for (int I = 1; I <= M; ++I)
            for (int J = 1; J <= M; ++J) s.XINV(I, J, M) = s.G(I, J);
    }
}

void coefficients(const MR1Store& s, int NX, const Vec<double>& XDY, Mat<Real>& B) {
    for (int M = 1; M <= NX; ++M) {
        for (int I = 1; I <= M; ++I) {
            // Each step in double, rounded back to a REAL.
            Real b = 0.0f;
            for (int J = 1; J <= M; ++J) b = Real::fromDouble(double(b.f()) + double(s.XINV(I, J, M).f()) * XDY(J));
            B(I, M) = b;
        }
    }
}

void finish(const MR1Store& s, int NDIST, int NX, const Vec<double>& S, Vec<Real>& SEBETA, Vec<Real>& SS,
            Real& RSS) {
    SS(1) = Real::fromDouble(s.SYY - S(1));
    for (int M = 2; M <= NX; ++M) SS(M) = Real::fromDouble(S(M - 1) - S(M));
    RSS = Real::fromDouble(S(NX));
    // One error degree of freedom goes to the mean removed by centring.
    const Real DF = real(NDIST - NX) - Real(1.0f);
    for (int I = 1; I <= NX; ++I)
        SEBETA(I) = standardError(RSS * s.XINV(I, I, NX) / DF, [I] { return "b(" + std::to_string(I) + ")"; });
}

void MR1(MR1Store& s, int NDIST, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA, Vec<Real>& SEBETA,
         Vec<Real>& SS, Real& RSS) {
    const bool settingUp = !(s.SYY > 0.0);
    if (settingUp) setUp(s, NDIST, NX, X, Y);

    for (int J = 1; J <= NX; ++J) {
        double sum = 0.0;
        for (int I = 1; I <= NDIST; ++I) sum = sum + wide(X(I, J) * Y(I));
        s.XDY(J) = sum;
    }
    coefficients(s, NX, s.XDY, s.B);
    for (int I = 1; I <= NX; ++I) BETA(I) = s.B(I, NX);

    for (int M = 1; M <= NX; ++M) {
        double sum = 0.0;
        for (int I = 1; I <= NDIST; ++I) {
            Real R = Y(I);
            for (int J = 1; J <= M; ++J) R = R - X(I, J) * s.B(J, M);
            sum = sum + wide(R * R);
        }
        s.S(M) = sum;
    }
    finish(s, NDIST, NX, s.S, SEBETA, SS, RSS);
    if (!settingUp) return;
    // The fit that made the set-up, the observed data's: the sums its
    // results are built on must lie within the range of the REALs they are
    // rounded to.
    FittedSums sums = regressorSums(s, NDIST, NX, X);
    sums.SYY = s.SYY;
    sums.SYYname = "SYY";
    sums.dependent = "the dependent distances";
    sums.dependentNonzero = [&Y, NDIST] { return anyNonzero(Y, NDIST); };
    sums.XDY = [&s](int J) { return s.XDY(J); };
    sums.BETA = [&BETA](int J) { return double(BETA(J).f()); };
    sums.coefficient = [](int J) { return "Coefficient b(" + std::to_string(J) + ")"; };
    sums.RSS = s.S(NX);
    sums.RSSname = "RSS";
    checkFit(sums);
}

}  // namespace kx
