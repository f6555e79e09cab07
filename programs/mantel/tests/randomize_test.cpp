// The randomizations fitted in batches of lanes over threads give, for
// every randomization, the same bits as one MPERM and one MR1 after the
// other, whatever the number of threads, the size of a wave and the
// instructions of the lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mantel.h"
#include "random.h"

namespace kx {
namespace {

// One randomization's fit as bits.
struct Row {
    int IRAND;
    std::vector<float> values;
    bool operator==(const Row& o) const {
        return IRAND == o.IRAND && values.size() == o.values.size() &&
               std::memcmp(values.data(), o.values.data(), values.size() * sizeof(float)) == 0;
    }
};

struct Data {
    int NPOINT, NDIST, NX;
    Mat<Real> X{"X", 31125, 10};
    Vec<Real> Y{"Y", 31125};
};

// Columns of a data set made from a small generator of our own, with
// magnitudes spread so widely that the double sums round: a sum taken in
// another order would show.
void makeData(Data& d, int NPOINT, int extraRows, int NX, bool flatY) {
    d.NPOINT = NPOINT;
    d.NDIST = NPOINT * (NPOINT - 1) / 2 + extraRows;
    d.NX = NX;
    std::uint32_t state = 2024u + std::uint32_t(NPOINT * 10 + NX);
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        const float v = float((state >> 8) & 0xFFFF) / 65536.0f - 0.5f;
        state = state * 1103515245u + 12345u;
        return std::ldexp(v, int((state >> 16) % 41) - 20);
    };
    for (int K = 1; K <= d.NDIST; ++K) {
        for (int J = 1; J <= NX; ++J) d.X(K, J) = next();
        d.Y(K) = flatY ? Real(0.0f) : Real(next());
    }
}

std::vector<Row> run(Data& d, int NRAND, const RandPlan& plan, Vec<Real>& Yafter) {
    Mat<Real> X("X", 31125, 10);
    for (int K = 1; K <= d.NDIST; ++K) {
        for (int J = 1; J <= d.NX; ++J) X(K, J) = d.X(K, J);
        Yafter(K) = d.Y(K);
    }
    MR1Store fits;
    MPERMStore perm;
    Vec<Real> BETA("BETA", 9), SEB("SEB", 9), SS("SS", 9);
    Real RSS;
    MR1(fits, d.NDIST, d.NX, X, Yafter, BETA, SEB, SS, RSS);
    RAND.seed(777);
    std::vector<Row> rows;
    randomize(fits, perm, d.NDIST, d.NX, d.NPOINT, X, Yafter, NRAND, plan,
              [&](int IRAND, Vec<Real>& B, Vec<Real>& S, Vec<Real>& E, Real R) {
                  Row row{IRAND, {}};
                  for (int J = 1; J <= d.NX; ++J) {
                      row.values.push_back(B(J).f());
                      row.values.push_back(S(J).f());
                      row.values.push_back(E(J).f());
                  }
                  row.values.push_back(R.f());
                  rows.push_back(row);
              });
    rows.push_back(Row{-1, {float(RAND.word1), float(RAND.word2), float(RAND.word3)}});
    return rows;
}

TEST(MantelRandomizations, BatchedFitsEqualThePlainLoop) {
    struct Case {
        int NPOINT, extraRows, NX, NRAND;
        bool flatY;
    } cases[] = {
        {3, 0, 1, 40, false},    // the fewest objects
        {4, 1, 2, 37, false},    // a row past the pairs of the objects stays unpermuted
        {9, 0, 4, 70, false},
        {17, 0, 9, 53, false},   // nine regressors, more than one batch of lanes
        {40, 0, 3, 100, false},
        {6, 0, 2, 20, true},     // every dependent distance zero: the set-up is made on every call
    };
    for (const Case& c : cases) {
        Data d;
        makeData(d, c.NPOINT, c.extraRows, c.NX, c.flatY);
        Vec<Real> Yplain("Y", 31125);
        RandPlan plain;
        plain.batched = false;
        const std::vector<Row> want = run(d, c.NRAND, plain, Yplain);
        ASSERT_EQ(want.size(), std::size_t(c.NRAND));  // NRAND - 1 fits and the final state

        for (int lanes : laneKinds()) {
            for (int threads : {1, 2, 3, 8}) {
                for (int wave : {16, 40, 2048}) {
                    RandPlan plan;
                    plan.threads = threads;
                    plan.wave = wave;
                    plan.lanes = lanes;
                    Vec<Real> Y("Y", 31125);
                    const std::vector<Row> got = run(d, c.NRAND, plan, Y);
                    const std::string what = "objects " + std::to_string(c.NPOINT) + ", NX " + std::to_string(c.NX) +
                                             ", lanes " + std::to_string(lanes) + ", threads " +
                                             std::to_string(threads) + ", wave " + std::to_string(wave);
                    ASSERT_EQ(got.size(), want.size()) << what;
                    for (std::size_t k = 0; k < want.size(); ++k) ASSERT_TRUE(got[k] == want[k]) << what << ", row " << k;
                    for (int K = 1; K <= d.NDIST; ++K) ASSERT_EQ(Y(K).f(), Yplain(K).f()) << what << ", Y " << K;
                }
            }
        }
    }
}

TEST(MantelRandomizations, NoRandomizationDrawsNothing) {
    Data d;
    makeData(d, 5, 0, 2, false);
    Vec<Real> Y("Y", 31125);
    for (bool batched : {false, true}) {
        RandPlan plan;
        plan.batched = batched;
        const std::vector<Row> rows = run(d, 1, plan, Y);
        ASSERT_EQ(rows.size(), 1u);  // only the state
        EXPECT_EQ(rows[0].values[0], 777.0f);
    }
}

}  // namespace
}  // namespace kx
