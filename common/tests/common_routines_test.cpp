// Random numbers, permutation, sorting, the run log, the data file and the
// settings rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datafile.h"
#include "text_source.h"
#include "transcript.h"
#include "expect_stop.h"
#include "intake.h"
#include "logfil.h"
#include "moments.h"
#include "random.h"
#include "settings.h"
#include "sort.h"

namespace fs = std::filesystem;

namespace kx {
namespace {

// ---------------------------------------------------------------------------
// RANDOM

struct Draw {
    std::uint32_t bits;
    int w1, w2, w3;
};

TEST(Random, ReproducesTheKnownStreams) {
    RAND.seed(1);
    const Draw fromOne[] = {{0x3C8AB2AFu, 171, 172, 170}, {0x3F652F5Cu, 29241, 29584, 28900},
                            {0x3DE45570u, 5826, 27179, 674}};
    for (const Draw& d : fromOne) {
        Real r = RANDOM();
        EXPECT_EQ(std::bit_cast<std::uint32_t>(r.f()), d.bits);
        EXPECT_EQ(RAND.word1, d.w1);
        EXPECT_EQ(RAND.word2, d.w2);
        EXPECT_EQ(RAND.word3, d.w3);
    }
    RAND.seed(12345);
    EXPECT_EQ(RANDOM().f(), 0.012037039f);
    EXPECT_EQ(RAND.word1, 22434);
    EXPECT_EQ(RAND.word2, 1850);
    EXPECT_EQ(RAND.word3, 6363);
    RAND.seed(30000);
    EXPECT_EQ(RANDOM().f(), 0.92718601f);
    EXPECT_EQ(RAND.word1, 14539);
    EXPECT_EQ(RAND.word2, 7810);
    EXPECT_EQ(RAND.word3, 5736);
}

TEST(Random, StaysInTheUnitInterval) {
    RAND.seed(777);
    for (int k = 0; k < 100000; ++k) {
        Real r = RANDOM();
        ASSERT_TRUE(r >= Real(0.0f) && r < Real(1.0f));
    }
}

TEST(Random, BlocksAndJumpsFollowTheSameStream) {
    // Lengths past the cycle of word 1 (30268 draws) cover its wrap.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{30268}, std::size_t{40000}}) {
        RandState one, block, jump;
        one.seed(29999);
        block = jump = one;
        std::vector<Real> r(n);
        RANDOMS(block, r.data(), n);
        for (std::size_t k = 0; k < n; ++k) {
            Real d = RANDOM(one);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(d.f()), std::bit_cast<std::uint32_t>(r[k].f())) << k;
        }
        jump = ahead(jump, n);
        EXPECT_EQ(one.word1, block.word1);
        EXPECT_EQ(one.word3, block.word3);
        EXPECT_EQ(one.word1, jump.word1);
        EXPECT_EQ(one.word2, jump.word2);
        EXPECT_EQ(one.word3, jump.word3);
    }
}

// a**n x w mod m by plain squaring over all the bits of n.
std::int32_t powerTimes(std::int64_t a, std::int64_t m, std::uint64_t n, std::int32_t w) {
    std::int64_t result = w % m, base = a % m;
    for (; n != 0; n >>= 1, base = base * base % m)
        if (n & 1u) result = result * base % m;
    return static_cast<std::int32_t>(result);
}

TEST(Random, JumpsFarAhead) {
    // As far as the largest sampling goes (16,777,215 patterns of 5,000
    // draws) and beyond, in one jump or in two.
    RandState s;
    s.seed(321);
    for (std::uint64_t n : {std::uint64_t{30268}, std::uint64_t{30306} * 30322, std::uint64_t{16777215} * 5000,
                            std::uint64_t{1} << 62}) {
        const RandState far = ahead(s, n);
        EXPECT_EQ(far.word1, powerTimes(171, 30269, n, s.word1)) << n;
        EXPECT_EQ(far.word2, powerTimes(172, 30307, n, s.word2)) << n;
        EXPECT_EQ(far.word3, powerTimes(170, 30323, n, s.word3)) << n;
        const RandState twice = ahead(ahead(s, n / 3), n - n / 3);
        EXPECT_EQ(twice.word1, far.word1);
        EXPECT_EQ(twice.word2, far.word2);
        EXPECT_EQ(twice.word3, far.word3);
    }
}

// The word w with a x w mod m = 1: the last word of the cycle before 1.
std::int32_t beforeOne(std::int32_t a, std::int32_t m) {
    for (std::int32_t w = 1; w < m; ++w)
        if (a * w % m == 1) return w;
    return 0;
}

// n draws by blocks of the given lengths (repeated) against n single draws,
// bit for bit, and the states after both.
void expectBlocksFollowRandom(RandState start, std::size_t n, const std::vector<std::size_t>& lengths) {
    RandState one = start, block = start;
    std::vector<Real> r;
    std::size_t done = 0;
    for (std::size_t b = 0; done < n; ++b) {
        const std::size_t len = std::min(lengths[b % lengths.size()], n - done);
        r.assign(len, Real(2.0f));
        RANDOMS(block, r.data(), len);
        for (std::size_t k = 0; k < len; ++k) {
            const Real d = RANDOM(one);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(d.f()), std::bit_cast<std::uint32_t>(r[k].f()))
                << "draw " << done + k << " from words " << start.word1 << " " << start.word2 << " " << start.word3;
        }
        done += len;
        ASSERT_EQ(one.word1, block.word1);
        ASSERT_EQ(one.word2, block.word2);
        ASSERT_EQ(one.word3, block.word3);
    }
}

TEST(Random, BlocksMatchSingleDrawsOverLongStreams) {
    // Three million draws pass every word round its cycle about a hundred
    // times; block lengths short and long, odd and even.
    RandState s;
    s.seed(12345);
    expectBlocksFollowRandom(s, 3000000, {1, 2, 3, 4096, 4097, 30268, 100000, 5, 777777});
    s.seed(1);
    expectBlocksFollowRandom(s, 200000, {200000});
}

TEST(Random, BlocksMatchSingleDrawsAtTheWrapOfEachWord) {
    // States whose next word is 1 (the start of a cycle), one word at a time
    // and all three at once, and words at the top of their range.
    const std::int32_t last1 = beforeOne(171, 30269), last2 = beforeOne(172, 30307), last3 = beforeOne(170, 30323);
    const RandState starts[] = {{last1, 500, 600},  {700, last2, 800},     {900, 1000, last3},
                                {last1, last2, last3}, {30268, 30306, 30322}, {1, 1, 1}};
    for (const RandState& start : starts)
        for (const std::vector<std::size_t>& lengths : {std::vector<std::size_t>{1}, {2, 7}, {30330}})
            expectBlocksFollowRandom(start, 30330 * 2 + 5, lengths);
    // Each word wraps in the middle of one long block too.
    for (std::size_t skip : {30268u - 17u, 30306u - 17u, 30322u - 17u}) {
        RandState s;
        s.seed(4242);
        for (std::size_t k = 0; k < skip; ++k) RANDOM(s);
        expectBlocksFollowRandom(s, 64, {64});
    }
}

TEST(Random, BlocksFromAStateOutsideTheCyclesDrawOneByOne) {
    // The state before seeding is all zeros: every draw is 0, as RANDOM
    // gives it.
    RandState zero;
    std::vector<Real> r(10, Real(1.0f));
    RANDOMS(zero, r.data(), r.size());
    for (Real d : r) EXPECT_EQ(std::bit_cast<std::uint32_t>(d.f()), 0u);
    EXPECT_EQ(zero.word1, 0);
    expectBlocksFollowRandom(RandState{40000, 30307, 5}, 1000, {1000});
}

TEST(Random, HalvesMarkTheDrawsBelowOneHalf) {
    // halves against RANDOM(s) < 0.5: the bit set exactly at the draws below
    // 0.5 and the other bits left as they were, the same state after; over
    // long streams, across the wrap of each word, and from states outside
    // the cycles (drawn one by one).
    const std::int32_t last1 = beforeOne(171, 30269), last2 = beforeOne(172, 30307), last3 = beforeOne(170, 30323);
    RandState seeded;
    seeded.seed(12345);
    const RandState starts[] = {seeded, {last1, last2, last3}, {30268, 30306, 30322}, {0, 0, 0}, {40000, 30307, 5}};
    constexpr std::uint32_t kOthers = 0x5A5A0F0Fu, kBit = 1u << 21;
    static_assert((kOthers & kBit) == 0);
    for (const RandState& start : starts) {
        RandState one = start, block = start;
        std::size_t below = 0, done = 0;
        for (std::size_t len : {1u, 3u, 4097u, 30330u, 40000u}) {
            std::vector<std::uint32_t> flags(len, kOthers);
            halves(block, flags.data(), len, kBit);
            for (std::size_t k = 0; k < len; ++k) {
                const bool half = RANDOM(one) < Real(0.5f);
                below += half;
                ASSERT_EQ(flags[k], half ? kOthers | kBit : kOthers) << "draw " << done + k << " from words "
                                                                    << start.word1 << " " << start.word2 << " "
                                                                    << start.word3;
            }
            done += len;
            ASSERT_EQ(one.word1, block.word1);
            ASSERT_EQ(one.word2, block.word2);
            ASSERT_EQ(one.word3, block.word3);
        }
        // Both outcomes occur (from the zero state every draw is 0).
        EXPECT_GT(below, 0u);
        if (start.word1 != 0) {
            EXPECT_LT(below, done);
        }
    }
}

// ---------------------------------------------------------------------------
// PERMUT

TEST(Permut, ShortVectorsDrawNothing) {
    Vec<Real> X("X", 3);
    X(1) = 5.0f;
    for (int n : {0, 1}) {
        RAND.seed(1);
        PERMUT<Real>(X, n);
        EXPECT_EQ(RAND.word1, 1);
        EXPECT_EQ(X(1).f(), 5.0f);
    }
}

TEST(Permut, TwoElementsExchangeOnADrawBelowOneHalf) {
    struct Case {
        int seed;
        bool exchanged;  // first draws 0.0169 and 0.9272
    } cases[] = {{1, true}, {30000, false}};
    for (const Case& c : cases) {
        Vec<Real> X("X", 2);
        X(1) = 1.0f;
        X(2) = 2.0f;
        RAND.seed(c.seed);
        PERMUT<Real>(X, 2);
        EXPECT_EQ(X(1).f(), c.exchanged ? 2.0f : 1.0f);
        EXPECT_NE(RAND.word1, c.seed);  // one draw made
    }
}

TEST(Permut, ThreeElementsFromSeedOneAndCallsAccumulate) {
    // Draws 0.01693 (K=3: J=1) and 0.89525 (K=2: J=2): 1 2 3 becomes 3 2 1.
    Vec<Real> X("X", 3);
    Vec<int> I("I", 3);
    for (int k = 1; k <= 3; ++k) {
        X(k) = real(k);
        I(k) = k;
    }
    RAND.seed(1);
    PERMUT<Real>(X, 3);
    EXPECT_EQ(X(1).f(), 3.0f);
    EXPECT_EQ(X(2).f(), 2.0f);
    EXPECT_EQ(X(3).f(), 1.0f);
    RAND.seed(1);
    PERMUT<int, Real>(I, 3);  // integers exchanged through a REAL
    EXPECT_EQ(I(1), 3);
    EXPECT_EQ(I(3), 1);
    // The next call continues from 3 2 1 with the third draw 0.11149 (K=3: J=1).
    PERMUT<int, Real>(I, 3);
    EXPECT_EQ(I(1), 1);
    EXPECT_EQ(I(3), 3);
}

TEST(Permut, DrawsMadeBeforehandGiveTheSameOrder) {
    Vec<int> A("A", 50), B("B", 50);
    for (int k = 1; k <= 50; ++k) A(k) = B(k) = k;
    RAND.seed(4321);
    RandState s = RAND;
    std::vector<Real> r(49);
    for (int call = 0; call < 3; ++call) {
        PERMUT<int, Real>(A, 50);
        RANDOMS(s, r.data(), r.size());
        PERMUT<int, Real>(B, 50, r.data());
        for (int k = 1; k <= 50; ++k) ASSERT_EQ(A(k), B(k));
    }
}

// PERMUT draw by draw against PERMUT from exchanges worked out beforehand
// (held in `Index`), call after call, and the states after both.
template <class Index>
void expectExchangesFollowPermut(int N, std::size_t calls) {
    const std::size_t steps = static_cast<std::size_t>(N > 1 ? N - 1 : 0);
    Vec<Real> A("A", 5000), B("B", 5000);
    for (int k = 1; k <= N; ++k) A(k) = B(k) = real(k) * Real(0.5f);
    RandState one, before;
    one.seed(777);
    before = one;
    std::vector<Index> J(calls * steps);
    exchangePartners(before, N, calls, J.data());
    for (std::size_t call = 0; call < calls; ++call) {
        RAND = one;
        PERMUT<Real>(A, N);
        one = RAND;
        PERMUT<Real>(B, N, J.data() + call * steps);
        for (int k = 1; k <= N; ++k) ASSERT_EQ(A(k).f(), B(k).f()) << "N " << N << " call " << call;
    }
    EXPECT_EQ(one.word1, before.word1) << N;
    EXPECT_EQ(one.word2, before.word2) << N;
    EXPECT_EQ(one.word3, before.word3) << N;
}

TEST(Permut, ExchangesWorkedOutBeforehandGiveTheSameOrder) {
    // Calls that end inside a block of draws and calls longer than one.
    struct Case {
        int N;
        std::size_t calls;
    } cases[] = {{0, 3}, {1, 3}, {2, 9}, {3, 40}, {6, 1000}, {50, 30}, {4097, 3}, {5000, 7}};
    for (const Case& c : cases) {
        expectExchangesFollowPermut<std::uint16_t>(c.N, c.calls);
        expectExchangesFollowPermut<std::int32_t>(c.N, c.calls);
    }
}

TEST(PermutDeathTest, MoreElementsThanTheBoundStops) {
    Vec<Real> X("X", 5);
    EXPECT_ERROR_STOP(PERMUT<Real>(X, 6), "AB-01");
}

TEST(CaseDisplayDeathTest, ACaseBeyondTheVectorStoreStops) {
    // 504,251,715 cases of 20 values: the case's place overflows an int.
    Vec<Real> DATA("DATA", 100), X("X", 20);
    Intake in;
    in.NCASE = 504251715;
    in.NVAR = 20;
    in.ICASE = in.NCASE;
    Values v;
    EXPECT_ERROR_STOP(caseFromVector(DATA, X)(v, in), "AB-01");
    in.NCASE = 6;
    in.ICASE = 6;
    EXPECT_ERROR_STOP(caseFromVector(DATA, X)(v, in), "AB-01");
}

// ---------------------------------------------------------------------------
// SORT

TEST(MeanSD, TwoPassesKeepASmallSpreadAboutALargeMean) {
    // 1500.0, 1500.1, 1500.2 as floats: the deviations from the mean are
    // -h, 0, +h with h = 1500.2f - 1500.1f = 0.0999755859375, so the SD
    // (divisor 3) is h x sqrt(2/3).
    Vec<Real> x("x", 5);
    x(1) = 1500.0f;
    x(2) = 1500.1f;
    x(3) = 1500.2f;
    x(4) = 1.0E6f;  // beyond n: not used
    const MeanSD m = meanSD(x, 3);
    EXPECT_EQ(m.mean.f(), 1500.1f);
    EXPECT_EQ(m.sd.f(), static_cast<float>(0.0999755859375 * std::sqrt(2.0 / 3.0)));
    x(1) = 2.0f;
    x(2) = 2.0f;
    EXPECT_EQ(meanSD(x, 2).sd.f(), 0.0f);
}

// A variance formed from sums: a finite one below zero (rounding) is 0, a
// positive one or +inf is kept, and -inf or a not-a-number (sums beyond the
// largest REAL) ends the run at the square root it was formed for, in words
// that name whose variance it is.
TEST(CheckedVariance, RoundingBelowZeroIsZeroAndNoVarianceStops) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Kept {
        float var, want;
    };
    for (Kept k : {Kept{-1.0E-7f, 0.0f}, Kept{-0.0f, 0.0f}, Kept{-3.0E30f, 0.0f}, Kept{0.0f, 0.0f},
                   Kept{2.25f, 2.25f}, Kept{inf, inf}}) {
        const Real got = checkedVariance(Real(k.var), "the gaps");
        EXPECT_EQ(got.f(), k.want) << k.var;
        EXPECT_FALSE(std::signbit(got.f())) << k.var;
        const double gotDouble = checkedVariance(static_cast<double>(k.var));
        EXPECT_EQ(gotDouble, static_cast<double>(k.want)) << k.var;
        EXPECT_FALSE(std::signbit(gotDouble)) << k.var;
    }
    EXPECT_ERROR_STOP(checkedVariance(Real(-inf), "the gaps"),
                      "MA-01 Variance of the gaps not finite: values too large for single precision "
                      "\\[square root of -inf\\]\r");
    EXPECT_ERROR_STOP(checkedVariance(Real(inf) - Real(inf), [] { return std::string("sample 2"); }),
                      "MA-01 Variance of sample 2 not finite: values too large for single precision "
                      "\\[square root of -nan\\]\r");
    EXPECT_ERROR_STOP(checkedVariance(-std::numeric_limits<double>::infinity()), "MA-01");
    EXPECT_ERROR_STOP(checkedVariance(std::numeric_limits<double>::quiet_NaN()), "MA-01");
}

// The standard error of a coefficient: the square root of its variance; a
// variance that is not finite (sums beyond the largest REAL) or below zero
// (nearly dependent regressors) ends the run in words that say which, with
// the value as the detail.
TEST(StandardError, RootOfTheVarianceOrTheReasonThereIsNone) {
    EXPECT_EQ(standardError(Real(2.25f), "b(1)").f(), 1.5f);
    EXPECT_EQ(standardError(Real(0.0f), "b(1)").f(), 0.0f);
    EXPECT_ERROR_STOP(standardError(Real(-2.5f), "b(2)"),
                      "MA-01 Variance of coefficient b\\(2\\) below zero: the regressors are nearly dependent "
                      "\\[square root of -2\\.5\\]\r");
    EXPECT_ERROR_STOP(standardError(Real(-std::numeric_limits<float>::infinity()),
                                    [] { return std::string("Beta 3"); }),
                      "MA-01 Variance of coefficient Beta 3 not finite: values too large for single precision "
                      "\\[square root of -inf\\]\r");
}

// The standard error of a coefficient whose variance is +inf: squares
// beyond the largest REAL in the fit, no standard error.
TEST(StandardError, AnInfiniteVarianceStops) {
    EXPECT_ERROR_STOP(standardError(Real(std::numeric_limits<float>::infinity()), "X(2)"),
                      "MA-01 Variance of coefficient X\\(2\\) not finite: values too large for single precision "
                      "\\[square root of inf\\]\r");
}

// A sum of squares or products within the range of a REAL passes; one
// beyond it (an infinity, a not-a-number, a double above the largest
// REAL) ends the run with whose it is and its value.  At the small end a
// sum below the smallest normal REAL ends the run only when its values are
// not all zero, and the values are looked at only then.
TEST(SumsInRange, BeyondTheLargestOrLostBelowTheSmallest) {
    const float largest = std::numeric_limits<float>::max(), smallest = std::numeric_limits<float>::min();
    const float inf = std::numeric_limits<float>::infinity();
    auto neverAsked = [] {
        ADD_FAILURE() << "the values were looked at";
        return true;
    };
    finiteSum(largest, "S", "Sum of squares of Y");
    finiteSum(-largest, "S", "Sum of products of X(1) and Y");
    sumInRange(smallest, "S", "Sum of squares of Y", neverAsked);
    sumInRange(1.0E30, "S", "Sum of squares of Y", neverAsked);
    // Values all zero: a sum of 0 has lost nothing.
    sumNotLost(0.0, "S", "Sum of squares of Y", [] { return false; });
    finiteResult(1.0E300, "TDET", "Determinant", "double");

    EXPECT_ERROR_STOP(finiteSum(inf, "TSS", "Sum of squares of Y"),
                      "MA-05 Sum of squares of Y not finite: values too large for single precision \\[TSS = inf\\]\r");
    EXPECT_ERROR_STOP(finiteSum(Real(inf - inf).f(), "XDX(2,1)", [] { return std::string("Sum of products"); }),
                      "MA-05 Sum of products not finite: values too large for single precision "
                      "\\[XDX\\(2,1\\) = -nan\\]\r");
    // A sum held in double is shown as the double it is.
    EXPECT_ERROR_STOP(finiteSum(4.0E38, "SYY", "Sum of squares of the dependent distances"),
                      "MA-05 Sum of squares of the dependent distances not finite: values too large for single "
                      "precision \\[SYY = 4e\\+38\\]\r");
    EXPECT_ERROR_STOP(sumInRange(smallest / 2.0f, "XDX(1,1)", "Sum of squares of X(1)", [] { return true; }),
                      "MA-05 Sum of squares of X\\(1\\) lost: values too small for single precision "
                      "\\[XDX\\(1,1\\) = 5\\.877472e-39\\]\r");
    EXPECT_ERROR_STOP(sumNotLost(0.0, "SXX", "Sum of squares of X", [] { return true; }),
                      "MA-05 Sum of squares of X lost: values too small for single precision \\[SXX = 0\\]\r");
    EXPECT_ERROR_STOP(finiteResult(2.0 * largest, "BETA(1)", "Coefficient of X(1)"),
                      "MA-05 Coefficient of X\\(1\\) not finite: values too large for single precision "
                      "\\[BETA\\(1\\) = 6\\.805646932770577e\\+38\\]\r");
    EXPECT_ERROR_STOP(finiteResult(std::numeric_limits<double>::infinity(), "TDET", "Determinant", "double"),
                      "MA-05 Determinant not finite: values too large for double precision \\[TDET = inf\\]\r");
}

TEST(SumsInRange, AnyNonzeroLooksAtTheFirstN) {
    Vec<Real> x("x", 4);
    x(1) = -0.0f;
    x(2) = 0.0f;
    x(3) = 0.0f;
    x(4) = 1.0E-45f;  // beyond n = 3
    EXPECT_FALSE(anyNonzero(x, 3));
    EXPECT_TRUE(anyNonzero(x, 4));
}

TEST(Sort, AscendingWithSignedZerosAndNaNFirst) {
    Vec<Real> A("A", 8);
    const float nan = Real(0.0f).f() / Real(0.0f).f();
    const float v[] = {3.0f, 0.0f, -0.0f, nan, -1.0f, 2.0f, 0.0f, -0.0f};
    for (int k = 1; k <= 8; ++k) A(k) = v[k - 1];
    SORT(A, 7);  // the eighth element is left alone
    EXPECT_TRUE(std::isnan(A(1).f()));
    EXPECT_EQ(A(2).f(), -1.0f);
    EXPECT_TRUE(std::signbit(A(3).f()) && A(3).f() == 0.0f);
    EXPECT_FALSE(std::signbit(A(4).f()));
    EXPECT_FALSE(std::signbit(A(5).f()));
    EXPECT_EQ(A(6).f(), 2.0f);
    EXPECT_EQ(A(7).f(), 3.0f);
    EXPECT_TRUE(std::signbit(A(8).f()));
}

TEST(Sort, AgreesWithAnotherSortOnRandomData) {
    for (int n : {0, 1, 2, 10, 101, 5000}) {
        Vec<Real> A("A", 5000);
        std::vector<float> ref;
        RAND.seed(n + 1);
        for (int k = 1; k <= n; ++k) {
            A(k) = ifix(RANDOM() * Real(50.0f)) % 2 ? RANDOM() : -RANDOM();
            ref.push_back(A(k).f());
        }
        std::sort(ref.begin(), ref.end());
        SORT(A, n);
        for (int k = 1; k <= n; ++k) ASSERT_EQ(A(k).f(), ref[static_cast<std::size_t>(k - 1)]) << n;
    }
}

// ---------------------------------------------------------------------------
// Settings rules

TEST(Settings, SkipAndSeedConversions) {
    struct Skip {
        float answer;
        int want;
    } skips[] = {{0.0f, 1}, {0.99f, 1}, {-3.0f, 1}, {0.5f, 1}, {7.9f, 7}, {1000.9f, 1000}, {1.0e6f, 1000},
                 {5000.0f, 1000}, {3.7f, 3}, {1.0e20f, 1000}, {-1.0e20f, 1}};
    for (const Skip& s : skips) EXPECT_EQ(skipFrom(Real(s.answer)), s.want) << s.answer;

    struct Seed {
        float answer;
        SeedRule rule;
        int want;
    } seeds[] = {
        {0.0f, SeedRule::ClampRound, 30000},       {-5.0f, SeedRule::ClampRound, 30000},
        {40000.0f, SeedRule::ClampRound, 30000},   {1.4f, SeedRule::ClampRound, 1},
        {1.5f, SeedRule::ClampRound, 2},           {29999.7f, SeedRule::ClampRound, 30000},
        {17.5f, SeedRule::ClampRound, 18},         {17.4f, SeedRule::ClampRound, 17},
        {12.9f, SeedRule::ClampTruncate, 12},      {0.0f, SeedRule::ClampTruncate, 30000},
        {30000.7f, SeedRule::ClampTruncate, 30000}, {0.5f, SeedRule::TruncateForce, 30000},
        {17.9f, SeedRule::TruncateForce, 17},      {30000.7f, SeedRule::TruncateForce, 30000},
        {40000.0f, SeedRule::TruncateForce, 30000}, {1.0e12f, SeedRule::TruncateForce, 30000},
    };
    for (const Seed& s : seeds) EXPECT_EQ(seedFrom(Real(s.answer), s.rule), s.want) << s.answer;
}

TEST(Settings, ListingAndPercentages) {
    int rows = 0;
    for (int IRAND = 2; IRAND <= 100; ++IRAND) rows += listed(IRAND, 10);
    EXPECT_EQ(rows, 10);
    rows = 0;
    for (int IRAND = 2; IRAND <= 100; ++IRAND) rows += listed(IRAND, 7);
    EXPECT_EQ(rows, 14);  // 7, 14, ..., 98
    EXPECT_EQ(percent(1, 1000).f(), 0.1f);
    EXPECT_EQ(percent(Real(1.0f), 1).f(), 100.0f);
    EXPECT_EQ(percent(1, 8).f(), 12.5f);
}

// The level of a statistic: its percentage when the observed value is a
// number (an infinity included), not a number when the observed value is
// not one, whatever its count.
TEST(Settings, LevelOfAStatisticThatIsNotANumberIsNotANumber) {
    const Real inf(std::numeric_limits<float>::infinity());
    const Real nan = Real(0.0f) / Real(0.0f);
    for (Real observed : {Real(2.5f), Real(0.0f), Real(-0.0f), -inf, inf}) {
        EXPECT_EQ(level(Real(3.0f), 200, observed).f(), 1.5f) << observed.f();
        EXPECT_EQ(level(1, 1000, observed).f(), 0.1f) << observed.f();
    }
    for (Real count : {Real(1.0f), Real(200.0f)}) EXPECT_TRUE(isNaN(level(count, 200, nan))) << count.f();
    EXPECT_TRUE(isNaN(level(8, 8, nan)));
    EXPECT_TRUE(isNaN(level(Real(1.0f), 1, nan)));
}

// The most randomizations a program takes is the most a count can hold: a
// statistic that every randomization reaches, counted from 1 for the
// observed data and then once per randomization, is counted exactly up to
// kMaxNRAND and gives 100%; one randomization more would not be counted.
TEST(Settings, CountsHoldEveryRandomizationUpToTheLimit) {
    Real count = 1.0f;
    for (int IRAND = 2; IRAND <= kMaxNRAND; ++IRAND) count += Real(1.0f);
    EXPECT_EQ(count.f(), 16777216.0f);
    EXPECT_EQ(percent(count, kMaxNRAND).f(), 100.0f);
    Real beyond = count + Real(1.0f);
    EXPECT_EQ(beyond.f(), count.f());
}

// ---------------------------------------------------------------------------
// Data file

using testing::TextSource;

TEST(DataFile, LayoutsOfTheSameData) {
    const char* files[] = {
        "TEST\n3 2\n1 2 3 4 5 6\n",
        "TEST\n3 2\n1\n2\n3\n4\n5\n6\n",
        "TEST\n3\n2\n1,2,3\n\n4 5 6 remarks 7 8\nmore\n",
        "TEST\n3 2 99 98\n1 2 3 4 5 6\n",
        "TEST\n3 2\n2*1.5 4*2.5\n",
    };
    const float want[5][6] = {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6},
                              {1.5f, 1.5f, 2.5f, 2.5f, 2.5f, 2.5f}};
    for (int f = 0; f < 5; ++f) {
        TextSource t(files[f]);
        EXPECT_EQ(readTitle(t.src()), "TEST                ");
        int NCASE = 0, NVAR = 0;
        readCounts(t.src(), NCASE, NVAR);
        EXPECT_EQ(NCASE, 3);
        EXPECT_EQ(NVAR, 2);
        Vec<Real> DATA("DATA", 50000);
        readVector(t.src(), DATA, NCASE, NVAR);
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(DATA(k).f(), want[f][k - 1]) << files[f];
    }
}

TEST(DataFile, TitlesAndMatrixStore) {
    TextSource longTitle("A title longer than twenty characters\n1 3\n1 2 3\n");
    EXPECT_EQ(readTitle(longTitle.src()), "A title longer than ");
    TextSource empty("\n1 1\n9\n");
    EXPECT_EQ(readTitle(empty.src()), std::string(20, ' '));

    TextSource t("M\n2 3\n1 2 3 4 5 6\n");
    readTitle(t.src());
    int NCASE = 0, NVAR = 0;
    readCounts(t.src(), NCASE, NVAR);
    Mat<Real> X("X", 250, 100);
    readMatrix(t.src(), X, NCASE, NVAR);
    EXPECT_EQ(X(1, 3).f(), 3.0f);
    EXPECT_EQ(X(2, 1).f(), 4.0f);
}

TEST(DataFile, ASlashLeavesTheRestAtZero) {
    TextSource t("S\n2 2\n1 2 /\n3 4\n");
    readTitle(t.src());
    int NCASE = 0, NVAR = 0;
    readCounts(t.src(), NCASE, NVAR);
    Vec<Real> DATA("DATA", 10);
    readVector(t.src(), DATA, NCASE, NVAR);
    EXPECT_EQ(DATA(2).f(), 2.0f);
    EXPECT_EQ(DATA(3).f(), 0.0f);
}

TEST(DataFileDeathTest, ShortFilesAndWrongCountsStop) {
    auto read = [](const char* text, int storeSize) {
        TextSource t(text);
        readTitle(t.src());
        int NCASE = 0, NVAR = 0;
        readCounts(t.src(), NCASE, NVAR);
        Vec<Real> DATA("DATA", storeSize);
        readVector(t.src(), DATA, NCASE, NVAR);
    };
    EXPECT_ERROR_STOP(read("", 10), "IO-01");
    EXPECT_ERROR_STOP(read("T\n", 10), "IO-01");
    EXPECT_ERROR_STOP(read("T\n3 2\n1 2 3\n", 10), "IO-01");
    EXPECT_ERROR_STOP(read("T\n12.0 2\n", 10), "IO-02");
    EXPECT_ERROR_STOP(read("T\n1 2\n1 x\n", 10), "IO-02");
    EXPECT_ERROR_STOP(read("T\n3 2\n1 2 3 4 5 6\n", 5), "AB-01");
}

// ---------------------------------------------------------------------------
// Run log

// Runs LOGFIL in a child process inside `dir`; returns its console output.
std::string logfilIn(const fs::path& dir) {
    fs::path console = dir / ".console";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(9);
        std::freopen("/dev/null", "r", stdin);
        std::freopen(console.c_str(), "w", stdout);
        int IFLAG = -1;
        LOGFIL(IFLAG);
        finishRun();
        _exit(IFLAG == 0 ? 0 : 8);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(console, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    fs::remove(console);
    return s.str();
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class RunLog : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kx::testing::freshFolder();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    const std::string rule = " " + std::string(61, '#') + "\r\n";
    std::string banner() const {
        return "\r\n\r\n" + rule + rule + " ##                    NEW KX ANALYSIS                      ##\r\n" + rule + rule +
               "\r\n";
    }
};

TEST_F(RunLog, NewLogStartsWithTheBanner) {
    EXPECT_EQ(logfilIn(dir), "");
    EXPECT_EQ(slurp(dir / "KX.LOG"), banner());
}

TEST_F(RunLog, ExistingLinesAreKeptAndAnUnfinishedLastLineIsEnded) {
    struct Case {
        std::string before, after;
    } cases[] = {
        {"old line\r\n", "old line\r\n"},
        {"a\r\nlast without end", "a\r\nlast without end\r\n"},
        {"a\nb\n", "a\nb\n"},
        {"half\r", "half\r\n"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "KX.LOG", std::ios::binary) << c.before;
        logfilIn(dir);
        EXPECT_EQ(slurp(dir / "KX.LOG"), c.after + banner());
    }
}

TEST_F(RunLog, ALogThatCannotTakeTheLinesEndsTheRunWithTheErrorStop) {
    fs::create_symlink("/dev/full", dir / "KX.LOG");  // every write fails: no space left
    EXPECT_ERROR_STOP(
        {
            if (chdir(dir.c_str()) != 0) std::exit(9);
            int IFLAG = -1;
            LOGFIL(IFLAG);
            stop();
        },
        "IO-04");
}

TEST_F(RunLog, ClosedBeforeTheEndKeepsItsLinesAndTakesNoMore) {
    EXPECT_EXIT(
        {
            if (chdir(dir.c_str()) != 0) std::exit(9);
            int IFLAG = -1;
            LOGFIL(IFLAG);
            out.log("(A)", " kept");
            closeRunLog();
            out.log("(A)", " dropped");
            closeRunLog();  // closing twice does nothing
            stop();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(slurp(dir / "KX.LOG"), banner() + " kept\r\n");
}

TEST_F(RunLog, ALogThatCannotBeOpenedEndsTheRun) {
    fs::create_directory(dir / "KX.LOG");  // not a file: it cannot be opened
    EXPECT_EQ(logfilIn(dir), "Log file KX.LOG cannot be opened!\r\nPress <ENTER> to Return to Previous Menu");
}

}  // namespace
}  // namespace kx
