// Complete enumeration of sign patterns.  Expected values are worked out by
// hand in the comments; the fast enumeration is held against the
// pattern-by-pattern loop on data chosen so that the rounding of every sum
// matters.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "count.h"
#include "fixtures.h"

namespace kx {
namespace {

using namespace fixtures;

using Enumerate = void (*)(Span<Real>, int, Real&, Real&, Real&, int, int);
const Enumerate kBoth[] = {COUNT, countPlain};

Percentages enumerate(Enumerate f, std::vector<Real> D) {
    Real PLE, PGE, PABS;
    f(span(D), static_cast<int>(D.size()), PLE, PGE, PABS, 0, 1);
    return {PLE.f(), PGE.f(), PABS.f()};
}

// ---------------------------------------------------------------------------
// Complete enumeration, on sums worked out by hand.

struct EnumCase {
    const char* what;
    std::vector<Real> D;
    Percentages want;
};

TEST(Count, PercentagesOfHandWorkedSums) {
    const EnumCase cases[] = {
        // Sums 6 4 2 0 0 -2 -4 -6: 8 at most 6, 1 at least 6, 2 as far from 0.
        {"1 2 3", reals({1.0f, 2.0f, 3.0f}), {100.0f, 12.5f, 25.0f}},
        // Sums 0 -2 -4 -6 6 4 2 0: five at most 0, five at least 0, all
        // eight at least as far from zero as 0.
        {"observed sum 0", reals({1.0f, 2.0f, -3.0f}), {62.5f, 62.5f, 100.0f}},
        // Sums -6 ... 6 in the reverse order: the observed sum is the lowest.
        {"-1 -2 -3", reals({-1.0f, -2.0f, -3.0f}), {12.5f, 100.0f, 25.0f}},
        // Sums 300, 100, 100, -100, 100, -100, -100, -300.  The sum equal to
        // the observed one counts although 300 + 1.0E-5 is 300 in single
        // precision (a fixed tolerance would give 87.5, 0 and 0).
        {"large sum", reals({100.0f, 100.0f, 100.0f}), {100.0f, 12.5f, 25.0f}},
        {"large negative sum", reals({-100.0f, -100.0f, -100.0f}), {12.5f, 100.0f, 25.0f}},
        // One pattern, the empty sum 0 against itself.
        {"no values", {}, {100.0f, 100.0f, 100.0f}},
        // Sums 5 and -5.
        {"one value", reals({5.0f}), {100.0f, 50.0f, 100.0f}},
    };
    for (const EnumCase& c : cases) {
        for (Enumerate f : kBoth) {
            SCOPED_TRACE(std::string(c.what) + (f == COUNT ? " (COUNT)" : " (plain loop)"));
            Percentages p = enumerate(f, c.D);
            EXPECT_EQ(p.PLE, c.want.PLE);
            EXPECT_EQ(p.PGE, c.want.PGE);
            EXPECT_EQ(p.PABS, c.want.PABS);
        }
    }
}

TEST(Count, HandsBackTheDataBitForBit) {
    const std::vector<Real> given = reals({1.5f, -0.0f, 0.0f, -2.25f, 1.0E-30f});
    for (Enumerate f : kBoth) {
        std::vector<Real> D = given;
        Real PLE, PGE, PABS;
        f(span(D), 5, PLE, PGE, PABS, 0, 1);
        for (std::size_t k = 0; k < D.size(); ++k) EXPECT_EQ(bits(D[k]), bits(given[k])) << "value " << k + 1;
    }
}

TEST(Count, ListsRunningCountsEverySkipthPattern) {
    // 1 2 3 with ISKIP = 3: rows after patterns 3 and 6 (sums 6 4 2 | 0 0 -2).
    const std::string heading =
        "\r\n Total Number of Possibilities =         8\r\n\r\n"
        " Comparison of Randomization Sums with Observed\r\n"
        "                  <=        >=   2-sided\r\n"
        "     Count      Obs.      Obs.     count\r\n"
        " =======================================\r\n";
    const std::string rows =
        "         3         3         1         1\r\n"
        "         6         6         1         1\r\n";
    for (Enumerate f : kBoth) {
        std::vector<Real> D = reals({1.0f, 2.0f, 3.0f});
        Real PLE, PGE, PABS;
        Capture cap;
        f(span(D), 3, PLE, PGE, PABS, 1, 3);
        EXPECT_EQ(cap.console(), heading + rows);
        EXPECT_EQ(cap.log(), heading + rows);
    }
}

TEST(Count, SilentWithoutThePrintFlag) {
    for (Enumerate f : kBoth) {
        std::vector<Real> D = reals({1.0f, 2.0f, 3.0f});
        Real PLE, PGE, PABS;
        Capture cap;
        f(span(D), 3, PLE, PGE, PABS, 0, 1);
        EXPECT_EQ(cap.console(), "");
        EXPECT_EQ(cap.log(), "");
    }
}

// An infinity of each sign among the values (paired differences of values
// near the largest REAL): the observed sum is not a number and was compared
// with nothing, so its three levels are not numbers either (counts from 0
// would read as 0).  An infinite sum is a number and keeps its percentages:
// inf, 1 gives the sums inf, -inf, inf, -inf and the tolerance inf the
// bounds inf, inf - inf and inf - inf, so 2 sums lie below the first and all
// 4 above the others.
TEST(Count, ASumThatIsNotANumberHasNoLevels) {
    for (Enumerate f : kBoth) {
        SCOPED_TRACE(f == COUNT ? "COUNT" : "plain loop");
        const Percentages p = enumerate(f, reals({kInf, 1.0f, -kInf}));
        EXPECT_TRUE(std::isnan(p.PLE));
        EXPECT_TRUE(std::isnan(p.PGE));
        EXPECT_TRUE(std::isnan(p.PABS));
        const Percentages q = enumerate(f, reals({kInf, 1.0f}));
        EXPECT_EQ(q.PLE, 50.0f);
        EXPECT_EQ(q.PGE, 100.0f);
        EXPECT_EQ(q.PABS, 100.0f);
    }
}

TEST(Count, Tolerance) {
    EXPECT_EQ(tolerance(Real(0.0f)).f(), 1.0E-5f);
    EXPECT_EQ(tolerance(Real(10.0f)).f(), 1.0E-5f);  // a millionth of 10 rounds to 1.0E-5
    EXPECT_EQ(tolerance(Real(300.0f)).f(), 1.0E-6f * 300.0f);
    EXPECT_GT(tolerance(Real(300.0f)).f(), 2.9E-4f);
}

// ---------------------------------------------------------------------------
// The fast enumeration against the pattern-by-pattern loop.

std::vector<Fixture> fixtures() {
    std::vector<Fixture> f;
    f.push_back({"mixed magnitudes 15", mixedMagnitudes(15, 1)});
    f.push_back({"mixed magnitudes 11", mixedMagnitudes(11, 2)});
    f.push_back({"mixed magnitudes 2", mixedMagnitudes(2, 3)});
    // Whole numbers: many sums equal the observed one exactly.
    f.push_back({"ties", reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 3, 2})});
    // A negative observed sum: all three bounds below zero.
    f.push_back({"negative sum", reals({-1.5f, -2.25f, 3.0f, -4.0f, -0.5f, -7.0f, 1.0f, -2.0f, -2.0f, 0.75f, -3.0f})});
    // Zeros of both signs among the values.
    f.push_back({"signed zeros", reals({0.5f, -0.0f, 0.25f, 0.0f, -0.75f, 0.0f, 1.0f, -0.0f, 0.5f})});
    // A large observed sum: the tolerance scales with it.
    f.push_back({"large sum", reals({1000.1f, 999.9f, 1234.5f, 17.25f, 0.001f, 3000.3f, 2.5f, 2.5f, 250.0f})});
    // Sums that overflow to infinity.
    f.push_back({"overflow", reals({3.0E38f, 3.0E38f, 2.0E38f, 1.0f, -2.0E38f, 5.0f})});
    // Infinite values of opposite signs meet in many sums: the 0/0 values
    // that follow must be ordered as in the plain loop.
    f.push_back({"infinite values", reals({2.5f, kInf, -1.0f, kInf, 3.0f})});
    f.push_back({"one value", reals({-7.25f})});
    f.push_back({"no values", {}});
    return f;
}

template <class F>
Outcome runEnumeration(std::vector<Real> D, int ICALL, int ISKIP, F enumerateWith) {
    return outcomeOf(std::move(D), [&](Span<Real> d, int N, Real& PLE, Real& PGE, Real& PABS) {
        enumerateWith(d, N, PLE, PGE, PABS, ICALL, ISKIP);
    });
}

TEST(Count, FastEnumerationMatchesThePlainLoop) {
    const EnumPlan plans[] = {
        {},                           // as the program runs it
        {3, 4, 5},                    // many small chunks, a wave every few rows
        {0, 3, 1},                    // one pattern per chunk
        {5, 1, std::int64_t{1} << 20},  // one thread
        {30, 8, 2},                   // one chunk holding everything
    };
    for (const Fixture& fx : fixtures()) {
        for (int ICALL : {1, 0}) {
            for (int ISKIP : {1, 7, 1000}) {
                if (ICALL == 0 && ISKIP != 1) continue;
                if (ICALL == 1 && ISKIP == 1 && fx.D.size() > 12) continue;  // ISKIP 7 lists them often enough
                const Outcome want = runEnumeration(fx.D, ICALL, ISKIP, countPlain);
                for (const EnumPlan& plan : plans) {
                    SCOPED_TRACE(std::string(fx.what) + ", ICALL " + std::to_string(ICALL) + ", ISKIP " +
                                 std::to_string(ISKIP) + ", chunk bits " + std::to_string(plan.chunkBits) +
                                 ", threads " + std::to_string(plan.threads));
                    expectSameOutcome(runEnumeration(fx.D, ICALL, ISKIP, [&](auto&&... a) { countFast(a..., plan); }),
                                      want);
                }
            }
        }
    }
}

// The sum of pattern b (from 0) in index order, or in reverse order.
Real patternSum(const std::vector<Real>& D, std::uint32_t b, bool reverse) {
    Real s = 0.0f;
    const int n = static_cast<int>(D.size());
    for (int k = 0; k < n; ++k) {
        int j = reverse ? n - 1 - k : k;
        s += ((b >> j) & 1u) ? -D[static_cast<std::size_t>(j)] : D[static_cast<std::size_t>(j)];
    }
    return s;
}

TEST(Count, FixturesReachTheEdgesTheyAreMeantFor) {
    // In the mixed data the order of the additions shows in the sums: an
    // enumeration that added in another order would not go unnoticed.
    const std::vector<Real> mixed = mixedMagnitudes(11, 2);
    int differ = 0;
    for (std::uint32_t b = 0; b < (1u << 11); ++b) differ += patternSum(mixed, b, false) != patternSum(mixed, b, true);
    EXPECT_GT(differ, 100);
    // Sums of the large data overflow; the infinite values give 0/0 values.
    const std::vector<Real> big = reals({3.0E38f, 3.0E38f, 2.0E38f, 1.0f, -2.0E38f, 5.0f});
    int inf = 0;
    for (std::uint32_t b = 0; b < (1u << big.size()); ++b) inf += std::isinf(patternSum(big, b, false).f());
    EXPECT_GT(inf, 0);
    const std::vector<Real> infinite = reals({2.5f, kInf, -1.0f, kInf, 3.0f});
    int nan = 0;
    for (std::uint32_t b = 0; b < (1u << infinite.size()); ++b) nan += isNaN(patternSum(infinite, b, false));
    EXPECT_GT(nan, 0);
}

}  // namespace
}  // namespace kx
