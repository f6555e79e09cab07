// The fast paths of the analysis against the plain code they stand beside:
// the Levene medians by selection against the full sort, and the
// randomized tests spread over threads against the plain loop, on data
// sets with ties, signed zeros, the not-a-number of 0/0, infinities and
// groups of one and two cases, cut into work in several ways.
// The routine of the sums of squares is called TEST: gtest's macro of that
// name is left undefined and GTEST_TEST used instead.
#define GTEST_DONT_DEFINE_TEST 1
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anova.h"
#include "capture.h"
#include "expect_stop.h"
#include "levels.h"
#include "random.h"

namespace kx::anova {
namespace {

using kx::testing::captured;

std::uint32_t bits(Real r) { return std::bit_cast<std::uint32_t>(r.f()); }

const Real kNaN = Real(0.0f) / Real(0.0f);
const float kInf = std::numeric_limits<float>::infinity();

unsigned gSeed = 12345;
unsigned next() { return gSeed = gSeed * 1103515245u + 12345u; }

// -------------------------------------------------------------------------
// Levene medians.

struct Groups {
    const char* name;
    std::vector<int> group;  // of each case, 1..NC
    std::vector<Real> x;
    int NC;
};

// Groups of the given sizes, cases interleaved, values from `value`.
template <class F>
Groups interleaved(const char* name, const std::vector<int>& sizes, F value) {
    Groups g{name, {}, {}, static_cast<int>(sizes.size())};
    std::vector<int> left = sizes;
    for (bool any = true; any;) {
        any = false;
        for (std::size_t j = 0; j < left.size(); ++j)
            if (left[j] > 0) {
                --left[j];
                g.group.push_back(static_cast<int>(j) + 1);
                g.x.push_back(value());
                any = true;
            }
    }
    return g;
}

std::vector<Groups> leveneSets() {
    std::vector<Groups> sets;
    sets.push_back(interleaved("ties", {5, 6, 7, 8}, [] { return real(static_cast<int>((next() >> 8) % 3u)); }));
    sets.push_back(interleaved("signed zeros", {4, 5, 6}, [] {
        const unsigned r = next() >> 8;
        return r % 4 == 0 ? Real(-0.0f) : r % 4 == 1 ? Real(0.0f) : r % 4 == 2 ? Real(1.0f) : Real(-1.0f);
    }));
    sets.push_back(interleaved("not a number", {3, 4, 5, 6}, [] {
        const unsigned r = next() >> 8;
        return r % 3 == 0 ? kNaN : r % 3 == 1 ? abs(kNaN) : real(static_cast<int>(r % 7));
    }));
    sets.push_back(interleaved("infinities", {4, 5, 3}, [] {
        const unsigned r = next() >> 8;
        return r % 3 == 0 ? Real(kInf) : r % 3 == 1 ? Real(-kInf) : real(static_cast<int>(r % 5));
    }));
    sets.push_back(interleaved("one and two cases", {1, 2, 3, 1, 2, 4}, [] {
        return real(static_cast<int>(next() >> 8 & 255u)) * Real(0.125f);
    }));
    sets.push_back(interleaved("even sizes", {2, 4, 6, 100}, [] {
        return real(static_cast<int>(next() >> 8 & 1023u) - 512) * Real(0.01f);
    }));
    sets.push_back(interleaved("ten groups of 500", std::vector<int>(10, 500), [] {
        return real(static_cast<int>(next() >> 8 & 65535u)) * Real(1.0e-3f);
    }));
    return sets;
}

GTEST_TEST(LeveneMedians, SelectionGivesTheValuesOfTheSort) {
    for (const Groups& g : leveneSets()) {
        const int NCASE = static_cast<int>(g.x.size());
        Vec<Real> X("X", 5000);
        Vec<Int2> IG("IG", 5000);
        for (int I = 1; I <= NCASE; ++I) {
            X(I) = g.x[I - 1];
            IG(I) = static_cast<Int2>(g.group[I - 1]);
        }
        auto sorted = std::make_unique<LeveneWork>(), selected = std::make_unique<LeveneWork>();
        sorted->select = false;
        Real FLEV1 = Real(-1.0f), FLEV2 = Real(-1.0f);
        int NDFB1 = 0, NDFW1 = 0, LEV1 = 1, NDFB2 = 0, NDFW2 = 0, LEV2 = 1;
        LEVENE(*sorted, NCASE, g.NC, X, IG, FLEV1, NDFB1, NDFW1, LEV1);
        LEVENE(*selected, NCASE, g.NC, X, IG, FLEV2, NDFB2, NDFW2, LEV2);
        EXPECT_EQ(bits(FLEV2), bits(FLEV1)) << g.name;
        EXPECT_EQ(NDFB2, NDFB1);
        EXPECT_EQ(NDFW2, NDFW1);
        EXPECT_EQ(LEV2, LEV1);
        // The deviations show the medians case by case.
        for (int I = 1; I <= NCASE; ++I) ASSERT_EQ(bits(selected->XD(I)), bits(sorted->XD(I))) << g.name << " " << I;
    }
}

// -------------------------------------------------------------------------
// The randomized tests.

struct Design {
    const char* name;
    Levels levels;
    std::vector<Real> x;
};

// Every combination of the level counts, `rep` cases per cell, values from
// `value`.
template <class F>
Design design(const char* name, const std::vector<int>& nl, int rep, F value) {
    Design d{name, crossed(nl, rep), {}};
    for (std::size_t k = 0; k < d.levels.size(); ++k) d.x.push_back(value());
    return d;
}

std::vector<Design> designs() {
    std::vector<Design> all;
    all.push_back(design("one factor, ties", {3}, 4, [] { return real(static_cast<int>(next() >> 8 & 3u)); }));
    all.push_back({"one factor, groups of 3, 2 and 1", {{1}, {1}, {2}, {1}, {2}, {3}}, {}});
    for (int k = 0; k < 6; ++k) all.back().x.push_back(real(static_cast<int>(next() >> 8 & 15u)));
    all.push_back(design("two factors, signed zeros", {3, 2}, 3, [] {
        const unsigned r = next() >> 8;
        return r % 3 == 0 ? Real(-0.0f) : r % 3 == 1 ? Real(0.0f) : real(static_cast<int>(r % 9) - 4);
    }));
    all.push_back(design("two factors, one value per cell", {4, 3}, 1,
                          [] { return real(static_cast<int>(next() >> 8 & 63u)) * Real(0.5f); }));
    all.push_back(design("three factors", {2, 3, 2}, 3,
                          [] { return real(static_cast<int>(next() >> 8 & 1023u)) * Real(0.01f); }));
    all.push_back(design("one factor, all zero", {3}, 3, [] { return Real(0.0f); }));
    all.push_back(design("ten groups of 500", {10}, 500,
                          [] { return real(static_cast<int>(next() >> 8 & 65535u)) * Real(1.0e-4f); }));
    return all;
}

struct Outcome {
    kx::testing::Captured out;
    std::vector<std::uint32_t> x;
    RandState after;
};

// The levels and values of a design, the state of a path and the seed,
// ready for ANOVA.
struct AnovaInput {
    int NCASE, NF;
    Mat<Int2> IG{"IG", 5000, 3};
    Vec<Real> X{"X", 5000};
    std::unique_ptr<AnovaState> S = std::make_unique<AnovaState>();

    AnovaInput(const Design& d, bool fast, const ShufflePlan& plan)
        : NCASE(static_cast<int>(d.x.size())), NF(static_cast<int>(d.levels[0].size())) {
        for (int I = 1; I <= NCASE; ++I) {
            for (int J = 1; J <= NF; ++J) IG(I, J) = static_cast<Int2>(d.levels[I - 1][J - 1]);
            X(I) = d.x[I - 1];
        }
        S->fast = fast;
        S->test.levene.select = fast;
        S->plan = plan;
        RAND.seed(2718);
    }
};

Outcome runAnova(const Design& d, int NRAND, int ISKIP, int IOPT, bool fast, const ShufflePlan& plan) {
    AnovaInput in(d, fast, plan);
    const int NCASE = in.NCASE;
    Vec<Real>& X = in.X;
    Outcome o;
    o.out = captured([&] { ANOVA(*in.S, in.IG, X, NCASE, in.NF, NRAND, ISKIP, IOPT); });
    for (int I = 1; I <= NCASE; ++I) o.x.push_back(bits(X(I)));
    o.after = RAND;
    return o;
}

GTEST_TEST(RandomizedTests, SpreadOverThreadsGiveThePlainLinesAndCounts) {
    const ShufflePlan plans[] = {{1, 0, 0}, {2, 1, 1}, {3, 7, 2}, {8, 0, 0}};
    for (const Design& d : designs())
        for (int NRAND : {1, 2, 41})
            for (int IOPT : {1, 2}) {
                const int ISKIP = d.x.size() > 100 ? 10 : 1;
                const Outcome plain = runAnova(d, NRAND, ISKIP, IOPT, false, {});
                for (const ShufflePlan& plan : plans) {
                    const std::string where = std::string(d.name) + ", NRAND " + std::to_string(NRAND) + ", IOPT " +
                                              std::to_string(IOPT) + ", threads " + std::to_string(plan.threads) +
                                              ", wave " + std::to_string(plan.wave);
                    const Outcome fast = runAnova(d, NRAND, ISKIP, IOPT, true, plan);
                    EXPECT_EQ(fast.out.console, plain.out.console) << where;
                    EXPECT_EQ(fast.out.log, plain.out.log) << where;
                    EXPECT_EQ(fast.x, plain.x) << where;
                    EXPECT_EQ(fast.after.word1, plain.after.word1) << where;
                    EXPECT_EQ(fast.after.word2, plain.after.word2) << where;
                    EXPECT_EQ(fast.after.word3, plain.after.word3) << where;
                }
            }
}

// An infinity among the values (the reciprocal of a value below the
// smallest REAL) makes the mean infinite: centred on it, the values are
// -inf and, the infinity itself, inf - inf, so that the sum of squares of X
// is not a number.  The observed test ends the run, on the fast path as on
// the plain one, before anything is written.
GTEST_TEST(RandomizedTestsDeathTest, AnInfinityEndsTheRunOnEitherPath) {
    Design d = design("one factor, an infinity", {2}, 4, [] { return Real(1.0f); });
    d.x[5] = Real(kInf);
    for (bool fast : {false, true}) {
        AnovaInput in(d, fast, {3, 7, 2});
        EXPECT_ERROR_STOP(ANOVA(*in.S, in.IG, in.X, in.NCASE, in.NF, 41, 1, 1),
                          "MA-05 Sum of squares of X not finite: values too large for single precision "
                          "\\[SXX = -nan\\]\r");
    }
}

}  // namespace
}  // namespace kx::anova
