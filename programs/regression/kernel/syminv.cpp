#include "syminv.h"

#include "io.h"

namespace kx {

namespace {

// The arithmetic of the elimination: REAL throughout, or double on elements
// widened from REAL and rounded back when the block is unpacked.
template <class W>
struct Work;

template <>
struct Work<Real> {
    static Real widen(Real x) { return x; }
    static Real narrow(Real w) { return w; }
    static bool isZero(Real w) { return w.f() == 0.0f; }
    static Real one() { return Real(1.0f); }
};

// Rounding back to single precision is a conversion, not an operation: a
// zero keeps its sign.  (Double work keeps the sign of a zero quotient,
// where REAL work makes it +0, so an element of the inverse can come back
// as -0.)
template <>
struct Work<double> {
    static double widen(Real x) { return double(x.f()); }
    static Real narrow(double w) { return Real(static_cast<float>(w)); }
    static bool isZero(double w) { return w == 0.0; }
    static double one() { return 1.0; }
};

[[noreturn]] void zeroPivot(int N, const SyminvVariant& variant) {
    if (variant.reportOrder) {
        freeWriteConsole("Singular matrix! N =", N);
        stopFailed();
    }
    stopText("Singular matrix!");
}

template <class W>
void invert(Mat<Real>& B, int N, const SyminvVariant& variant) {
    using Op = Work<W>;
    if (N <= 1) {
        if (Op::isZero(Op::widen(B(1, 1)))) zeroPivot(N, variant);
        B(1, 1) = Op::narrow(Op::one() / Op::widen(B(1, 1)));
        return;
    }

    Vec<W> WA("WA", variant.bound * (variant.bound + 1) / 2);
    Vec<W> WB("WB", variant.bound);
    for (int I = 1; I <= N; ++I)
        for (int J = 1; J <= I; ++J) WA(I * (I - 1) / 2 + J) = Op::widen(B(I, J));

    // Each pass eliminates the first row and column of the packed triangle
    // and moves them to the end; after N passes the rows and columns are
    // back in their starting order and the triangle holds the inverse.
    for (int K = 1; K <= N; ++K) {
        int M = N + 1 - K;
        W PIVOT = WA(1);
        int KQ = 1;
        int KP = 0;
        if (Op::isZero(PIVOT)) zeroPivot(N, variant);
        for (int I = 2; I <= N; ++I) {
            KP = KQ;
            KQ = KQ + I;
            W ELEM = WA(KP + 1);
            WB(I) = -(ELEM / PIVOT);
            if (I > M) WB(I) = -WB(I);
            for (int J = KP + 2; J <= KQ; ++J) WA(J - I) = WA(J) + ELEM * WB(J - KP);
        }
        KP = KP - 1;
        WA(KQ) = Op::one() / PIVOT;
        for (int I = 2; I <= N; ++I) WA(KP + I) = WB(I);
    }

    for (int I = 1; I <= N; ++I) {
        for (int J = 1; J <= I; ++J) {
            B(I, J) = Op::narrow(WA(I * (I - 1) / 2 + J));
            B(J, I) = B(I, J);
        }
    }
}

}  // namespace

void SYMINV(Mat<Real>& B, int N, const SyminvVariant& variant) {
    if (variant.doubleWork) {
        invert<double>(B, N, variant);
    } else {
        invert<Real>(B, N, variant);
    }
}

}  // namespace kx
