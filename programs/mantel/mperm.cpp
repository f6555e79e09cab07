#include "mperm.h"

#include "distance_order.h"
#include "random.h"

namespace kx {

void keepObserved(MPERMStore& s, Vec<Real>& X, int NPOINT) {
    s.IFIRST = 1;
    toSquare(X, NPOINT, s.D);
    // IA(1) keeps its 1 from the start: the identity order.
    for (int I = 2; I <= NPOINT; ++I) s.IA(I) = I;
}

void shuffleObjects(MPERMStore& s, int NPOINT, const Real* draws) { PERMUT<int>(s.IA, NPOINT, draws); }

void MPERM(MPERMStore& s, Vec<Real>& X, int NPOINT) {
    if (s.IFIRST == 0) keepObserved(s, X, NPOINT);
    // The objects shuffled on from their present order: I = NPOINT down to 2.
    PERMUT<int>(s.IA, NPOINT);
    fromSquare(s.D, Span<int>(s.IA), NPOINT, X);
}

}  // namespace kx
