// MPERM: the Mantel permutation of the dependent distances.  The objects of
// the dependent matrix are put into a random order, rows and columns
// together, and the column of distances is rebuilt in the distance order
// from the observed matrix with the objects relabelled.  Each call shuffles
// the order left by the previous one further (NPOINT - 1 draws).
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

// What MPERM keeps for the one analysis of a run.
struct MPERMStore {
    Mat<Real> D{"D", 250, 250};  // the observed dependent matrix, symmetric, diagonal unused
    Vec<int> IA{"IA", 250};      // the current order: object IA(I) takes the place of object I
    int IFIRST = 0;              // 1 once the observed matrix is kept
    MPERMStore() {
        for (int I = 1; I <= 250; ++I) IA(I) = 1;
    }
};

// X(1..NPOINT(NPOINT-1)/2): on the first call the observed distances, on
// return those of the objects in their new order.
void MPERM(MPERMStore& store, Vec<Real>& X, int NPOINT);

// The steps of MPERM, for the randomizations drawn in advance.

// The first call's copy of the observed matrix and the identity order.
void keepObserved(MPERMStore& store, Vec<Real>& X, int NPOINT);
// The order shuffled further with NPOINT - 1 numbers drawn beforehand.
void shuffleObjects(MPERMStore& store, int NPOINT, const Real* draws);

}  // namespace kx
