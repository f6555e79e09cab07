// KXSpace: the Mead randomization test on 4 by 4 blocks of quadrat counts,
// and a Monte Carlo test of whether points lie at random in a rectangle,
// from the mean distances to the first ten nearest neighbours.
#pragma once

#include "array.h"
#include "real.h"

namespace kx::spatial {

// ---------------------------------------------------------------------------
// Mead randomization test.

// The counts of up to 64 blocks: JX(I,K,B) is the count in row I, column K
// of block B.
using Blocks = Cube<int>;
inline Blocks newBlocks(const char* name) { return Blocks(name, 4, 4, 64); }

// What `FINDQ` keeps from its first call of an analysis: the block totals'
// correction terms CM and the total sums of squares TSS, which no
// re-arrangement within blocks changes, and the proportions Z of the latest
// call.  A fresh object starts a fresh analysis.
struct FindqState {
    Vec<Real> CM{"CM", 64};
    Vec<Real> TSS{"TSS", 64};
    Vec<Real> Z{"Z", 64};
    bool setUp = false;
};

// QBAR, the mean over the blocks of the share of each block's total sum of
// squares that lies between its four 2 by 2 quarters.  The first call (with
// the observed counts) also works out CM and TSS, writes the table of
// proportions and the QBAR line, and pauses.
void FINDQ(FindqState& S, int NBLOCK, const Blocks& JX, Real& QBAR);

// The whole test: observed QBAR, NRAND - 1 re-arrangements of the counts
// within every block, the listing of every ISKIP-th QBAR, the mean and the
// two percentages.
void MEAD(int NBLOCK, const Blocks& JX, int NRAND, int ISKIP);

// ---------------------------------------------------------------------------
// Nearest-neighbour Monte Carlo test.

// The square of the distance between two points: the X term plus the Y
// term.
inline Real squaredDistance(Real XI, Real YI, Real XJ, Real YJ) {
    return (XI - XJ) * (XI - XJ) + (YI - YJ) * (YI - YJ);
}

// The distance between two points: the square root of the square.
inline Real distance(Real XI, Real YI, Real XJ, Real YJ) { return sqrt(squaredDistance(XI, YI, XJ, YJ)); }

// Q(J), J = 1..10: the mean over the N points of the distance to the J-th
// nearest neighbour (0 where a point has fewer than J neighbours), and
// DMIN, the smallest distance between two different points (0 for N = 1),
// from rows and columns 1..N of the distance matrix DZ.
void NEARST(int N, const Mat<Real>& DZ, Vec<Real>& Q, Real& DMIN);

// The attempts to place one point of a random set are limited: a point
// drawn again this many times means that the inhibition distance leaves no
// room for it.
inline constexpr int kMaxRedraws = 100000;

// How NEARNB works out the random sets.  Every plan gives the same output.
struct NearPlan {
    // The straightforward loop: each set's distance matrix filled while
    // its points are placed, then every row copied and sorted.
    bool plain = false;
    // Otherwise the points of `wave` sets are drawn in turn and their
    // statistics worked out on `threads` threads (0: one per core), from
    // the ten nearest neighbours of each point alone.
    int threads = 0;
    int wave = 1024;
};

// The whole test for the NCASE observed points X, Y: their Q values, then
// NRAND - 1 sets of NCASE points drawn uniformly in the rectangle
// RXMIN..RXMAX by RYMIN..RYMAX, each point drawn again while it lies closer
// than DINH to a point already placed, with the listing of every ISKIP-th
// set, the means and the percentages.  X and Y are left with the last set
// drawn.  False, after a message, when a point could not be placed within
// kMaxRedraws attempts; the test is then incomplete.
bool NEARNB(int NCASE, Vec<Real>& X, Vec<Real>& Y, Real RXMIN, Real RXMAX, Real RYMIN, Real RYMAX, Real DINH,
            int NRAND, int ISKIP, const NearPlan& plan = {});

// ---------------------------------------------------------------------------
// Set-up dialogues of the main routine.

// The Mead explanation, the checks of the data layout, the counts of each
// block into JX and the block listing.  Returns NBLOCK.
int meadSetup(const Vec<Real>& V, int NCASE, int NVAR, Blocks& JX);

// The points of the Monte Carlo test and the rectangle they lie in.
struct StudyArea {
    int NCASE = 0;  // the number of points, at most 100
    int IXVAR = 0, IYVAR = 0;
    Real XMIN, XMAX, YMIN, YMAX;      // observed extremes
    Real RXMIN, RXMAX, RYMIN, RYMAX;  // the rectangle as typed
    Real DMIN;                        // the smallest distance between two points
};

// The Monte Carlo set-up up to the minimum observed distance: the points
// into X and Y, the rectangle, DMIN.
StudyArea monteCarloSetup(const Vec<Real>& V, int NCASE, int NVAR, Vec<Real>& X, Vec<Real>& Y);

// The X and Y coordinates of the points from the data values.
void takePoints(const Vec<Real>& V, int NVAR, const StudyArea& A, Vec<Real>& X, Vec<Real>& Y);

// The minimum distance line and the inhibition distance, asked until it
// lies between 0 and the diagonal of the observed extremes.
Real askInhibition(const StudyArea& A);

}  // namespace kx::spatial
