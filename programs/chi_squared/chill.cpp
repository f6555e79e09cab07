// The chi-squared values of a frequency table whose rows are grouped in
// consecutive blocks: each group's samples-by-categories table is tested for
// independence on its own, with its own row and category totals.
#include "habitat.h"

namespace kx::chisq {

void CHILL(Real& CHITOT, Span<Real> CHIM, Span<Real> CHIH, const Mat<Int2>& table, int NGROUP, const Vec<Int2>& NL,
           int NDVAR) {
    Vec<Real> R("R", kMaxSamples);                      // row totals
    Mat<Real> C("C", kMaxGroups, kMaxCategories);       // C(K,J): category J in group K
    const Real TINY = Real(1.0E-6f);

    for (int J = 1; J <= NDVAR; ++J) CHIM(J) = Real(0.0f);
    int first = 1;  // the first row of group K
    for (int K = 1; K <= NGROUP; ++K) {
        const int last = first + NL(K) - 1;
        CHIH(K) = Real(0.0f);
        Real total = Real(0.0f);
        for (int I = first; I <= last; ++I) R(I) = Real(0.0f);
        for (int J = 1; J <= NDVAR; ++J) C(K, J) = Real(0.0f);

        for (int I = first; I <= last; ++I)
            for (int J = 1; J <= NDVAR; ++J) {
                const Real count = real(table(I, J));
                R(I) += count;
                C(K, J) += count;
                total += count;
            }

        for (int I = first; I <= last; ++I)
            for (int J = 1; J <= NDVAR; ++J) {
                // Expected under independence within the group; cells
                // expected to be empty contribute nothing.
                const Real expected = total > Real(0.0f) ? (R(I) * C(K, J)) / total : Real(0.0f);
                Real contribution = Real(0.0f);
                if (expected > TINY) {
                    const Real count = real(table(I, J));
                    contribution = ((count - expected) * (count - expected)) / expected;
                }
                CHIM(J) += contribution;
                CHIH(K) += contribution;
            }
        first = last + 1;
    }

    CHITOT = Real(0.0f);
    for (int J = 1; J <= NDVAR; ++J) CHITOT += CHIM(J);
}

}  // namespace kx::chisq
