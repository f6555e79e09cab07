// The Mead randomization test: does the share of a block's sum of squares
// that lies between its four 2 by 2 quarters exceed what re-arranging the
// 16 counts at random within the block gives?
#include <cstdint>
#include <vector>

#include "io.h"
#include "random.h"
#include "settings.h"
#include "spatial.h"

namespace kx::spatial {

void FINDQ(FindqState& S, int NBLOCK, const Blocks& JX, Real& QBAR) {
    if (!S.setUp) {
        for (int B = 1; B <= NBLOCK; ++B) {
            Real T = 0.0f, SQ = 0.0f;
            for (int I = 1; I <= 4; ++I) {
                for (int K = 1; K <= 4; ++K) {
                    // The square in 64 bits: counts above 46,340 have squares
                    // beyond 32 bits.
                    const std::int64_t c = JX(I, K, B);
                    T = T + real(c);
                    SQ = SQ + real(c * c);
                }
            }
            S.CM(B) = (T * T) * Real(0.0625f);
            S.TSS(B) = SQ - S.CM(B);
        }
    }

    // The quarter totals, each an integer sum (in 64 bits, so that four
    // large counts cannot overflow it).
    auto quarter = [&](int B, int I, int K) {
        return real(std::int64_t{JX(I, K, B)} + JX(I, K + 1, B) + JX(I + 1, K, B) + JX(I + 1, K + 1, B));
    };
    Real sum = 0.0f;
    for (int B = 1; B <= NBLOCK; ++B) {
        const Real U1 = quarter(B, 1, 1), U2 = quarter(B, 1, 3), U3 = quarter(B, 3, 1), U4 = quarter(B, 3, 3);
        const Real SS4 = (((U1 * U1 + U2 * U2) + U3 * U3) + U4 * U4) * Real(0.25f) - S.CM(B);
        S.Z(B) = SS4 / S.TSS(B);
        sum = sum + S.Z(B);
    }
    QBAR = sum / real(NBLOCK);

    if (!S.setUp) {
        Values table;
        for (int B = 1; B <= NBLOCK; ++B) table << B << S.Z(B);
        out.both("(/,' Sums of squares for blocks of 4 as proportions of the total',/,"
                 "' sums of squares for blocks of 16',/,8(I4,F6.3))",
                 table);
        out.both("(/,A,F8.4)", " Mean of proportions (QBAR) =", QBAR);
        pause("Press <ENTER> to continue");
        S.setUp = true;
    }
}

void MEAD(int NBLOCK, const Blocks& JX, int NRAND, int ISKIP) {
    FindqState S;
    Real QBAR0;
    FINDQ(S, NBLOCK, JX, QBAR0);

    // The observed arrangement counts once in each tail.
    Real lower = 1.0f, upper = 1.0f;
    // Cell L of a re-arranged block takes the count of cell IG(L) (cells
    // numbered along the rows).  IG is only ever shuffled further: its
    // order carries on from block to block and from one randomization to
    // the next.
    Vec<int> IG("IG", 16);
    for (int L = 1; L <= 16; ++L) IG(L) = L;

    out.both("(/,'    Random      Qbar',/,' -------------------')");

    Blocks JX1 = newBlocks("JX1");
    // 15 draws per block, block after block.
    std::vector<Real> draws(static_cast<std::size_t>(15 * NBLOCK));
    Real sum = 0.0f;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        RANDOMS(draws.data(), draws.size());
        for (int B = 1; B <= NBLOCK; ++B) {
            PERMUT<int>(IG, 16, draws.data() + 15 * (B - 1));
            for (int I = 1; I <= 4; ++I) {
                for (int K = 1; K <= 4; ++K) {
                    const int L = 4 * (I - 1) + K;
                    const int R = (IG(L) - 1) / 4 + 1;
                    const int M = IG(L) - 4 * (R - 1);
                    JX1(I, K, B) = JX(R, M, B);
                }
            }
        }
        Real QBAR;
        FINDQ(S, NBLOCK, JX1, QBAR);
        sum = sum + QBAR;
        if (listed(IRAND, ISKIP)) out.both("(I10,F10.4)", IRAND, QBAR);
        if (QBAR < QBAR0 + Real(1.0E-5f)) lower = lower + Real(1.0f);
        if (QBAR > QBAR0 - Real(1.0E-5f)) upper = upper + Real(1.0f);
    }

    const Real mean = sum / (real(NRAND) - Real(1.0f));
    out.both("(/,' Mean of Qbar from randomized data =',F7.4,/,"
             "' Percentage of randomization values less than or equal to',' observed =',F7.2,/,"
             "' Percentage of randomization values greater than or equal to',' observed =',F7.2,/)",
             mean, level(lower, NRAND, QBAR0), level(upper, NRAND, QBAR0));
    pause("Press <ENTER> to continue");
}

}  // namespace kx::spatial
