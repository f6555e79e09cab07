// Tests of the routines of the analysis: the design analysis and sums of
// squares, the Levene statistic, the residuals and the transformations.
//
// Expected values come from the worked examples of the program's
// documentation, from hand calculation, or (where marked "independent")
// from a separate computation in double precision made outside the project
// with a short Python script that uses the textbook deviation formulas
// (sums of squares as sums of n x (cell mean - grand mean)**2, the error as
// the squared deviations from the cell means, Levene as a one-way analysis
// of the absolute deviations from the group medians) rather than the
// correction-term formulas of the program.
// The routine of the sums of squares is called TEST: gtest's macro of that
// name is left undefined and GTEST_TEST used instead.
#define GTEST_DONT_DEFINE_TEST 1
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anova.h"
#include "expect_stop.h"
#include "levels.h"

namespace kx::anova {
namespace {

// One analysis: the level numbers, the values and what TEST returns.
struct Analysis {
    Mat<Int2> IG{"IG", 5000, 3};
    // The data value of each case, 1-based and parallel to the rows of IG.
    Vec<Real> X{"X", 5000};
    // SS and MS get one row per line of the analysis table; 8 rows hold the largest table, three
    // replicated factors giving seven effect rows and the error row.
    Vec<Real> SS{"SS", 8}, MS{"MS", 8};
    // Degrees of freedom per table row, in the same row order as SS and MS.
    Vec<Int2> IDF{"IDF", 8};
    // The state that TEST keeps between calls: LaterCallsKeepTheDesign shows a call with IFIRST 0
    // reusing the design found by the first call. Each Analysis owns its own state, so one
    // analysis never sees the design of another.
    std::unique_ptr<TestState> S = std::make_unique<TestState>();
    // Levene statistic written by TEST; only meaningful when LEV comes back as 1.
    Real FLEV = Real(0.0f);
    // NT is the number of table rows TEST returns. LEV goes in as 1 and comes back as 1 when a
    // Levene test was made, 0 when it was not; NCASE and NF are set by the constructor.
    int NT = 0, LEV = 1, NCASE = 0, NF = 0;

    // Precondition: levels is not empty, has one entry per value, and every entry has the same
    // number of levels as the first, which sets NF. Example: crossed({2, 2}, 2) with eight values
    // gives NCASE 8 and NF 2.
    Analysis(const Levels& levels, const std::vector<float>& x) {
        NCASE = static_cast<int>(x.size());
        NF = static_cast<int>(levels[0].size());
        for (int I = 1; I <= NCASE; ++I) {
            for (int J = 1; J <= NF; ++J) IG(I, J) = static_cast<Int2>(levels[I - 1][J - 1]);
            X(I) = Real(x[I - 1]);
        }
    }
    // IFIRST 1 asks TEST to analyse the design as well; 0 reuses the design held in S and only
    // recomputes from the current X.
    void test(int IFIRST = 1) {
        // TEST can write 0 into LEV, so it is set back to 1 before each call; otherwise a second
        // call would start from the earlier result instead of asking for the Levene test again.
        LEV = 1;
        TEST(*S, IG, X, NCASE, NF, SS, MS, IDF, FLEV, NT, LEV, IFIRST);
    }
};

// Makes a one-factor design from a list of levels, one case per entry: {1, 1, 2} becomes {{1},
// {1}, {2}}.
Levels oneFactor(std::vector<int> levels) {
    Levels out;
    for (int l : levels) out.push_back({l});
    return out;
}

// -------------------------------------------------------------------------
// Documented worked examples.

GTEST_TEST(SumsOfSquares, OneFactorWorkedExample) {
    // Levels 1, 1, 2, 2, 3 and X = 1, 3, 5, 7, 9: CF = 125, SSTOT = 40.
    Analysis r(oneFactor({1, 1, 2, 2, 3}), {1, 3, 5, 7, 9});
    r.test();
    // Two rows: the factor, then the error. The factor has 3 levels, so 3 - 1 = 2 degrees of
    // freedom; the error has 5 cases - 3 levels = 2.
    EXPECT_EQ(r.NT, 2);
    EXPECT_EQ(r.IDF(1), 2);
    EXPECT_EQ(r.IDF(2), 2);
    // NREP is the most cases in any one level: levels 1 and 2 have two each and level 3 has one.
    EXPECT_EQ(r.S->NREP, 2);
    EXPECT_EQ(r.LEV, 0);  // two replicates at most: no Levene test
    // Level totals 4, 12 and 9 give 16/2 + 144/2 + 81/1 = 161, and 161 - CF 125 = 36 for the
    // factor; the error is SSTOT 40 - 36 = 4.
    EXPECT_FLOAT_EQ(r.SS(1).f(), 36.0f);
    EXPECT_FLOAT_EQ(r.SS(2).f(), 4.0f);
    // Each mean square is its sum of squares over its degrees of freedom: 36/2 = 18 and 4/2 = 2.
    EXPECT_FLOAT_EQ(r.MS(1).f(), 18.0f);
    EXPECT_FLOAT_EQ(r.MS(2).f(), 2.0f);
}

GTEST_TEST(SumsOfSquares, TwoFactorWorkedExample) {
    // Cells (1,1): 1, 3; (1,2): 5, 7; (2,1): 2, 4; (2,2): 10, 12.
    Analysis r(crossed({2, 2}, 2), {1, 3, 5, 7, 2, 4, 10, 12});
    r.test();
    // Four rows: A, B, their interaction and the error.
    EXPECT_EQ(r.NT, 4);
    // Each factor has 2 levels, so A, B and A x B have 1 degree of freedom each; the error has 8
    // cases - 4 cells = 4.
    const int idf[] = {1, 1, 1, 4};
    // Grand total 44 gives CF 242. A totals 16 and 28 give 260 - 242 = 18. B totals 10 and 34 give
    // 314 - 242 = 72. Cell totals 4, 12, 6, 22 give 340 - 242 - 18 - 72 = 8. The total is 348 -
    // 242 = 106, so the error is 106 - 98 = 8 and its mean square 8/4 = 2.
    const float ss[] = {18, 72, 8, 8}, ms[] = {18, 72, 8, 2};
    for (int I = 1; I <= 4; ++I) {
        EXPECT_EQ(r.IDF(I), idf[I - 1]) << I;
        EXPECT_FLOAT_EQ(r.SS(I).f(), ss[I - 1]) << I;
        EXPECT_FLOAT_EQ(r.MS(I).f(), ms[I - 1]) << I;
    }
    // Each cell has only two cases, so no Levene test is made.
    EXPECT_EQ(r.LEV, 0);
}

// -------------------------------------------------------------------------
// Observed tables against the independent computation.

struct TableCase {
    // Used as the test name by the name generator of the instantiation.
    const char* name;
    Levels levels;
    std::vector<float> x;
    // Rows expected from TEST; it also bounds the loops over idf and ss.
    int NT;
    std::vector<int> idf;
    std::vector<double> ss;  // independent, rows in table order
    // Expected Levene flag after the call; flev is compared only when this is 1.
    int LEV;
    double flev;  // independent Levene statistic when LEV = 1
};

class ObservedTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ObservedTable, MatchesIndependentComputation) {
    const TableCase& c = GetParam();
    Analysis r(c.levels, c.x);
    r.test();
    // ASSERT rather than EXPECT: the loop below reads c.idf and c.ss up to NT, so a wrong row
    // count must end the test before they are indexed past their ends.
    ASSERT_EQ(r.NT, c.NT);
    // The tolerance is relative to the largest sum of squares of the table, so single-precision
    // rounding on a large row does not fail a small one. Example: ThreeFactorsReplicated has a
    // largest row of 112.67, giving a tolerance of about 0.00225 on every row.
    double scale = 0;
    for (double s : c.ss) scale = std::max(scale, s);
    for (int I = 1; I <= c.NT; ++I) {
        EXPECT_EQ(r.IDF(I), c.idf[I - 1]) << "row " << I;
        EXPECT_NEAR(r.SS(I).f(), c.ss[I - 1], 2e-5 * scale) << "row " << I;
        // The mean square is checked against the independent SS divided by the expected degrees of
        // freedom; none of these cases has a row with 0 degrees of freedom.
        EXPECT_NEAR(r.MS(I).f(), c.ss[I - 1] / c.idf[I - 1], 2e-5 * scale) << "row " << I;
    }
    EXPECT_EQ(r.LEV, c.LEV);
    if (c.LEV == 1) {
        // An absolute tolerance is used, since the Levene statistics here are below 1.
        EXPECT_NEAR(r.FLEV.f(), c.flev, 1e-5);
    }
}

// Values of 24 cases for the 2 x 2 x 2 design with three cases per cell, in the order crossed
// gives: the three cases of a cell in a row, and the last factor running fastest. The residual
// tests reuse them.
const std::vector<float> threeX = {3, 5, 4, 6, 8, 9, 2, 2, 5, 7, 4, 6, 9, 12, 10, 5, 7, 6, 11, 8, 9, 4, 3, 1};

// OneFactor by hand: totals 16, 40, 12 give 533.33 - CF 462.4 = 70.93. Levene: the medians 5, 10
// and 3 give deviations (1, 2, 0), (1, 2, 2, 1) and (0, 1, 4), with means 1, 1.5 and 5/3 and a
// grand mean of 1.4. Between SS 0.7333/2 over within SS 11.667/7 = 0.22.
INSTANTIATE_TEST_SUITE_P(
    Designs, ObservedTable,
    ::testing::Values(
        // One factor, 3, 4 and 3 cases: Levene possible (NREP = 4).
        TableCase{"OneFactor",
                  oneFactor({1, 1, 1, 2, 2, 2, 2, 3, 3, 3}),
                  {4, 7, 5, 9, 12, 8, 11, 3, 2, 7},
                  2,
                  {2, 7},
                  {70.93333333, 28.66666667},
                  1,
                  0.22},
        // Three factors, 2 x 2 x 2 cells of three cases.
        TableCase{"ThreeFactorsReplicated",
                  crossed({2, 2, 2}, 3),
                  threeX,
                  8,
                  {1, 1, 1, 1, 1, 1, 1, 16},
                  {24, 20.16666667, 0.6666666667, 8.166666667, 112.6666667, 4.166666667, 0.6666666667, 33.33333333},
                  1,
                  0.06593406593},
        // Two factors, 3 x 4 cells of one case: the interaction is the error.
        TableCase{"TwoFactorsUnreplicated",
                  crossed({3, 4}, 1),
                  {12, 15, 11, 18, 14, 19, 13, 22, 9, 11, 10, 13},
                  3,
                  {2, 3, 6},
                  {78.16666667, 80.91666667, 11.83333333},
                  0,
                  0}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// -------------------------------------------------------------------------
// Design analysis.

GTEST_TEST(Design, DegreesOfFreedomAndRows) {
    // nl is the level count of each factor and rep the number of cases per cell, both handed to
    // crossed; the other fields are what TEST is expected to return.
    struct Case {
        std::vector<int> nl;
        int rep, NT;
        std::vector<int> idf;
        int LEV;
    };
    // The error degrees of freedom are the cases less the cells when there are replicates: {2, 3,
    // 2} with three per cell gives 36 - 12 = 24, and {5, 5, 5} gives 375 - 125 = 250.
    const Case cases[] = {
        {{3, 4}, 2, 4, {2, 3, 6, 12}, 0},                // two replicates: no Levene test
        {{3, 4}, 1, 3, {2, 3, 6}, 0},                    // the interaction is the error
        {{2, 3, 2}, 1, 7, {1, 2, 2, 1, 1, 2, 2}, 0},     // the three-way interaction is the error
        {{2, 3, 2}, 3, 8, {1, 2, 2, 1, 1, 2, 2, 24}, 1},  // Levene on 12 combinations
        {{5, 5, 5}, 3, 8, {4, 4, 16, 4, 16, 16, 64, 250}, 0},  // 125 combinations: too many for Levene
    };
    for (const Case& c : cases) {
        Levels lv = crossed(c.nl, c.rep);
        std::vector<float> x;
        // Only the degrees of freedom and LEV are checked, so the values just need to vary: (k*7)
        // % 11 gives 0, 7, 3, 10, 6 and so on.
        for (std::size_t k = 0; k < lv.size(); ++k) x.push_back(static_cast<float>((k * 7) % 11));
        Analysis r(lv, x);
        r.test();
        // The case count is printed to tell the designs apart; ASSERT stops before c.idf is read
        // past its end.
        ASSERT_EQ(r.NT, c.NT) << lv.size() << " cases";
        for (int I = 1; I <= c.NT; ++I) EXPECT_EQ(r.IDF(I), c.idf[I - 1]) << "row " << I;
        EXPECT_EQ(r.LEV, c.LEV);
    }
}

// crossed({2, 1}, 3) makes six cases whose second factor is level 1 throughout.
GTEST_TEST(Design, FactorWithOneLevel) {
    // A factor whose every case has level 1 has no degrees of freedom, a
    // sum of squares of 0 and a mean square that is not a number (0/0);
    // the analysis goes on.
    Analysis r(crossed({2, 1}, 3), {1, 2, 3, 4, 5, 7});
    r.test();
    EXPECT_EQ(r.IDF(2), 0);
    EXPECT_FLOAT_EQ(r.SS(2).f(), 0.0f);
    // With 0 degrees of freedom the mean square is 0/0, which must come out as a NaN and not stop
    // the run.
    EXPECT_TRUE(isNaN(r.MS(2)));
}

GTEST_TEST(Design, LaterCallsKeepTheDesign) {
    // After the first call the design stays; a later call on reordered
    // values gives the sums of squares of that order, as a fresh analysis
    // of the reordered values does.
    std::vector<float> x = {1, 3, 5, 7, 2, 4, 10, 12};
    Analysis r(crossed({2, 2}, 2), x);
    // This first call, with IFIRST 1, records the 2 x 2 design in r.S.
    r.test();
    std::vector<float> y = {12, 1, 7, 2, 5, 10, 3, 4};
    // The new values are written in place over the old ones, case by case, while the levels in IG
    // stay as they were.
    for (int I = 1; I <= 8; ++I) r.X(I) = Real(y[I - 1]);
    // IFIRST 0: only the sums of squares are recomputed, on the design kept from the first call.
    r.test(0);
    // The reference is a separate analysis of the same values with its own state and a full first
    // call.
    Analysis fresh(crossed({2, 2}, 2), y);
    fresh.test();
    EXPECT_EQ(r.NT, 4);
    for (int I = 1; I <= 4; ++I) {
        EXPECT_EQ(r.IDF(I), fresh.IDF(I));
        // Exact equality, not a tolerance: both paths must give the same bits.
        EXPECT_EQ(r.SS(I).f(), fresh.SS(I).f());
        EXPECT_EQ(r.MS(I).f(), fresh.MS(I).f());
    }
    // By hand: cells 13, 9, 15, 7; A totals 22, 22; B totals 28, 16.
    EXPECT_FLOAT_EQ(r.SS(1).f(), 0.0f);
    EXPECT_FLOAT_EQ(r.SS(2).f(), 18.0f);
}

GTEST_TEST(Design, AFreshStateStartsAFreshAnalysis) {
    // The first design, 3 x 4 cells of two cases, is analysed so that its state exists before the
    // second analysis runs.
    Analysis first(crossed({3, 4}, 2), std::vector<float>(24, 1.0f));
    first.test();
    // A new analysis with its own state sees only its own design.
    Analysis second(crossed({2, 2}, 2), {1, 3, 5, 7, 2, 4, 10, 12});
    second.test();
    // NL(1) is 2, the level count of the second design's first factor, not the 3 of the first
    // design.
    EXPECT_EQ(second.S->NL(1), 2);
    EXPECT_EQ(second.S->NREP, 2);
    // Error degrees of freedom of the second design: 8 cases - 4 cells = 4.
    EXPECT_EQ(second.IDF(4), 4);
}

GTEST_TEST(DesignDeathTest, LevelOutsideOneToTwentyStops) {
    // A level of 0 and a level of 21 in a single factor, a level of 21 in the second of two
    // factors, and a level of 0 in the third of three factors; each design is otherwise valid.
    const Levels bad[] = {
        oneFactor({1, 1, 0, 2}),
        oneFactor({1, 1, 21, 2}),
        {{1, 1}, {1, 21}, {2, 1}, {2, 2}},
        {{1, 1, 1}, {1, 1, 0}, {2, 1, 1}, {2, 1, 2}},
    };
    for (const Levels& lv : bad) {
        // Each design is built and analysed inside the block, which is expected to end with the
        // error stop that names AB-01; the values are all 1 because the stop comes from the
        // levels.
        EXPECT_ERROR_STOP(
            {
                Analysis r(lv, std::vector<float>(lv.size(), 1.0f));
                r.test();
            },
            "AB-01");
    }
}

// -------------------------------------------------------------------------
// Levene statistic.

struct LeveneRun {
    // Work storage handed to LEVENE.
    LeveneWork W;
    Vec<Real> X{"X", 5000};
    Vec<Int2> G{"G", 5000};
    // -1 is a value LEVENE never gives as a statistic, so MoreThanHundredGroupsIsNotPossible can
    // see that FLEV was left alone.
    Real FLEV = Real(-1.0f);
    // NDFB and NDFW receive the between-groups and within-groups degrees of freedom; LEV goes in
    // as 1 and comes back as 0 when no test is possible.
    int NDFB = 0, NDFW = 0, LEV = 1;
    // groups must be as long as x, with group numbers from 1 to NC. LEVENE is called here, once,
    // so every result can be read from the fields right after construction.
    LeveneRun(const std::vector<int>& groups, const std::vector<float>& x, int NC) {
        int n = static_cast<int>(x.size());
        for (int I = 1; I <= n; ++I) {
            X(I) = Real(x[I - 1]);
            G(I) = static_cast<Int2>(groups[I - 1]);
        }
        LEVENE(W, n, NC, X, G, FLEV, NDFB, NDFW, LEV);
    }
};

GTEST_TEST(Levene, EqualDeviationsInBothGroupsGiveZero) {
    // Medians 2 and 5; deviations 1, 0, 4 in both groups (by hand).
    LeveneRun r({1, 1, 1, 2, 2, 2}, {1, 2, 6, 4, 5, 9}, 2);
    // Equal deviation means give a between-groups sum of squares of exactly 0, so the statistic is
    // exactly 0.
    EXPECT_EQ(r.FLEV.f(), 0.0f);
    // Degrees of freedom: 2 groups - 1 = 1 between, and 6 cases - 2 groups = 4 within.
    EXPECT_EQ(r.NDFB, 1);
    EXPECT_EQ(r.NDFW, 4);
    // Two groups of three cases allow the test, so LEV stays 1.
    EXPECT_EQ(r.LEV, 1);
}

GTEST_TEST(Levene, GroupsInAnyCaseOrder) {
    // Groups interleaved, sizes 1, 2 and 4.  By hand: group 1 (the value 5)
    // deviates 0; group 2 (3 and 7) deviates 2 and 2 (half the difference);
    // group 3 (1, 2, 4, 10: median 3) deviates 2, 1, 1, 7.  Deviation means
    // 0, 2, 2.75 and grand mean 15/7; between SS = 1x(15/7)**2 +
    // 2x(1/7)**2 + 4x(17/28)**2 = 1197/196 on 2 degrees of freedom, within
    // SS = 0 + 0 + (0.75**2 + 1.75**2 + 1.75**2 + 4.25**2) = 24.75 on 4.
    LeveneRun r({3, 2, 3, 1, 3, 2, 3}, {1, 3, 2, 5, 4, 7, 10}, 3);
    // The between SS of 1197/196 on 2 degrees of freedom gives the mean square 1197/392, which is
    // divided by the within mean square 24.75/4.
    EXPECT_NEAR(r.FLEV.f(), (1197.0 / 392.0) / (24.75 / 4.0), 1e-5);
}

GTEST_TEST(Levene, ZeroWithinGroupsGivesNoNumber) {
    // Deviations all 1: the within-groups sum of squares is 0 and so is
    // the between-groups one.
    LeveneRun r({1, 1, 1, 1, 2, 2, 2, 2}, {1, 1, 3, 3, 5, 5, 7, 7}, 2);
    // Both sums of squares are 0, so the ratio is 0/0; a NaN or an infinity is accepted, as both
    // show that there is no number.
    EXPECT_TRUE(isNaN(r.FLEV) || std::isinf(r.FLEV.f()));
}

GTEST_TEST(Levene, MoreThanHundredGroupsIsNotPossible) {
    // NC = 101 is above the limit, so the answer does not depend on the two cases given.
    LeveneRun r({1, 2}, {1, 2}, 101);
    EXPECT_EQ(r.LEV, 0);
    EXPECT_EQ(r.FLEV.f(), -1.0f);  // left alone
}

// -------------------------------------------------------------------------
// Residuals.

std::vector<float> residuals(const Levels& lv, const std::vector<float>& x, int NT) {
    // The Analysis only loads IG and X from the design; TEST is not called, so RESID works from
    // its own fresh state.
    Analysis r(lv, x);
    auto S = std::make_unique<ResidState>();
    Vec<Real> RES("RES", 5000);
    // NT is the number of rows of the design's table (2, 3, 4, 7 or 8 here), which RESID takes to
    // choose its model: cell means when the design is replicated, the additive model when the top
    // interaction is the error.
    RESID(*S, r.IG, r.X, r.NCASE, r.NF, NT, RES);
    std::vector<float> out;
    // Only the first NCASE residuals are read; the rest of RES is not looked at.
    for (int I = 1; I <= r.NCASE; ++I) out.push_back(RES(I).f());
    return out;
}

struct ResidCase {
    const char* name;
    Levels levels;
    std::vector<float> x;
    int NT;
    std::vector<double> res;
};

class Residuals : public ::testing::TestWithParam<ResidCase> {};

TEST_P(Residuals, FromTheFittedModel) {
    const ResidCase& c = GetParam();
    std::vector<float> got = residuals(c.levels, c.x, c.NT);
    // A size mismatch would mean the design and the expected list disagree, so the loop is not
    // run.
    ASSERT_EQ(got.size(), c.res.size());
    // An absolute tolerance of 2e-6 is used, since every expected residual is within a few units
    // of 0.
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.res[k], 2e-6) << "case " << k + 1;
}

// TwoFactorsUnreplicated checked: the case (1,1) has value 1, row mean 1.5, column mean 2 and
// grand mean 3.25, so 1 - 1.5 - 2 + 3.25 = 0.75.
INSTANTIATE_TEST_SUITE_P(
    Designs, Residuals,
    ::testing::Values(
        // Level means 2, 6, 9; a level with one case has residual 0.
        ResidCase{"OneFactor", oneFactor({1, 1, 2, 2, 3}), {1, 3, 5, 7, 9}, 2, {-1, 1, -1, 1, 0}},
        // By hand: grand mean 3.25, row means 1.5 and 5, column means 2
        // and 4.5; value - row mean - column mean + grand mean.
        ResidCase{"TwoFactorsUnreplicated", crossed({2, 2}, 1), {1, 2, 3, 7}, 3, {0.75, -0.75, -0.75, 0.75}},
        // Deviations from the cell means 2, 6, 3, 11.
        ResidCase{"TwoFactorsReplicated",
                  crossed({2, 2}, 2),
                  {1, 3, 5, 7, 2, 4, 10, 12},
                  4,
                  {-1, 1, -1, 1, -1, 1, -1, 1}},
        // Independent: value - the three two-way means + the three level
        // means - the grand mean.
        ResidCase{"ThreeFactorsUnreplicated",
                  crossed({2, 2, 2}, 1),
                  {3, 8, 2, 9, 6, 4, 11, 5},
                  7,
                  {0.75, -0.75, -0.75, 0.75, -0.75, 0.75, 0.75, -0.75}},
        // Independent: deviations from the cell means.
        ResidCase{"ThreeFactorsReplicated",
                  crossed({2, 2, 2}, 3),
                  threeX,
                  8,
                  {-1.0, 1.0, 0.0, -5.0 / 3, 1.0 / 3, 4.0 / 3, -1.0, -1.0, 2.0, 4.0 / 3, -5.0 / 3, 1.0 / 3,
                   -4.0 / 3, 5.0 / 3, -1.0 / 3, -1.0, 1.0, 0.0, 5.0 / 3, -4.0 / 3, -1.0 / 3, 4.0 / 3, 1.0 / 3,
                   -5.0 / 3}}),
    [](const ::testing::TestParamInfo<ResidCase>& i) { return std::string(i.param.name); });

// -------------------------------------------------------------------------
// Rounding order: every formula subtracts its terms in its own order, and
// the Levene sums mix single and double precision.  On values near 1000
// that are not centred the correction term is large, so any other order or
// precision changes the last bits.  Expected bits from the independent
// model (tests/reference/rounding_cases.py prints this table).

struct RoundingCase {
    // Same layout as TableCase, but every expected value is a float bit pattern written in
    // hexadecimal, so the comparisons can be exact.
    const char* name;
    Levels levels;
    std::vector<float> x;
    int NT;
    std::vector<float> ss, ms;  // rows 1..NT
    int LEV;
    float flev;
    std::vector<float> res;  // the residuals of the model of the design
};

class RoundingOrder : public ::testing::TestWithParam<RoundingCase> {};

// Every comparison is EXPECT_EQ on floats, so any change in the order of operations or in
// precision shows up even when the values stay close.
TEST_P(RoundingOrder, SumsLeveneAndResidualsBitForBit) {
    const RoundingCase& c = GetParam();
    Analysis r(c.levels, c.x);
    r.test();
    // The expected ss and ms lists have NT entries, so a wrong row count stops the test before
    // they are read.
    ASSERT_EQ(r.NT, c.NT);
    for (int I = 1; I <= c.NT; ++I) {
        EXPECT_EQ(r.SS(I).f(), c.ss[I - 1]) << "SS row " << I;
        EXPECT_EQ(r.MS(I).f(), c.ms[I - 1]) << "MS row " << I;
    }
    EXPECT_EQ(r.LEV, c.LEV);
    if (c.LEV == 1) {
        // flev is 0 in the unreplicated cases, where LEV is 0 and the statistic is not compared.
        EXPECT_EQ(r.FLEV.f(), c.flev);
    }
    // The residuals are taken from a separate RESID run on the same design, with the NT that TEST
    // returned for it.
    std::vector<float> got = residuals(c.levels, c.x, c.NT);
    ASSERT_EQ(got.size(), c.res.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], c.res[k]) << "residual of case " << k + 1;
}

// Each seed's value list is used in five designs. The 18-case lists begin with the 12-case list
// and the 36-case list begins with the 18-case one. The replicated two-factor design is the 2 x 3
// one with three cases per cell. Its 18 residuals equal the first 18 of the replicated
// three-factor design, since both are deviations from the means of the same cells of three.
// One-factor designs have groups of 4, 3 and 5 cases.
INSTANTIATE_TEST_SUITE_P(
    Designs, RoundingOrder,
    ::testing::Values(
        RoundingCase{"OneFactorSeed1",
                     {{1}, {1}, {1}, {1}, {2}, {2}, {2}, {3}, {3}, {3}, {3}, {3}},
                     {0x1.36a76cp+8f, 0x1.da3958p+8f, 0x1.2693f8p+9f, 0x1.e3feb8p+8f, 0x1.daa3b6p+9f, 0x1.b8a0c4p+8f,
                      0x1.bd5efap+9f, 0x1.c1b81p+9f, 0x1.2ceb86p+7f, 0x1.71d4fep+5f, 0x1.5fe5a2p+9f, 0x1.0c9894p+8f},
                     2,
                     {0x1.d8556p+17f, 0x1.695e4p+19f},
                     {0x1.d8556p+16f, 0x1.413756p+16f},
                     1, 0x1.1e527p+0f,
                     {-0x1.33b4dcp+7f, 0x1.36efcp+3f, 0x1.f29858p+6f, 0x1.37cdep+4f, 0x1.7a2018p+7f, -0x1.3f969cp+8f,
                      0x1.050d28p+7f, 0x1.e5bc1p+8f, -0x1.073e4cp+8f, -0x1.6f797p+8f, 0x1.221734p+8f, -0x1.2236f8p+7f}},
        RoundingCase{"TwoFactorsReplicatedSeed1",
                     {{1, 1}, {1, 1}, {1, 1}, {1, 2}, {1, 2}, {1, 2}, {1, 3}, {1, 3}, {1, 3}, {2, 1}, {2, 1}, {2, 1},
                      {2, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 3}},
                     {0x1.36a76cp+8f, 0x1.da3958p+8f, 0x1.2693f8p+9f, 0x1.e3feb8p+8f, 0x1.daa3b6p+9f, 0x1.b8a0c4p+8f,
                      0x1.bd5efap+9f, 0x1.c1b81p+9f, 0x1.2ceb86p+7f, 0x1.71d4fep+5f, 0x1.5fe5a2p+9f, 0x1.0c9894p+8f,
                      0x1.4589bap+8f, 0x1.5e6666p+6f, 0x1.f35688p+7f, 0x1.eb3e36p+8f, 0x1.a70148p+8f, 0x1.a7024ep+8f},
                     4,
                     {0x1.fee5cp+17f, 0x1.25c94p+16f, 0x1.f8c68p+15f, 0x1.927c3p+19f},
                     {0x1.fee5cp+17f, 0x1.25c94p+15f, 0x1.f8c68p+14f, 0x1.0c52cap+16f},
                     1, 0x1.ceddecp-2f,
                     {-0x1.26b6f4p+7f, 0x1.03672p+4f, 0x1.064a14p+7f, -0x1.194728p+7f, 0x1.44a52p+8f, -0x1.70031p+7f,
                      0x1.e7b96p+7f, 0x1.f91db8p+7f, -0x1.f06b8p+8f, -0x1.254f88p+8f, 0x1.6c411cp+8f, -0x1.1bc65p+6f,
                      0x1.a268c8p+6f, -0x1.0aabdcp+7f, 0x1.cbbbcp+4f, 0x1.6becep+5f, -0x1.6bf52p+4f, -0x1.6be4cp+4f}},
        RoundingCase{"TwoFactorsUnreplicatedSeed1",
                     {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4}},
                     {0x1.36a76cp+8f, 0x1.da3958p+8f, 0x1.2693f8p+9f, 0x1.e3feb8p+8f, 0x1.daa3b6p+9f, 0x1.b8a0c4p+8f,
                      0x1.bd5efap+9f, 0x1.c1b81p+9f, 0x1.2ceb86p+7f, 0x1.71d4fep+5f, 0x1.5fe5a2p+9f, 0x1.0c9894p+8f},
                     3,
                     {0x1.fdfb1p+18f, 0x1.fab14p+17f, 0x1.8727p+17f},
                     {0x1.fdfb1p+17f, 0x1.51cb8p+16f, 0x1.04c4aap+15f},
                     0, 0.0f,
                     {-0x1.aadf4p+6f, 0x1.9d3edp+7f, -0x1.57edep+6f, -0x1.bd84p+3f, 0x1.92c8f8p+7f, -0x1.3af9cp+7f,
                      -0x1.cba4ap+6f, 0x1.1c065p+6f, -0x1.7ab2bp+6f, -0x1.89144p+5f, 0x1.91c95p+7f, -0x1.c8abcp+5f}},
        RoundingCase{"ThreeFactorsReplicatedSeed1",
                     {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 1, 2}, {1, 1, 2}, {1, 1, 3}, {1, 1, 3},
                      {1, 1, 3}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 2}, {1, 2, 2}, {1, 2, 2}, {1, 2, 3},
                      {1, 2, 3}, {1, 2, 3}, {2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {2, 1, 2}, {2, 1, 2}, {2, 1, 2},
                      {2, 1, 3}, {2, 1, 3}, {2, 1, 3}, {2, 2, 1}, {2, 2, 1}, {2, 2, 1}, {2, 2, 2}, {2, 2, 2},
                      {2, 2, 2}, {2, 2, 3}, {2, 2, 3}, {2, 2, 3}},
                     {0x1.36a76cp+8f, 0x1.da3958p+8f, 0x1.2693f8p+9f, 0x1.e3feb8p+8f, 0x1.daa3b6p+9f, 0x1.b8a0c4p+8f,
                      0x1.bd5efap+9f, 0x1.c1b81p+9f, 0x1.2ceb86p+7f, 0x1.71d4fep+5f, 0x1.5fe5a2p+9f, 0x1.0c9894p+8f,
                      0x1.4589bap+8f, 0x1.5e6666p+6f, 0x1.f35688p+7f, 0x1.eb3e36p+8f, 0x1.a70148p+8f, 0x1.a7024ep+8f,
                      0x1.b339dcp+8f, 0x1.108ceep+9f, 0x1.c3b54p+9f, 0x1.128p+8f, 0x1.edc20cp+7f, 0x1.3fe22ep+9f,
                      0x1.c7022ep+9f, 0x1.5b08b4p+9f, 0x1.680fep+8f, 0x1.6d2p+8f, 0x1.676e98p+6f, 0x1.26370ap+9f,
                      0x1.97170ap+9f, 0x1.296d0ep+8f, 0x1.0cef9ep+8f, 0x1.49249cp+9f, 0x1.69ea7ep+8f, 0x1.b8a354p+9f},
                     8,
                     {0x1.13c6p+15f, 0x1.b9c3p+17f, 0x1.df5ep+15f, 0x1.9efdp+17f, 0x1.0e4p+14f, 0x1.73bp+13f,
                      0x1.2b128p+17f, 0x1.91123p+20f},
                     {0x1.13c6p+15f, 0x1.b9c3p+17f, 0x1.df5ep+15f, 0x1.9efdp+16f, 0x1.0e4p+13f, 0x1.73bp+12f,
                      0x1.2b128p+16f, 0x1.0b6176p+16f},
                     1, 0x1.08898ep-2f,
                     {-0x1.26b6f4p+7f, 0x1.03672p+4f, 0x1.064a14p+7f, -0x1.194728p+7f, 0x1.44a52p+8f, -0x1.70031p+7f,
                      0x1.e7b96p+7f, 0x1.f91db8p+7f, -0x1.f06b8p+8f, -0x1.254f88p+8f, 0x1.6c411cp+8f, -0x1.1bc65p+6f,
                      0x1.a268c8p+6f, -0x1.0aabdcp+7f, 0x1.cbbbcp+4f, 0x1.6becep+5f, -0x1.6bf52p+4f, -0x1.6be4cp+4f,
                      -0x1.81607p+7f, -0x1.4b40ep+6f, 0x1.13806cp+8f, -0x1.c231d8p+6f, -0x1.1856ep+7f, 0x1.f96fccp+7f,
                      0x1.fe9a5p+7f, 0x1.3ad1ap+5f, -0x1.26a754p+8f, 0x1.15218p+4f, -0x1.01f242p+8f, 0x1.e14058p+7f,
                      0x1.61ffd4p+8f, -0x1.458264p+7f, -0x1.7e7d44p+7f, 0x1.875c4p+4f, -0x1.0fe8f6p+8f,
                      0x1.eee668p+7f}},
        RoundingCase{"ThreeFactorsUnreplicatedSeed1",
                     {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {2, 1, 1}, {2, 1, 2},
                      {2, 1, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}, {3, 1, 1}, {3, 1, 2}, {3, 1, 3}, {3, 2, 1},
                      {3, 2, 2}, {3, 2, 3}},
                     {0x1.36a76cp+8f, 0x1.da3958p+8f, 0x1.2693f8p+9f, 0x1.e3feb8p+8f, 0x1.daa3b6p+9f, 0x1.b8a0c4p+8f,
                      0x1.bd5efap+9f, 0x1.c1b81p+9f, 0x1.2ceb86p+7f, 0x1.71d4fep+5f, 0x1.5fe5a2p+9f, 0x1.0c9894p+8f,
                      0x1.4589bap+8f, 0x1.5e6666p+6f, 0x1.f35688p+7f, 0x1.eb3e36p+8f, 0x1.a70148p+8f, 0x1.a7024ep+8f},
                     7,
                     {0x1.15d7p+17f, 0x1.bap+11f, 0x1.f33dp+17f, 0x1.57668p+17f, 0x1.25f3p+18f, 0x1.9bedp+16f,
                      0x1.d8adcp+17f},
                     {0x1.15d7p+16f, 0x1.bap+11f, 0x1.f33dp+16f, 0x1.57668p+16f, 0x1.25f3p+16f, 0x1.9bedp+15f,
                      0x1.d8adcp+15f},
                     0, 0.0f,
                     {-0x1.967b1p+6f, -0x1.070da8p+6f, 0x1.4ec454p+7f, 0x1.967ae8p+6f, 0x1.070d68p+6f,
                      -0x1.4ec468p+7f, 0x1.54a694p+7f, 0x1.04d67p+5f, -0x1.95dc24p+7f, -0x1.54a69cp+7f,
                      -0x1.04d6ap+5f, 0x1.95dc14p+7f, -0x1.12d218p+6f, 0x1.0944fp+5f, 0x1.1c5f4p+5f, 0x1.12d208p+6f,
                      -0x1.09456p+5f, -0x1.1c5f7p+5f}},
        RoundingCase{"OneFactorSeed2",
                     {{1}, {1}, {1}, {1}, {2}, {2}, {2}, {3}, {3}, {3}, {3}, {3}},
                     {0x1.d14e56p+7f, 0x1.a49d0ep+9f, 0x1.36ac28p+9f, 0x1.32029p+8f, 0x1.3327cep+9f, 0x1.d44312p+9f,
                      0x1.50eeb8p+9f, 0x1.0b2978p+7f, 0x1.8b07aep+7f, 0x1.47fceep+8f, 0x1.48a9fcp+9f, 0x1.2c0832p-2f},
                     2,
                     {0x1.ab698p+18f, 0x1.0bfadp+19f},
                     {0x1.ab698p+17f, 0x1.dc688ep+15f},
                     1, 0x1.34d04cp-1f,
                     {-0x1.0ba7ep+8f, 0x1.54eb12p+8f, 0x1.e42518p+6f, -0x1.8498f4p+7f, -0x1.fd05dp+6f, 0x1.85ea28p+7f,
                      -0x1.0ece8p+6f, -0x1.03852p+7f, -0x1.074dd4p+6f, 0x1.029688p+6f, 0x1.89fcacp+8f,
                      -0x1.070c4ap+8f}},
        RoundingCase{"TwoFactorsReplicatedSeed2",
                     {{1, 1}, {1, 1}, {1, 1}, {1, 2}, {1, 2}, {1, 2}, {1, 3}, {1, 3}, {1, 3}, {2, 1}, {2, 1}, {2, 1},
                      {2, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 3}},
                     {0x1.d14e56p+7f, 0x1.a49d0ep+9f, 0x1.36ac28p+9f, 0x1.32029p+8f, 0x1.3327cep+9f, 0x1.d44312p+9f,
                      0x1.50eeb8p+9f, 0x1.0b2978p+7f, 0x1.8b07aep+7f, 0x1.47fceep+8f, 0x1.48a9fcp+9f, 0x1.2c0832p-2f,
                      0x1.9464dep+7f, 0x1.527cccp+9f, 0x1.643396p+9f, 0x1.66618ap+8f, 0x1.17d312p+9f, 0x1.04b02p+7f},
                     4,
                     {0x1.7896p+15f, 0x1.3dd76p+17f, 0x1.752ap+15f, 0x1.f8a168p+19f},
                     {0x1.7896p+15f, 0x1.3dd76p+16f, 0x1.752ap+14f, 0x1.506b9ap+16f},
                     1, 0x1.cee67ep-5f,
                     {-0x1.4c6c08p+8f, 0x1.1426e8p+8f, 0x1.c228ep+5f, -0x1.38f034p+8f, -0x1.28cap+2f, 0x1.3d936p+8f,
                      0x1.52e0c4p+8f, -0x1.92cfep+7f, -0x1.12f1aap+7f, -0x1.18cp-1f, 0x1.48caaap+8f, -0x1.483e4cp+8f,
                      -0x1.4853f4p+8f, 0x1.24e668p+7f, 0x1.6bc19p+7f, 0x1.1d894p+3f, 0x1.a461c8p+7f, -0x1.b63a6p+7f}},
        RoundingCase{"TwoFactorsUnreplicatedSeed2",
                     {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4}},
                     {0x1.d14e56p+7f, 0x1.a49d0ep+9f, 0x1.36ac28p+9f, 0x1.32029p+8f, 0x1.3327cep+9f, 0x1.d44312p+9f,
                      0x1.50eeb8p+9f, 0x1.0b2978p+7f, 0x1.8b07aep+7f, 0x1.47fceep+8f, 0x1.48a9fcp+9f, 0x1.2c0832p-2f},
                     3,
                     {0x1.62752p+17f, 0x1.2d3b18p+19f, 0x1.6f5ccp+17f},
                     {0x1.62752p+16f, 0x1.91a42p+17f, 0x1.e9d1p+14f},
                     0, 0.0f,
                     {-0x1.33db8cp+7f, 0x1.93914p+6f, -0x1.0fb158p+6f, 0x1.e3d6e8p+6f, 0x1.14ef74p+7f, 0x1.abb598p+6f,
                      -0x1.a2a898p+6f, -0x1.197614p+7f, 0x1.eec04p+3f, -0x1.9fa38cp+7f, 0x1.592cdcp+7f, 0x1.3c546p+4f}},
        RoundingCase{"ThreeFactorsReplicatedSeed2",
                     {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 1, 2}, {1, 1, 2}, {1, 1, 3}, {1, 1, 3},
                      {1, 1, 3}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 2}, {1, 2, 2}, {1, 2, 2}, {1, 2, 3},
                      {1, 2, 3}, {1, 2, 3}, {2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {2, 1, 2}, {2, 1, 2}, {2, 1, 2},
                      {2, 1, 3}, {2, 1, 3}, {2, 1, 3}, {2, 2, 1}, {2, 2, 1}, {2, 2, 1}, {2, 2, 2}, {2, 2, 2},
                      {2, 2, 2}, {2, 2, 3}, {2, 2, 3}, {2, 2, 3}},
                     {0x1.d14e56p+7f, 0x1.a49d0ep+9f, 0x1.36ac28p+9f, 0x1.32029p+8f, 0x1.3327cep+9f, 0x1.d44312p+9f,
                      0x1.50eeb8p+9f, 0x1.0b2978p+7f, 0x1.8b07aep+7f, 0x1.47fceep+8f, 0x1.48a9fcp+9f, 0x1.2c0832p-2f,
                      0x1.9464dep+7f, 0x1.527cccp+9f, 0x1.643396p+9f, 0x1.66618ap+8f, 0x1.17d312p+9f, 0x1.04b02p+7f,
                      0x1.25afep+9f, 0x1.684acp+7f, 0x1.566b86p+7f, 0x1.c3ea7ep+8f, 0x1.268efap+9f, 0x1.49c2bp+9f,
                      0x1.efed3p+9f, 0x1.defd7p+7f, 0x1.ebad7p+9f, 0x1.89df9ep+9f, 0x1.e683d8p+9f, 0x1.52e29p+8f,
                      0x1.b00624p+6f, 0x1.e1e76cp+4f, 0x1.91ccccp+9f, 0x1.30f1ecp+8f, 0x1.122b02p+8f, 0x1.7a75c2p+6f},
                     8,
                     {0x1.0368p+12f, 0x1.d119p+16f, 0x1.2aep+10f, 0x1.bf9ap+15f, 0x1.cff6p+16f, 0x1.50534p+17f,
                      0x1.fbb06p+18f, 0x1.059d5p+21f},
                     {0x1.0368p+12f, 0x1.d119p+16f, 0x1.2aep+10f, 0x1.bf9ap+14f, 0x1.cff6p+15f, 0x1.50534p+16f,
                      0x1.fbb06p+17f, 0x1.5cd1cp+16f},
                     1, 0x1.92a6b2p-3f,
                     {-0x1.4c6c08p+8f, 0x1.1426e8p+8f, 0x1.c228ep+5f, -0x1.38f034p+8f, -0x1.28cap+2f, 0x1.3d936p+8f,
                      0x1.52e0c4p+8f, -0x1.92cfep+7f, -0x1.12f1aap+7f, -0x1.18cp-1f, 0x1.48caaap+8f, -0x1.483e4cp+8f,
                      -0x1.4853f4p+8f, 0x1.24e668p+7f, 0x1.6bc19p+7f, 0x1.1d894p+3f, 0x1.a461c8p+7f, -0x1.b63a6p+7f,
                      0x1.1276cap+8f, -0x1.09872cp+7f, -0x1.1b6666p+7f, -0x1.cbbdc8p+6f, 0x1.64404p+4f, 0x1.72adcp+6f,
                      0x1.fb3ccp+7f, -0x1.f2bd48p+8f, 0x1.ea3dcp+7f, 0x1.5f704p+6f, 0x1.112484p+8f, -0x1.69009cp+8f,
                      -0x1.9bcdfep+7f, -0x1.1bca12p+8f, 0x1.e9b11p+8f, 0x1.4179dcp+6f, 0x1.8cbc68p+5f,
                      -0x1.03ec08p+7f}},
        RoundingCase{"ThreeFactorsUnreplicatedSeed2",
                     {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {2, 1, 1}, {2, 1, 2},
                      {2, 1, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}, {3, 1, 1}, {3, 1, 2}, {3, 1, 3}, {3, 2, 1},
                      {3, 2, 2}, {3, 2, 3}},
                     {0x1.d14e56p+7f, 0x1.a49d0ep+9f, 0x1.36ac28p+9f, 0x1.32029p+8f, 0x1.3327cep+9f, 0x1.d44312p+9f,
                      0x1.50eeb8p+9f, 0x1.0b2978p+7f, 0x1.8b07aep+7f, 0x1.47fceep+8f, 0x1.48a9fcp+9f, 0x1.2c0832p-2f,
                      0x1.9464dep+7f, 0x1.527cccp+9f, 0x1.643396p+9f, 0x1.66618ap+8f, 0x1.17d312p+9f, 0x1.04b02p+7f},
                     7,
                     {0x1.909a6p+17f, 0x1.1718p+13f, 0x1.5ceep+15f, 0x1.3efd8p+17f, 0x1.ae6c8p+18f, 0x1.0e428p+15f,
                      0x1.818f4p+18f},
                     {0x1.909a6p+16f, 0x1.1718p+13f, 0x1.5ceep+14f, 0x1.3efd8p+16f, 0x1.ae6c8p+16f, 0x1.0e428p+14f,
                      0x1.818f4p+16f},
                     0, 0.0f,
                     {-0x1.b6da8p+2f, 0x1.812c24p+7f, -0x1.737548p+7f, 0x1.b6dep+2f, -0x1.812c18p+7f, 0x1.73755cp+7f,
                      0x1.593224p+7f, -0x1.a9d08cp+7f, 0x1.4279ap+5f, -0x1.59321p+7f, 0x1.a9d094p+7f, -0x1.42799p+5f,
                      -0x1.4b7b3cp+7f, 0x1.4522ep+4f, 0x1.22d6ecp+7f, 0x1.4b7b54p+7f, -0x1.4523p+4f, -0x1.22d6ecp+7f}},
        RoundingCase{"OneFactorSeed7",
                     {{1}, {1}, {1}, {1}, {2}, {2}, {2}, {3}, {3}, {3}, {3}, {3}},
                     {0x1.0f020cp+3f, 0x1.fe6a3ep+8f, 0x1.8724dep+9f, 0x1.9258b4p+9f, 0x1.48147ap+8f, 0x1.aec938p+9f,
                      0x1.91be76p+7f, 0x1.14f1aap+7f, 0x1.6174bcp+5f, 0x1.8cdedap+9f, 0x1.b348b4p+9f, 0x1.ecf334p+8f},
                     2,
                     {0x1.2ecap+13f, 0x1.287004p+20f},
                     {0x1.2ecap+12f, 0x1.078004p+17f},
                     1, 0x1.b31198p-4f,
                     {-0x1.02ffa8p+9f, -0x1.00d22p+4f, 0x1.ffa4b8p+7f, 0x1.163a08p+8f, -0x1.0edb2p+7f, 0x1.8e1066p+8f,
                      -0x1.06a2dp+8f, -0x1.4982b8p+8f, -0x1.a7ccf4p+8f, 0x1.45c228p+8f, 0x1.9295dcp+8f, 0x1.8f7a8p+4f}},
        RoundingCase{"TwoFactorsReplicatedSeed7",
                     {{1, 1}, {1, 1}, {1, 1}, {1, 2}, {1, 2}, {1, 2}, {1, 3}, {1, 3}, {1, 3}, {2, 1}, {2, 1}, {2, 1},
                      {2, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 3}},
                     {0x1.0f020cp+3f, 0x1.fe6a3ep+8f, 0x1.8724dep+9f, 0x1.9258b4p+9f, 0x1.48147ap+8f, 0x1.aec938p+9f,
                      0x1.91be76p+7f, 0x1.14f1aap+7f, 0x1.6174bcp+5f, 0x1.8cdedap+9f, 0x1.b348b4p+9f, 0x1.ecf334p+8f,
                      0x1.24bedap+9f, 0x1.37ec28p+9f, 0x1.7fccccp+7f, 0x1.4ab852p+6f, 0x1.3bbcccp+9f, 0x1.bdp+5f},
                     4,
                     {0x1.6de1p+14f, 0x1.18a28p+19f, 0x1.63e98p+17f, 0x1.b6397p+19f},
                     {0x1.6de1p+14f, 0x1.18a28p+18f, 0x1.63e98p+16f, 0x1.24264ap+16f},
                     1, 0x1.25e51p-2f,
                     {-0x1.a9414ap+8f, 0x1.32c39p+6f, 0x1.5c9062p+8f, 0x1.17d298p+7f, -0x1.50b3a2p+8f, 0x1.8994a8p+7f,
                      0x1.241eb6p+6f, 0x1.5428fp+3f, -0x1.4ea3d8p+6f, 0x1.2a9e6p+6f, 0x1.2ef698p+7f, -0x1.c445dp+7f,
                      0x1.d9a648p+6f, 0x1.39885cp+7f, -0x1.132dbcp+8f, -0x1.5bd3ap+7f, 0x1.76e1b4p+8f,
                      -0x1.91efc8p+7f}},
        RoundingCase{"TwoFactorsUnreplicatedSeed7",
                     {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {3, 4}},
                     {0x1.0f020cp+3f, 0x1.fe6a3ep+8f, 0x1.8724dep+9f, 0x1.9258b4p+9f, 0x1.48147ap+8f, 0x1.aec938p+9f,
                      0x1.91be76p+7f, 0x1.14f1aap+7f, 0x1.6174bcp+5f, 0x1.8cdedap+9f, 0x1.b348b4p+9f, 0x1.ecf334p+8f},
                     3,
                     {0x1.027e8p+16f, 0x1.27f94p+19f, 0x1.0d522p+19f},
                     {0x1.027e8p+15f, 0x1.8aa1aap+17f, 0x1.67182ap+16f},
                     0, 0.0f,
                     {-0x1.3d1928p+7f, -0x1.f7345p+7f, 0x1.f1156p+6f, 0x1.1de156p+8f, 0x1.314778p+8f, 0x1.e78b5cp+7f,
                      -0x1.38ed88p+8f, -0x1.d83f38p+7f, -0x1.2575c8p+7f, 0x1.f51ep+2f, 0x1.795058p+7f, -0x1.8e0dcp+5f}},
        RoundingCase{"ThreeFactorsReplicatedSeed7",
                     {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 1, 2}, {1, 1, 2}, {1, 1, 3}, {1, 1, 3},
                      {1, 1, 3}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 2}, {1, 2, 2}, {1, 2, 2}, {1, 2, 3},
                      {1, 2, 3}, {1, 2, 3}, {2, 1, 1}, {2, 1, 1}, {2, 1, 1}, {2, 1, 2}, {2, 1, 2}, {2, 1, 2},
                      {2, 1, 3}, {2, 1, 3}, {2, 1, 3}, {2, 2, 1}, {2, 2, 1}, {2, 2, 1}, {2, 2, 2}, {2, 2, 2},
                      {2, 2, 2}, {2, 2, 3}, {2, 2, 3}, {2, 2, 3}},
                     {0x1.0f020cp+3f, 0x1.fe6a3ep+8f, 0x1.8724dep+9f, 0x1.9258b4p+9f, 0x1.48147ap+8f, 0x1.aec938p+9f,
                      0x1.91be76p+7f, 0x1.14f1aap+7f, 0x1.6174bcp+5f, 0x1.8cdedap+9f, 0x1.b348b4p+9f, 0x1.ecf334p+8f,
                      0x1.24bedap+9f, 0x1.37ec28p+9f, 0x1.7fccccp+7f, 0x1.4ab852p+6f, 0x1.3bbcccp+9f, 0x1.bdp+5f,
                      0x1.c345e4p+9f, 0x1.c6e70ap+9f, 0x1.026f9ep+6f, 0x1.6bcd7p+9f, 0x1.2c4edap+8f, 0x1.283b44p+9f,
                      0x1.37e8b4p+9f, 0x1.73ec28p+9f, 0x1.8f4acp+6f, 0x1.5309bap+9f, 0x1.84bfbep+9f, 0x1.b22fbep+9f,
                      0x1.209148p+9f, 0x1.30f916p+8f, 0x1.b0c43ap+9f, 0x1.2b4396p+7f, 0x1.3f7ceep+0f, 0x1.42a042p+7f},
                     8,
                     {0x1.866bp+15f, 0x1.01p+7f, 0x1.4879p+15f, 0x1.0071e8p+20f, 0x1.c0cap+14f, 0x1.97b24p+17f,
                      0x1.a05f4p+17f, 0x1.cda1fp+20f},
                     {0x1.866bp+15f, 0x1.01p+7f, 0x1.4879p+15f, 0x1.0071e8p+19f, 0x1.c0cap+13f, 0x1.97b24p+16f,
                      0x1.a05f4p+16f, 0x1.33c14ap+16f},
                     1, 0x1.3f91a8p-2f,
                     {-0x1.a9414ap+8f, 0x1.32c39p+6f, 0x1.5c9062p+8f, 0x1.17d298p+7f, -0x1.50b3a2p+8f, 0x1.8994a8p+7f,
                      0x1.241eb6p+6f, 0x1.5428fp+3f, -0x1.4ea3d8p+6f, 0x1.2a9e6p+6f, 0x1.2ef698p+7f, -0x1.c445dp+7f,
                      0x1.d9a648p+6f, 0x1.39885cp+7f, -0x1.132dbcp+8f, -0x1.5bd3ap+7f, 0x1.76e1b4p+8f,
                      -0x1.91efc8p+7f, 0x1.14e484p+8f, 0x1.1c26dp+8f, -0x1.1885aep+9f, 0x1.76f598p+7f,
                      -0x1.dfa274p+7f, 0x1.a2b3ap+5f, 0x1.0d4fep+7f, 0x1.fd5dbp+7f, -0x1.8556c8p+8f, -0x1.824acp+6f,
                      0x1.6cacp+1f, 0x1.76e56p+6f, -0x1.5a5fp+2f, -0x1.1592f6p+8f, 0x1.1afc68p+8f, 0x1.6c8a98p+5f,
                      -0x1.9b43ecp+6f, 0x1.c9fd48p+5f}},
        RoundingCase{"ThreeFactorsUnreplicatedSeed7",
                     {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {2, 1, 1}, {2, 1, 2},
                      {2, 1, 3}, {2, 2, 1}, {2, 2, 2}, {2, 2, 3}, {3, 1, 1}, {3, 1, 2}, {3, 1, 3}, {3, 2, 1},
                      {3, 2, 2}, {3, 2, 3}},
                     {0x1.0f020cp+3f, 0x1.fe6a3ep+8f, 0x1.8724dep+9f, 0x1.9258b4p+9f, 0x1.48147ap+8f, 0x1.aec938p+9f,
                      0x1.91be76p+7f, 0x1.14f1aap+7f, 0x1.6174bcp+5f, 0x1.8cdedap+9f, 0x1.b348b4p+9f, 0x1.ecf334p+8f,
                      0x1.24bedap+9f, 0x1.37ec28p+9f, 0x1.7fccccp+7f, 0x1.4ab852p+6f, 0x1.3bbcccp+9f, 0x1.bdp+5f},
                     7,
                     {0x1.abb3cp+16f, 0x1.6d8bap+17f, 0x1.d8652p+18f, 0x1.70ebp+15f, 0x1.ec6fp+18f, 0x1.49fcp+14f,
                      0x1.3d46bp+18f},
                     {0x1.abb3cp+15f, 0x1.6d8bap+17f, 0x1.d8652p+17f, 0x1.70ebp+14f, 0x1.ec6fp+16f, 0x1.49fcp+13f,
                      0x1.3d46bp+16f},
                     0, 0.0f,
                     {-0x1.d9ad8cp+7f, 0x1.8b4034p+7f, 0x1.39b53p+5f, 0x1.d9ad84p+7f, -0x1.8b4034p+7f, -0x1.39b56p+5f,
                      0x1.67748p+5f, -0x1.3dfca8p+6f, 0x1.1484ep+5f, -0x1.6774ap+5f, 0x1.3dfcc8p+6f, -0x1.1484cp+5f,
                      0x1.7fd074p+7f, -0x1.d883bp+6f, -0x1.271d2p+6f, -0x1.7fd068p+7f, 0x1.d883c8p+6f, 0x1.271d38p+6f}}),
    [](const ::testing::TestParamInfo<RoundingCase>& i) { return std::string(i.param.name); });

// -------------------------------------------------------------------------
// Transformations.

GTEST_TEST(Transform, ValuesAndRefusals) {
    // ITRAN follows the program's menu: 0 none, 1 natural log, 2 square root, 3 cube root, 4
    // reciprocal. ok tells whether the value is accepted.
    struct Case {
        int ITRAN;
        float x;
        bool ok;
        double want;  // by hand, or the double-precision function
    };
    // Refused values: 0 or a negative number for the log, a negative number for the square and
    // cube roots, and 0 for the reciprocal. The roots accept 0.
    const Case cases[] = {
        {0, -3.5f, true, -3.5},
        {1, 1.0f, true, 0.0},
        {1, 10.0f, true, std::log(10.0)},
        {1, 0.0f, false, 0},
        {1, -2.0f, false, 0},
        {2, 6.25f, true, 2.5},
        {2, 0.0f, true, 0.0},
        {2, -1.0f, false, 0},
        {3, 27.0f, true, 3.0},
        {3, 0.0f, true, 0.0},  // 0 stays 0 under the power 1/3
        {3, 0.001f, true, 0.1},
        {3, -8.0f, false, 0},
        {4, -4.0f, true, -0.25},
        {4, 8.0f, true, 0.125},
        {4, 0.0f, false, 0},
    };
    for (const Case& c : cases) {
        Real X = Real(c.x);
        // transform works on X in place and returns whether the value could be transformed.
        bool ok = transform(c.ITRAN, X);
        EXPECT_EQ(ok, c.ok) << c.ITRAN << " of " << c.x;
        if (c.ok) {
            // The tolerance is relative to the expected value, with a floor of 1: 1e-6 for results
            // below 1 in size.
            EXPECT_NEAR(X.f(), c.want, 1e-6 * std::max(1.0, std::fabs(c.want))) << c.ITRAN << " of " << c.x;
        } else {
            // A refused value must come back unchanged, bit for bit.
            EXPECT_EQ(X.f(), c.x);
        }
    }
}

}  // namespace
}  // namespace kx::anova
