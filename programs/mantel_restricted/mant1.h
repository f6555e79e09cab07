// KXMant1: regression of the distances of one distance matrix on those of
// up to five others, for at most 100 objects, tested by permuting the
// objects of the dependent matrix, if wanted only within up to ten groups
// of objects; then, if wanted, a test of the residuals for spatial
// correlation.
//
// MR1 fits the nested regressions and MPERMR makes one restricted
// permutation.  Both do on their first call the work that the later calls
// of the same analysis share, and keep it in a state object that their
// caller owns: MR1 when it is handed SYY = 0, MPERMR when it is handed
// NGROUP = 0.  The residual test hands both a 0 again and so gets a fresh
// set-up for its own design and its own dependent distances.
#pragma once

#include <functional>
#include <string>

#include "array.h"
#include "real.h"

namespace kx::mant1 {

// The bounds of the stores.
inline constexpr int MAXDIST = 4950;  // the pairs of 100 objects
inline constexpr int MAXCOL = 51;     // 46 group difference variables and 5 regressor matrices
inline constexpr int MAXX = 5;        // regressor matrices
inline constexpr int MAXPOINT = 100;  // objects
inline constexpr int MAXGROUP = 10;   // groups
inline constexpr int MAXMODEL = 6;    // nested models: the group columns, then one more column each

// Kept by MR1 from a set-up call for the calls after it; the work arrays
// are used by every call.
struct Mr1State {
    Mat<Real> XDX{"XDX", MAXCOL, MAXCOL};       // X'X, lower triangle
    Cube<Real> XINV{"XINV", MAXCOL, MAXCOL, MAXMODEL};  // inverse of each leading block of X'X
    Mat<Real> B{"B", MAXCOL, MAXCOL};           // the block being inverted; then the coefficients
    Vec<Real> XDY{"XDY", MAXCOL};               // X'Y
    Vec<Real> S{"S", MAXCOL};                   // residual sum of squares of each model
    Real YBAR = Real(0.0f);
    // Whose the columns of the design and the values of Y are, for the
    // report of a sum beyond the range of a REAL: set by the caller before
    // a set-up call.
    std::function<std::string(int)> column = [](int I) { return "column " + std::to_string(I); };
    std::string dependent = "Y";
};

// The nested least-squares fits of Y on the leading columns of X: the
// smallest model has the first NGVAR columns, each further model one more,
// the full model all NDCOL.  SYY not above 0 asks for the set-up (X'X, its
// inverses and SYY, the sum of squares of Y about its mean); X must stay
// as it was from then on.  The fit that makes the set-up checks that the
// sums its results are built on lie within the range of a REAL
// (user_words.h): beyond it, or lost below it, the run ends.  Returns the coefficients of the full model, the
// standard errors and sequential extra sums of squares of columns NGVAR+1
// to NDCOL (as SEB(1), SS(1), ...), the residual sum of squares and the
// residuals of the full model.
void MR1(Mr1State& st, int NDIST, int NGVAR, int NDCOL, Mat<Real>& X, Span<Real> Y, Span<Real> BETA,
         Span<Real> SEB, Span<Real> SS, Real& SYY, Real& RSS, Span<Real> RESID);

// Kept by MPERMR from a set-up call for the calls after it.
struct MpermrState {
    Mat<Real> D{"D", MAXPOINT, MAXPOINT};  // the unpermuted distances as a square matrix
    Vec<int> IZ{"IZ", MAXPOINT};           // the objects sorted by group
    Vec<int> IGS{"IGS", MAXGROUP};         // the position in IZ of the last member of each group
    Vec<int> IZ1{"IZ1", MAXPOINT};         // one group's members while shuffled; then the object map
    Vec<int> IZ2{"IZ2", MAXPOINT};         // the shuffled members of all groups
};

// The set-up part of MPERMR: sorts the objects by group (NGROUP becomes
// the largest group with a member) and keeps Y as a square matrix.
void setUpMPERMR(MpermrState& st, Span<Real> Y, int NPOINT, Span<int> IGP, int& NGROUP);

// One restricted permutation: the objects are put into a random order
// within their groups, each call afresh from the sorted member lists, and Y
// receives the kept distances of the objects that took each pair's places.
// NGROUP 0 or below asks for the set-up first.
void MPERMR(MpermrState& st, Span<Real> Y, int NPOINT, Span<int> IGP, int& NGROUP);

// The number of draws one call of MPERMR makes: one less than the size of
// each group of two or more members.
int drawsPerCall(const MpermrState& st, int NGROUP);

// How MANT1 works out the randomizations: the plain loop through MPERMR and
// MR1 one after the other, or the fast path, `wave` randomizations at a
// time spread over `threads` threads (0: one per core), with the widest
// vector instructions of the processor or only those of the build.  Every
// plan gives the same output.
struct RandPlan {
    int threads = 0;
    int wave = 2048;
    bool plain = false;
    bool buildInstructionsOnly = false;
};

// The test: the regression of Y on the design X (NGVAR group difference
// variables, then the regressors, NDCOL columns in all) for the observed
// data, NRAND - 1 restricted randomizations, the results; then, when
// IGEOG > 0 and the user wants it, the residual test.  Changes X, Y and
// IGP.
void MANT1(int NDIST, int NGVAR, int NDCOL, int NPOINT, Mat<Real>& X, Vec<Real>& Y, int NRAND, Vec<int>& IGP,
           Vec<Real>& GEOG, int IGEOG, int ISKIP, const RandPlan& plan = {});

}  // namespace kx::mant1
