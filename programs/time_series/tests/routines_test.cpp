// The routines of the time-series tests on small series.  Expected values
// come from the worked examples of the tests, from hand calculation, or
// from the independent model in reference/kxts_model.py (run as
// `kxts_model.py --stats ...`, which prints the statistics of one series in
// single precision; the double-precision numpy values agree to 1e-7).
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "kxts.h"

namespace kx::ts {
namespace {

// The routines pause after their tables: with the console input at its end
// a pause returns at once.
const bool kNoInput = std::freopen("/dev/null", "r", stdin) != nullptr;

Vec<Real> series(std::initializer_list<float> v, const char* name = "X") {
    Vec<Real> x(name, 5000);
    int i = 1;
    for (float f : v) x(i++) = f;
    return x;
}

Vec<Real> times(int n) {
    Vec<Real> t("T", 5000);
    for (int i = 1; i <= n; ++i) t(i) = real(i);
    return t;
}

// ---------------------------------------------------------------------------
// Serial correlations and the von Neumann ratio

TEST(RSSTAT, SixValuesStandardizedWithDivisorSixAndNoPairsBeyondLagFive) {
    // 3 1 4 1 5 9: mean 23/6, sum of squares about it 269/6, so the lag-1
    // products of the centred values (sum 149/36) give
    // (149/36) / (269/36) / 5 = 0.11078.  Model values, to the last bit.
    Vec<Real> X = series({3, 1, 4, 1, 5, 9});
    Vec<Real> RS("RS", 10);
    Real VN;
    RSSTAT(6, X, RS, VN, 1);
    const float want[10] = {0.110780656f, -0.219330847f, -0.00371746975f, -1.04460955f, -0.576208115f, 0, 0, 0, 0, 0};
    for (int K = 1; K <= 10; ++K) EXPECT_EQ(RS(K).f(), want[K - 1]) << "lag " << K;
    EXPECT_EQ(VN.f(), 1.20446098f);
    // Standardized in place: the values now sum to (nearly) 0 with sum of
    // squares 6.
    Real s = 0.0f, ss = 0.0f;
    for (int I = 1; I <= 6; ++I) s += X(I), ss += X(I) * X(I);
    EXPECT_NEAR(s.f(), 0.0f, 1e-6f);
    EXPECT_NEAR(ss.f(), 6.0f, 1e-5f);
}

TEST(RSSTAT, WithoutStandardizingTheValuesAreUsedAsTheyStand) {
    // 1 2 3 4: lag 1 (2 + 6 + 12) / 3, lag 2 (3 + 8) / 2, lag 3 4 / 1; the
    // successive differences are all 1, so VN = 3 / 4.
    Vec<Real> X = series({1, 2, 3, 4});
    Vec<Real> RS("RS", 10);
    Real VN;
    RSSTAT(4, X, RS, VN, 0);
    EXPECT_EQ(RS(1).f(), 20.0f / 3.0f);
    EXPECT_EQ(RS(2).f(), 5.5f);
    EXPECT_EQ(RS(3).f(), 4.0f);
    for (int K = 4; K <= 10; ++K) EXPECT_EQ(RS(K).f(), 0.0f);
    EXPECT_EQ(VN.f(), 0.75f);
    EXPECT_EQ(X(4).f(), 4.0f);
}

// ---------------------------------------------------------------------------
// Interpolation

TEST(Interpolate, WorkedExamples) {
    struct Case {
        std::vector<float> t, x, want;
    } cases[] = {
        // Times 1 2 4 5: DT = 4/3, the values at 2.3333 and 3.6667.
        {{1, 2, 4, 5}, {10, 20, 40, 50}, {10, 23.3333359f, 36.6666679f, 50}},
        // Two values: nothing to interpolate.
        {{3, 8}, {7, -1}, {7, -1}},
        // An interpolation time on an observation time uses the bracket
        // that ends there.
        {{0, 1, 2, 3, 4}, {5, 6, 9, 2, 4}, {5, 6, 9, 2, 4}},
        // The first and last times equal: every point is bracketed by the
        // first two times, 1 and 3, at its start.
        {{1, 3, 1}, {4, 8, 2}, {4, 4, 2}},
    };
    for (const Case& c : cases) {
        const int N = static_cast<int>(c.t.size());
        Vec<Real> T("T", 5000), X1("X1", 5000), X("X", 5000);
        for (int I = 1; I <= N; ++I) T(I) = c.t[I - 1], X1(I) = c.x[I - 1];
        ASSERT_TRUE(interpolate(N, T, X1, X));
        for (int I = 1; I <= N; ++I) EXPECT_EQ(X(I).f(), c.want[I - 1]) << "value " << I;
        EXPECT_FALSE(equalBracket(N, T));
    }
}

TEST(Interpolate, TimesWithoutABracketAndEqualBrackets) {
    Vec<Real> T("T", 5000), X1("X1", 5000), X("X", 5000);
    // Decreasing times: no bracket for the first interior point.
    for (int I = 1; I <= 4; ++I) T(I) = real(10 - I), X1(I) = real(I);
    EXPECT_FALSE(interpolate(4, T, X1, X));
    EXPECT_FALSE(equalBracket(4, T));
    // The first, second and last times equal: the first point lies on
    // the equal pair 1, 1, which has no slope.
    const float eq[] = {1, 1, 5, 1};
    for (int I = 1; I <= 4; ++I) T(I) = eq[I - 1];
    EXPECT_TRUE(equalBracket(4, T));
    // All times equal.
    for (int I = 1; I <= 4; ++I) T(I) = 2.0f;
    EXPECT_TRUE(equalBracket(4, T));
}

// ---------------------------------------------------------------------------
// Trend statistics

TEST(TREND1, EdgeCaseSeries) {
    struct Case {
        std::vector<float> x;
        float median, t1, t2, t3, t4;
    } cases[] = {
        // The worked example: centred 1, -1, 0.
        {{3, 1, 2}, 2.0f, 1, 2, 2, -0.5f},
        // Even length: the median is the mean of 3 and 5 (model values).
        {{5, 2, 8, 1, 7, 3}, 4.0f, 2, 6, 5, -0.0571428575f},
        // The value 3 on the median between two values above it: the 5
        // after it starts a new run (centred -1 2 0 2 -2: four runs).
        {{2, 5, 3, 5, 1}, 3.0f, 2, 4, 4, -0.200000003f},
        // The first value on the median starts no run.
        {{3, 5, 1}, 3.0f, 1, 2, 2, -1.0f},
        // All values equal.
        {{2, 2, 2, 2}, 2.0f, 0, 0, 1, 0.0f},
    };
    for (const Case& c : cases) {
        const int N = static_cast<int>(c.x.size());
        Vec<Real> X("X", 5000), TS("TS", 4);
        for (int I = 1; I <= N; ++I) X(I) = c.x[I - 1];
        Vec<Real> T = times(N);
        Trend1State s;
        // The set-up call writes its table: run it with the output captured.
        testing::internal::CaptureStdout();
        TREND1(N, T, X, 1, TS, s);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.XMED.f(), c.median);
        EXPECT_EQ(TS(1).f(), c.t1);
        EXPECT_EQ(TS(2).f(), c.t2);
        EXPECT_EQ(TS(3).f(), c.t3);
        EXPECT_EQ(TS(4).f(), c.t4);
        // A randomized call on the same (centred) order reuses the kept
        // means and writes nothing: the same statistics.
        Vec<Real> TS2("TS", 4);
        testing::internal::CaptureStdout();
        TREND1(N, T, X, 2, TS2, s);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        for (int J = 1; J <= 4; ++J) EXPECT_EQ(TS2(J).f(), TS(J).f());
        // The series is now centred on its median.
        EXPECT_EQ(X(1).f(), c.x[0] - c.median);
    }
}

}  // namespace
}  // namespace kx::ts
