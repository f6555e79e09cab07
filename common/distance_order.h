// The distance order: a distance matrix of n objects kept as one column of
// its n(n-1)/2 pairs (I,J), I > J, ordered by I and then by J:
// (2,1), (3,1), (3,2), (4,1), ...  Every walk through the order is two
// nested loops with a counter; the pair is never worked out from the row.
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

// Calls pair(K, I, J) for the rows K = 1 .. n(n-1)/2 in the distance order.
template <class F>
void forEachPair(int n, F&& pair) {
    int K = 0;
    for (int I = 2; I <= n; ++I) {
        for (int J = 1; J <= I - 1; ++J) {
            ++K;
            pair(K, I, J);
        }
    }
}

// The number of objects whose pairs a column of NDIST distances holds: n
// exactly when NDIST = n(n-1)/2, otherwise the largest n with
// n(n-1)/2 <= NDIST.  Worked out in single precision.
inline int objectsOf(int NDIST) {
    return ifix(Real(0.5f) * (sqrt(Real(8.0f) * real(NDIST) + Real(1.0f)) + Real(1.0f)) + Real(1.0E-10f));
}

// The square matrix A(1..n, 1..n) of a column: row K of the column goes to
// (I,J) and to (J,I); the diagonal is left as it is.
inline void toSquare(Span<Real> column, int n, Mat<Real>& A) {
    forEachPair(n, [&](int K, int I, int J) {
        A(I, J) = column(K);
        A(J, I) = column(K);
    });
}

// The column of the square matrix A seen through the object labels L:
// row K of pair (I,J) takes A(L(I), L(J)).
template <class Label>
void fromSquare(const Mat<Real>& A, Span<Label> L, int n, Span<Real> column) {
    forEachPair(n, [&](int K, int I, int J) { column(K) = A(L(I), L(J)); });
}

}  // namespace kx
