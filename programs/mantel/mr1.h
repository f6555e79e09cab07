// MR1 of KXMant: the nested least-squares fits of the centred dependent
// distances on the first regressor matrix, the first two, ..., all NX, each
// through the origin.  It returns the coefficients of the full model with
// their standard errors, the sequential extra sums of squares and the
// residual sum of squares of the full model.
//
// Sums over the distances are accumulated in double precision from products
// formed in single precision; everything else is single precision.  The
// regressors do not change within a run, so X'X, the sum of squares of the
// dependent distances (which a permutation does not change) and the inverses
// of the leading blocks of X'X are formed on the first call and kept in an
// MR1Store that the caller owns for the one analysis of the run.
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

struct MR1Store {
    // Kept from the set-up.
    Mat<double> XDX{"XDX", 9, 9};       // X'X
    double SYY = 0.0;                   // sum of squares of Y; above zero once the set-up is done
    Cube<Real> XINV{"XINV", 9, 9, 9};   // XINV(., ., M): inverse of the leading M x M block of X'X

    // Work storage, set afresh by every call.
    Mat<Real> G{"G", 9, 9};      // the block handed to the inversion
    Vec<double> XDY{"XDY", 9};   // X'Y
    Mat<Real> B{"B", 9, 9};      // B(I,M): coefficient of regressor I in the model on regressors 1..M
    Vec<double> S{"S", 9};       // S(M): residual sum of squares of that model
};

void MR1(MR1Store& store, int NDIST, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA, Vec<Real>& SEBETA,
         Vec<Real>& SS, Real& RSS);

// The steps of MR1 that the batched fits of the randomizations share.

// X'X, SYY and the inverses; done by MR1 while SYY is not above zero.  The
// fit that makes the set-up checks that the sums its results are built on
// lie within the range of a REAL (user_words.h): beyond it, or lost below
// it, the run ends.
void setUp(MR1Store& store, int NDIST, int NX, Mat<Real>& X, Vec<Real>& Y);
// The coefficients B(I,M) of every nested model from X'Y.
void coefficients(const MR1Store& store, int NX, const Vec<double>& XDY, Mat<Real>& B);
// From the residual sums of squares S(1..NX): the extra sums of squares, the
// residual sum of squares of the full model and the standard errors.
void finish(const MR1Store& store, int NDIST, int NX, const Vec<double>& S, Vec<Real>& SEBETA, Vec<Real>& SS,
            Real& RSS);

}  // namespace kx
