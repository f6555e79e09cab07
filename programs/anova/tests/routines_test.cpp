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
    Vec<Real> X{"X", 5000};
    Vec<Real> SS{"SS", 8}, MS{"MS", 8};
    Vec<Int2> IDF{"IDF", 8};
    std::unique_ptr<TestState> S = std::make_unique<TestState>();
    Real FLEV = Real(0.0f);
    int NT = 0, LEV = 1, NCASE = 0, NF = 0;

    Analysis(const Levels& levels, const std::vector<float>& x) {
        NCASE = static_cast<int>(x.size());
        NF = static_cast<int>(levels[0].size());
        for (int I = 1; I <= NCASE; ++I) {
            for (int J = 1; J <= NF; ++J) IG(I, J) = static_cast<Int2>(levels[I - 1][J - 1]);
            X(I) = Real(x[I - 1]);
        }
    }
    void test(int IFIRST = 1) {
        LEV = 1;
        TEST(*S, IG, X, NCASE, NF, SS, MS, IDF, FLEV, NT, LEV, IFIRST);
    }
};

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
    EXPECT_EQ(r.NT, 2);
    EXPECT_EQ(r.IDF(1), 2);
    EXPECT_EQ(r.IDF(2), 2);
    EXPECT_EQ(r.S->NREP, 2);
    EXPECT_EQ(r.LEV, 0);  // two replicates at most: no Levene test
    EXPECT_FLOAT_EQ(r.SS(1).f(), 36.0f);
    EXPECT_FLOAT_EQ(r.SS(2).f(), 4.0f);
    EXPECT_FLOAT_EQ(r.MS(1).f(), 18.0f);
    EXPECT_FLOAT_EQ(r.MS(2).f(), 2.0f);
}

GTEST_TEST(SumsOfSquares, TwoFactorWorkedExample) {
    // Cells (1,1): 1, 3; (1,2): 5, 7; (2,1): 2, 4; (2,2): 10, 12.
    Analysis r(crossed({2, 2}, 2), {1, 3, 5, 7, 2, 4, 10, 12});
    r.test();
    EXPECT_EQ(r.NT, 4);
    const int idf[] = {1, 1, 1, 4};
    const float ss[] = {18, 72, 8, 8}, ms[] = {18, 72, 8, 2};
    for (int I = 1; I <= 4; ++I) {
        EXPECT_EQ(r.IDF(I), idf[I - 1]) << I;
        EXPECT_FLOAT_EQ(r.SS(I).f(), ss[I - 1]) << I;
        EXPECT_FLOAT_EQ(r.MS(I).f(), ms[I - 1]) << I;
    }
    EXPECT_EQ(r.LEV, 0);
}

// -------------------------------------------------------------------------
// Observed tables against the independent computation.

struct TableCase {
    const char* name;
    Levels levels;
    std::vector<float> x;
    int NT;
    std::vector<int> idf;
    std::vector<double> ss;  // independent, rows in table order
    int LEV;
    double flev;  // independent Levene statistic when LEV = 1
};

class ObservedTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ObservedTable, MatchesIndependentComputation) {
    const TableCase& c = GetParam();
    Analysis r(c.levels, c.x);
    r.test();
    ASSERT_EQ(r.NT, c.NT);
    double scale = 0;
    for (double s : c.ss) scale = std::max(scale, s);
    for (int I = 1; I <= c.NT; ++I) {
        EXPECT_EQ(r.IDF(I), c.idf[I - 1]) << "row " << I;
        EXPECT_NEAR(r.SS(I).f(), c.ss[I - 1], 2e-5 * scale) << "row " << I;
        EXPECT_NEAR(r.MS(I).f(), c.ss[I - 1] / c.idf[I - 1], 2e-5 * scale) << "row " << I;
    }
    EXPECT_EQ(r.LEV, c.LEV);
    if (c.LEV == 1) {
        EXPECT_NEAR(r.FLEV.f(), c.flev, 1e-5);
    }
}

const std::vector<float> threeX = {3, 5, 4, 6, 8, 9, 2, 2, 5, 7, 4, 6, 9, 12, 10, 5, 7, 6, 11, 8, 9, 4, 3, 1};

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
    struct Case {
        std::vector<int> nl;
        int rep, NT;
        std::vector<int> idf;
        int LEV;
    };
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
        for (std::size_t k = 0; k < lv.size(); ++k) x.push_back(static_cast<float>((k * 7) % 11));
        Analysis r(lv, x);
        r.test();
        ASSERT_EQ(r.NT, c.NT) << lv.size() << " cases";
        for (int I = 1; I <= c.NT; ++I) EXPECT_EQ(r.IDF(I), c.idf[I - 1]) << "row " << I;
        EXPECT_EQ(r.LEV, c.LEV);
    }
}

GTEST_TEST(Design, FactorWithOneLevel) {
    // A factor whose every case has level 1 has no degrees of freedom, a
    // sum of squares of 0 and a mean square that is not a number (0/0);
    // the analysis goes on.
    Analysis r(crossed({2, 1}, 3), {1, 2, 3, 4, 5, 7});
    r.test();
    EXPECT_EQ(r.IDF(2), 0);
    EXPECT_FLOAT_EQ(r.SS(2).f(), 0.0f);
    EXPECT_TRUE(isNaN(r.MS(2)));
}

GTEST_TEST(Design, LaterCallsKeepTheDesign) {
    // After the first call the design stays; a later call on reordered
    // values gives the sums of squares of that order, as a fresh analysis
    // of the reordered values does.
    std::vector<float> x = {1, 3, 5, 7, 2, 4, 10, 12};
    Analysis r(crossed({2, 2}, 2), x);
    r.test();
    std::vector<float> y = {12, 1, 7, 2, 5, 10, 3, 4};
    for (int I = 1; I <= 8; ++I) r.X(I) = Real(y[I - 1]);
    r.test(0);
    Analysis fresh(crossed({2, 2}, 2), y);
    fresh.test();
    EXPECT_EQ(r.NT, 4);
    for (int I = 1; I <= 4; ++I) {
        EXPECT_EQ(r.IDF(I), fresh.IDF(I));
        EXPECT_EQ(r.SS(I).f(), fresh.SS(I).f());
        EXPECT_EQ(r.MS(I).f(), fresh.MS(I).f());
    }
    // By hand: cells 13, 9, 15, 7; A totals 22, 22; B totals 28, 16.
    EXPECT_FLOAT_EQ(r.SS(1).f(), 0.0f);
    EXPECT_FLOAT_EQ(r.SS(2).f(), 18.0f);
}

GTEST_TEST(Design, AFreshStateStartsAFreshAnalysis) {
    Analysis first(crossed({3, 4}, 2), std::vector<float>(24, 1.0f));
    first.test();
    // A new analysis with its own state sees only its own design.
    Analysis second(crossed({2, 2}, 2), {1, 3, 5, 7, 2, 4, 10, 12});
    second.test();
    EXPECT_EQ(second.S->NL(1), 2);
    EXPECT_EQ(second.S->NREP, 2);
    EXPECT_EQ(second.IDF(4), 4);
}

GTEST_TEST(DesignDeathTest, LevelOutsideOneToTwentyStops) {
    const Levels bad[] = {
        oneFactor({1, 1, 0, 2}),
        oneFactor({1, 1, 21, 2}),
        {{1, 1}, {1, 21}, {2, 1}, {2, 2}},
        {{1, 1, 1}, {1, 1, 0}, {2, 1, 1}, {2, 1, 2}},
    };
    for (const Levels& lv : bad) {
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
    LeveneWork W;
    Vec<Real> X{"X", 5000};
    Vec<Int2> G{"G", 5000};
    Real FLEV = Real(-1.0f);
    int NDFB = 0, NDFW = 0, LEV = 1;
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
    EXPECT_EQ(r.FLEV.f(), 0.0f);
    EXPECT_EQ(r.NDFB, 1);
    EXPECT_EQ(r.NDFW, 4);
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
    EXPECT_NEAR(r.FLEV.f(), (1197.0 / 392.0) / (24.75 / 4.0), 1e-5);
}

GTEST_TEST(Levene, ZeroWithinGroupsGivesNoNumber) {
    // Deviations all 1: the within-groups sum of squares is 0 and so is
    // the between-groups one.
    LeveneRun r({1, 1, 1, 1, 2, 2, 2, 2}, {1, 1, 3, 3, 5, 5, 7, 7}, 2);
    EXPECT_TRUE(isNaN(r.FLEV) || std::isinf(r.FLEV.f()));
}

GTEST_TEST(Levene, MoreThanHundredGroupsIsNotPossible) {
    LeveneRun r({1, 2}, {1, 2}, 101);
    EXPECT_EQ(r.LEV, 0);
    EXPECT_EQ(r.FLEV.f(), -1.0f);  // left alone
}

// -------------------------------------------------------------------------
// Residuals.

std::vector<float> residuals(const Levels& lv, const std::vector<float>& x, int NT) {
    Analysis r(lv, x);
    auto S = std::make_unique<ResidState>();
    Vec<Real> RES("RES", 5000);
    RESID(*S, r.IG, r.X, r.NCASE, r.NF, NT, RES);
    std::vector<float> out;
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
    ASSERT_EQ(got.size(), c.res.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.res[k], 2e-6) << "case " << k + 1;
}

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
// Transformations.

GTEST_TEST(Transform, ValuesAndRefusals) {
    struct Case {
        int ITRAN;
        float x;
        bool ok;
        double want;  // by hand, or the double-precision function
    };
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
        bool ok = transform(c.ITRAN, X);
        EXPECT_EQ(ok, c.ok) << c.ITRAN << " of " << c.x;
        if (c.ok) {
            EXPECT_NEAR(X.f(), c.want, 1e-6 * std::max(1.0, std::fabs(c.want))) << c.ITRAN << " of " << c.x;
        } else {
            EXPECT_EQ(X.f(), c.x);
        }
    }
}

}  // namespace
}  // namespace kx::anova
