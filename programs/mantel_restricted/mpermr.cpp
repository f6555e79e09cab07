// MPERMR: one randomized version of a distance matrix, the objects put
// into a random order only within their groups, rows and columns moved
// together.
#include "distance_order.h"
#include "mant1.h"
#include "random.h"

namespace kx::mant1 {

void setUpMPERMR(MpermrState& st, Span<Real> Y, int NPOINT, Span<int> IGP, int& NGROUP) {
    // The members of group 1 in increasing order, then those of group 2,
    // and so on, until every object has its place.
    int M = 0;
    for (int G = 1; G <= MAXGROUP && M < NPOINT; ++G) {
        st.IGS(G) = 0;
        for (int I = 1; I <= NPOINT; ++I) {
            if (IGP(I) != G) continue;
            st.IGS(G) = st.IGS(G) + 1;
            M = M + 1;
            st.IZ(M) = I;
            NGROUP = G;
        }
    }
    toSquare(Y, NPOINT, st.D);
    for (int G = 2; G <= NGROUP; ++G) st.IGS(G) = st.IGS(G) + st.IGS(G - 1);
}

void MPERMR(MpermrState& st, Span<Real> Y, int NPOINT, Span<int> IGP, int& NGROUP) {
    if (NGROUP <= 0) setUpMPERMR(st, Y, NPOINT, IGP, NGROUP);

    // Every call starts again from the sorted member lists.
    for (int G = 1; G <= NGROUP; ++G) {
        const int first = G == 1 ? 1 : st.IGS(G - 1) + 1;
        const int last = st.IGS(G);
        if (first < last) {
            const int n = last - first + 1;
            for (int L = 1; L <= n; ++L) st.IZ1(L) = st.IZ(first + L - 1);
            PERMUT<int>(st.IZ1, n);
            for (int L = 1; L <= n; ++L) st.IZ2(first + L - 1) = st.IZ1(L);
        } else if (first == last) {
            st.IZ2(first) = st.IZ(first);
        }
    }
    for (int I = 1; I <= NPOINT; ++I) st.IZ1(st.IZ(I)) = st.IZ2(I);
    fromSquare(st.D, Span<int>(st.IZ1), NPOINT, Y);
}

int drawsPerCall(const MpermrState& st, int NGROUP) {
    int draws = 0;
    for (int G = 1; G <= NGROUP; ++G) {
        const int size = st.IGS(G) - (G == 1 ? 0 : st.IGS(G - 1));
        if (size >= 2) draws += size - 1;
    }
    return draws;
}

}  // namespace kx::mant1
