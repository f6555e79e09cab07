// MR1: the nested least-squares fits of KXRegr.  Given centred regressors
// X(1)..X(NX) and a centred response Y, it fits the NX nested regressions
// through the origin on X(1); X(1), X(2); ...; X(1)..X(NX) and returns the
// coefficients and t-values of the full model, the sequential extra sums of
// squares, the total and error sums of squares and, on a first call, the
// residuals of the full model.
//
// The regressors do not change during a test, so X'X and the inverses of
// its leading blocks are formed on the first call and kept in an MR1Store
// that the caller owns for one analysis; later calls only need X'Y.
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

// The storage of MR1 for one analysis.
struct MR1Store {
    // Kept from the first call: X'X and, for M = 1..NX, the inverse of its
    // leading M x M block in XINV(.,.,M).
    Mat<Real> XDX{"XDX", 20, 20};
    Cube<Real> XINV{"XINV", 20, 20, 20};

    // Work storage, rewritten by every call.
    Mat<Real> G{"G", 20, 20};  // the block handed to the inversion
    Vec<Real> XDY{"XDY", 20};  // X'Y
    Mat<Real> B{"B", 20, 20};  // B(I,M): coefficient I of the model on the first M regressors
    Vec<Real> S{"S", 20};      // S(M): residual sum of squares of that model

    // Calls after the first form X'Y and the residual sums of squares
    // case-block by case-block on the raw columns; the result is the same,
    // bit for bit, as the plain loops (which first calls always use).
    bool fast = true;
};

// IFIRST nonzero: form X'X and the inverses (a first call); IFIRST = 1 also
// returns the residuals of the full model in RES, which is otherwise left
// alone.  Later calls (IFIRST = 0) rely on the kept inverses, so X, N and
// NX must be those of the first call.
void MR1(MR1Store& store, int N, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA, Vec<Real>& T, Vec<Real>& SS,
         Real& TSS, Real& ESS, Vec<Real>& RES, int IFIRST);

// MR1 in its two halves: the fits of the nested models (BETA, SS, TSS, ESS;
// the kept inverses must be there), which never end the run, and the
// t-values of the full model, which end it on a singular matrix.  A call
// after the first can fit on any thread and leave the t-values, and with
// them the end of the run, to the thread that reports in order.
void fitNested(MR1Store& store, int N, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA, Vec<Real>& SS,
               Real& TSS, Real& ESS, Vec<Real>& RES, int IFIRST);
void tValues(MR1Store& store, int N, int NX, Vec<Real>& BETA, Real ESS, Vec<Real>& T);

}  // namespace kx
