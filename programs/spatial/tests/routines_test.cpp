// The routines of both tests on small fixtures whose numbers are known by
// hand: the block statistics of the Mead test, the nearest-neighbour means,
// the number of draws each randomization takes, and the fast path of the
// nearest-neighbour test against the straightforward loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "io.h"
#include "random.h"
#include "spatial.h"

namespace {

using namespace kx;
using namespace kx::spatial;
using kx::testing::Capture;

// Pauses read the console; the tests give them an empty input.
class Quiet : public ::testing::Test {
protected:
    void SetUp() override { std::freopen("/dev/null", "r", stdin); }
};

Blocks blocksOf(const std::vector<std::vector<int>>& rows) {
    Blocks JX = newBlocks("JX");
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int K = 1; K <= 4; ++K) JX(static_cast<int>(r % 4) + 1, K, static_cast<int>(r / 4) + 1) = rows[r][K - 1];
    return JX;
}

// ---------------------------------------------------------------------------
// FINDQ

using FINDQTest = Quiet;

TEST_F(FINDQTest, TwoInOppositeCornersIsOneSeventh) {
    // T = 4, CM = 1, TSS = 8 - 1 = 7; quarter totals 2, 0, 0, 2 give a
    // between-quarter sum of squares of 8/4 - 1 = 1.
    Blocks JX = blocksOf({{2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2}});
    FindqState S;
    Real QBAR;
    Capture cap;
    FINDQ(S, 1, JX, QBAR);
    EXPECT_EQ(S.CM(1), Real(1.0f));
    EXPECT_EQ(S.TSS(1), Real(7.0f));
    EXPECT_EQ(QBAR, Real(1.0f) / Real(7.0f));
    EXPECT_NE(cap.console().find("\r\n   1 0.143\r\n\r\n Mean of proportions (QBAR) =  0.1429\r\n"), std::string::npos)
        << cap.console();
    EXPECT_EQ(cap.log(), cap.console().substr(0, cap.log().size()));
}

TEST_F(FINDQTest, EqualQuartersGiveZeroAndConstantQuartersGiveOne) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> rows;
        float Z;
    };
    const Case cases[] = {
        // Quarter totals 10, 10, 10, 10.
        {"equal quarter totals", {{1, 2, 3, 4}, {3, 4, 1, 2}, {4, 3, 2, 1}, {2, 1, 4, 3}}, 0.0f},
        // Each quarter one count, different between quarters.
        {"constant within quarters", {{1, 1, 5, 5}, {1, 1, 5, 5}, {0, 0, 9, 9}, {0, 0, 9, 9}}, 1.0f},
    };
    for (const Case& c : cases) {
        FindqState S;
        Real QBAR;
        Capture cap;
        FINDQ(S, 1, blocksOf(c.rows), QBAR);
        EXPECT_EQ(S.Z(1), Real(c.Z)) << c.what;
    }
}

TEST_F(FINDQTest, OnlyTheFirstCallWritesAndKeepsItsSumsOfSquares) {
    Blocks JX = blocksOf({{2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2}});
    // The same counts moved: the totals stay those of the first call.
    Blocks moved = blocksOf({{0, 0, 0, 0}, {0, 2, 2, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    FindqState S;
    Real Q1, Q2;
    Capture cap;
    FINDQ(S, 1, JX, Q1);
    const std::string first = cap.console();
    FINDQ(S, 1, moved, Q2);
    EXPECT_EQ(cap.console(), first);
    // Quarter totals 2, 2, 0, 0: (4 + 4)/4 - 1 = 1 again.
    EXPECT_EQ(Q2, Real(1.0f) / Real(7.0f));
}

TEST_F(FINDQTest, LargeCountsAreSquaredWithoutOverflow) {
    // 50,000 squared is 2.5E9, beyond 32 bits.
    Blocks JX = blocksOf({{50000, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    FindqState S;
    Real QBAR;
    Capture cap;
    FINDQ(S, 1, JX, QBAR);
    // A single count: TSS = 15/16 c**2 and the quarters 3/16 c**2, so 0.2.
    EXPECT_NEAR(QBAR.f(), 0.2f, 1e-6f);
}

// ---------------------------------------------------------------------------
// MEAD

using MEADTest = Quiet;

// QBAR values that every arrangement repeats.  One count in a block of
// zeros gives 0.2 in every arrangement, which counts in both tails.  A block
// of 16 equal counts has no sum of squares: its proportion is 0/0, and so is
// QBAR, observed and randomized; the observed QBAR was compared with nothing
// and its levels are not numbers (counts from 1 would read as 100/8 =
// 12.50 in both tails).
TEST_F(MEADTest, LevelsOfAQbarThatEveryArrangementRepeats) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> rows;
        std::string tail;  // the listing (ISKIP 4 of 8) and the summary
    };
    const Case cases[] = {
        {"one count in a block of zeros",
         {{0, 0, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         "         4    0.2000\r\n         8    0.2000\r\n\r\n"
         " Mean of Qbar from randomized data = 0.2000\r\n"
         " Percentage of randomization values less than or equal to observed = 100.00\r\n"
         " Percentage of randomization values greater than or equal to observed = 100.00\r\n"},
        {"a block of equal counts",
         {{3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3},
          {2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2}},
         "         4      -nan\r\n         8      -nan\r\n\r\n"
         " Mean of Qbar from randomized data =   -nan\r\n"
         " Percentage of randomization values less than or equal to observed =   -nan\r\n"
         " Percentage of randomization values greater than or equal to observed =   -nan\r\n"},
    };
    for (const Case& k : cases) {
        RAND.seed(99);
        Capture cap;
        MEAD(static_cast<int>(k.rows.size() / 4), blocksOf(k.rows), 8, 4);
        const std::string c = cap.console();
        EXPECT_NE(c.find(" -------------------\r\n" + k.tail), std::string::npos) << k.what << "\n" << c;
    }
}

TEST_F(MEADTest, FifteenDrawsPerBlockAndRandomization) {
    Blocks JX = blocksOf({{2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 2},
                          {1, 2, 3, 4}, {5, 6, 7, 8}, {1, 1, 1, 1}, {9, 9, 9, 9},
                          {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}});
    struct Case {
        int NRAND, ISKIP;
    } cases[] = {{2, 1}, {7, 3}, {20, 1000}};
    for (const Case& c : cases) {
        RAND.seed(4321);
        const RandState start = RAND;
        Capture cap;
        MEAD(3, JX, c.NRAND, c.ISKIP);
        const RandState want = ahead(start, static_cast<std::uint64_t>(15 * 3 * (c.NRAND - 1)));
        EXPECT_EQ(RAND.word1, want.word1) << c.NRAND;
        EXPECT_EQ(RAND.word2, want.word2) << c.NRAND;
        EXPECT_EQ(RAND.word3, want.word3) << c.NRAND;
    }
}

TEST_F(MEADTest, SkipAboveNrandListsNothingAndTwoSetsGiveTheirMean) {
    Blocks JX = blocksOf({{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 1, 1, 1}, {9, 9, 9, 9}});
    RAND.seed(5);
    {
        Capture cap;
        MEAD(1, JX, 5, 6);
        EXPECT_NE(cap.console().find(" -------------------\r\n\r\n Mean of Qbar"), std::string::npos);
    }
    RAND.seed(5);
    Capture cap;
    MEAD(1, JX, 2, 2);
    const std::string c = cap.console();
    const std::size_t row = c.find(" -------------------\r\n         2    ");
    ASSERT_NE(row, std::string::npos) << c;
    // The mean of one randomized QBAR is that QBAR (four decimals there,
    // rounded the same way in an F7.4 field).
    const std::string qbar = c.substr(row + 36, 6);
    EXPECT_NE(c.find(" Mean of Qbar from randomized data = " + qbar), std::string::npos) << c;
}

// ---------------------------------------------------------------------------
// NEARST

TEST(NEARST, UnitSquareCoincidentPointsAndOnePoint) {
    struct Case {
        const char* what;
        std::vector<float> x, y;
        std::vector<float> Q;  // Q(1) onward; the rest 0
        float DMIN;
    };
    // Each point has two neighbours at 1 and one at the square root of 2;
    // four equal terms summed and divided by 4.
    const Real r2(std::sqrt(2.0f));
    const float q3 = ((((r2 + r2) + r2) + r2) / Real(4.0f)).f();
    const Case cases[] = {
        {"unit square", {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, q3}, 1},
        // Two coincident points and one at distance 5 from both: nearest
        // neighbours 0, 0 and 5, second nearest 5, 5 and 5.
        {"coincident", {1, 1, 4}, {1, 1, 5}, {(Real(5.0f) / Real(3.0f)).f(), 5}, 0},
        {"one point", {2}, {3}, {}, 0},
    };
    for (const Case& c : cases) {
        const int N = static_cast<int>(c.x.size());
        Mat<Real> DZ("DZ", 100, 100);
        for (int I = 1; I <= N; ++I)
            for (int J = 1; J <= N; ++J) DZ(I, J) = distance(c.x[I - 1], c.y[I - 1], c.x[J - 1], c.y[J - 1]);
        Vec<Real> Q("Q", 10);
        Real DMIN;
        NEARST(N, DZ, Q, DMIN);
        for (int J = 1; J <= 10; ++J) {
            const float want = J <= static_cast<int>(c.Q.size()) ? c.Q[J - 1] : 0.0f;
            EXPECT_EQ(Q(J).f(), want) << c.what << ", Q(" << J << ")";
        }
        EXPECT_EQ(DMIN.f(), c.DMIN) << c.what;
    }
}

// ---------------------------------------------------------------------------
// NEARNB

struct Points {
    std::vector<float> x, y;
};

struct Outcome {
    bool complete;
    std::string console, log;
    RandState after;
    std::vector<float> x, y;
};

Outcome runNEARNB(const Points& p, float RXMIN, float RXMAX, float RYMIN, float RYMAX, float DINH, int NRAND, int ISKIP,
              int seed, const NearPlan& plan) {
    Vec<Real> X("X", 100), Y("Y", 100);
    const int N = static_cast<int>(p.x.size());
    for (int I = 1; I <= N; ++I) {
        X(I) = p.x[I - 1];
        Y(I) = p.y[I - 1];
    }
    RAND.seed(seed);
    Outcome r;
    {
        Capture cap;
        r.complete = NEARNB(N, X, Y, RXMIN, RXMAX, RYMIN, RYMAX, DINH, NRAND, ISKIP, plan);
        r.console = cap.console();
        r.log = cap.log();
    }
    r.after = RAND;
    for (int I = 1; I <= N; ++I) {
        r.x.push_back(X(I).f());
        r.y.push_back(Y(I).f());
    }
    return r;
}

Points grid(int n, float step) {
    Points p;
    for (int I = 0; I < n; ++I) {
        p.x.push_back(step * static_cast<float>(I % 10));
        p.y.push_back(step * static_cast<float>(I / 10));
    }
    return p;
}

using NEARNBTest = Quiet;

TEST_F(NEARNBTest, TwoDrawsPerPointWithoutInhibition) {
    for (int N : {1, 4, 30}) {
        for (bool plain : {true, false}) {
            NearPlan plan;
            plan.plain = plain;
            const Outcome r = runNEARNB(grid(N, 0.1f), 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 6, 1, 17, plan);
            const RandState want = ahead(RandState{17, 17, 17}, static_cast<std::uint64_t>(2 * N * 5));
            EXPECT_TRUE(r.complete);
            EXPECT_EQ(r.after.word1, want.word1) << N << (plain ? " plain" : " fast");
            EXPECT_EQ(r.after.word2, want.word2) << N << (plain ? " plain" : " fast");
            EXPECT_EQ(r.after.word3, want.word3) << N << (plain ? " plain" : " fast");
        }
    }
}

TEST_F(NEARNBTest, ADistanceEqualToTheInhibitionDistanceIsAccepted) {
    // On a line (zero height) the distance of the second point from the
    // first is the difference of two draws; with that very distance as the
    // inhibition distance the second point stays: 4 draws, not more.
    RandState s{321, 321, 321};
    const Real x1 = RANDOM(s);
    RANDOM(s);
    const Real x2 = RANDOM(s);
    const Real DINH = abs(x2 - x1);
    ASSERT_GT(DINH, Real(0.0f));
    for (bool plain : {true, false}) {
        NearPlan plan;
        plan.plain = plain;
        const Outcome r = runNEARNB({{0.0f, 0.5f}, {0.0f, 0.0f}}, 0.0f, 1.0f, 0.0f, 0.0f, DINH.f(), 2, 1, 321, plan);
        const RandState want = ahead(RandState{321, 321, 321}, 4);
        EXPECT_EQ(r.after.word1, want.word1) << (plain ? "plain" : "fast");
        EXPECT_EQ(r.x[1], x2.f());
    }
}

TEST_F(NEARNBTest, APointWithoutRoomEndsTheTestAfterTheCapOfRedraws) {
    // A rectangle of one point: the second point always falls on the first.
    // Point 1 takes 2 draws, point 2 the first attempt and every redraw up
    // to the cap, 2 draws each.
    for (bool plain : {true, false}) {
        NearPlan plan;
        plan.plain = plain;
        const Outcome r = runNEARNB({{0.5f, 0.5f}, {0.5f, 0.6f}}, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 10, 1, 3, plan);
        EXPECT_FALSE(r.complete);
        const RandState want = ahead(RandState{3, 3, 3}, 2 + 2 * (std::uint64_t{kMaxRedraws} + 1));
        EXPECT_EQ(r.after.word1, want.word1) << (plain ? "plain" : "fast");
        EXPECT_EQ(r.after.word2, want.word2);
        EXPECT_EQ(r.after.word3, want.word3);
        EXPECT_NE(r.console.find("\r\n No room for the points at this inhibition distance!\r\n\r\nPress"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(r.console.find("SUMMARY"), std::string::npos);
    }
}

TEST_F(NEARNBTest, ZeroWidthRectangleAndTenOrFewerPoints) {
    const Outcome r = runNEARNB(grid(5, 0.2f), 0.25f, 0.25f, 0.0f, 1.0f, 0.0f, 4, 1, 11, {});
    for (float x : r.x) EXPECT_EQ(x, 0.25f);
    // Five points: Q5 to Q10 are 0 in every set, with both percentages 100.
    for (int J = 5; J <= 10; ++J) {
        char row[64];
        std::snprintf(row, sizeof row, "%11d%10.2f%10.2f%10.2f%10.2f\r\n", J, 0.0, 0.0, 100.0, 100.0);
        EXPECT_NE(r.console.find(row), std::string::npos) << row;
    }
}

// The fast path gives the same output, the same random state after the
// test and the same last set as the straightforward loop, on any number of
// threads and in waves of any size.
TEST_F(NEARNBTest, FastPathMatchesThePlainLoop) {
    struct Fixture {
        const char* what;
        Points p;
        float RXMIN, RXMAX, RYMIN, RYMAX, DINH;
        int NRAND, ISKIP;
        bool completes = true;
    };
    Points two = {{0.1f, 0.9f}, {0.1f, 0.9f}};
    Points coincident = grid(12, 0.3f);
    coincident.x[3] = coincident.x[2];
    coincident.y[3] = coincident.y[2];
    const Fixture fixtures[] = {
        {"40 points, many redraws", grid(40, 0.1f), 0.0f, 1.0f, 0.0f, 0.5f, 0.07f, 23, 2},
        {"12 points with two coincident", coincident, -1.0f, 3.0f, 0.0f, 1.0f, 0.0f, 17, 1},
        {"two points", two, 0.0f, 1.0f, 0.0f, 1.0f, 0.3f, 9, 4},
        {"one point", {{0.5f}, {0.5f}}, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 5, 1},
        {"100 points, SKIP above NRAND", grid(100, 0.01f), 0.0f, 1.0f, 0.0f, 1.0f, 0.04f, 12, 50},
        {"no room after some sets", grid(30, 0.1f), 0.0f, 1.0f, 0.0f, 1.0f, 0.17f, 40, 1, false},
    };
    const NearPlan plans[] = {
        {false, 0, 1024},  // as the program runs it
        {false, 1, 1024},
        {false, 3, 1},
        {false, 8, 5},
        {false, 2, 7},
    };
    for (const Fixture& f : fixtures) {
        NearPlan plain;
        plain.plain = true;
        const Outcome want = runNEARNB(f.p, f.RXMIN, f.RXMAX, f.RYMIN, f.RYMAX, f.DINH, f.NRAND, f.ISKIP, 2024, plain);
        EXPECT_EQ(want.complete, f.completes) << f.what;
        // A test without room for its points stops on a later set, after
        // set 2 is listed.
        if (!f.completes) {
            EXPECT_NE(want.console.find("\r\n      2   "), std::string::npos) << f.what;
        }
        for (const NearPlan& plan : plans) {
            SCOPED_TRACE(std::string(f.what) + ", threads " + std::to_string(plan.threads) + ", wave " +
                         std::to_string(plan.wave));
            const Outcome got = runNEARNB(f.p, f.RXMIN, f.RXMAX, f.RYMIN, f.RYMAX, f.DINH, f.NRAND, f.ISKIP, 2024, plan);
            EXPECT_EQ(got.complete, want.complete);
            EXPECT_EQ(got.console, want.console);
            EXPECT_EQ(got.log, want.log);
            EXPECT_EQ(got.after.word1, want.after.word1);
            EXPECT_EQ(got.after.word2, want.after.word2);
            EXPECT_EQ(got.after.word3, want.after.word3);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
        }
    }
}

}  // namespace
