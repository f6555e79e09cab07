// The nested fits: their numbers against least squares computed elsewhere,
// the first-call state, and the raw-column path against the plain loops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mr1.h"
#include "random.h"

namespace {

using namespace kx;

// The arrays of one MR1 call, at the sizes KXRegr uses.
struct Fit {
    Mat<Real> X{"X", 5000, 20};
    Vec<Real> Y{"Y", 5000};
    Vec<Real> BETA{"BETA", 20}, T{"T", 20}, SS{"SS", 20};
    Vec<Real> RES{"RES", 5000};
    Real TSS, ESS;

    void run(MR1Store& store, int N, int NX, int IFIRST) {
        MR1(store, N, NX, X, Y, BETA, T, SS, TSS, ESS, RES, IFIRST);
    }
};

// Centres the columns and the response in single precision, as the test
// routine does before its fits.
void centre(Fit& f, int N, int NX) {
    for (int J = 1; J <= NX; ++J) {
        Real sum = 0.0f;
        for (int K = 1; K <= N; ++K) sum = sum + f.X(K, J);
        Real mean = sum / real(N);
        for (int K = 1; K <= N; ++K) f.X(K, J) = f.X(K, J) - mean;
    }
    Real sum = 0.0f;
    for (int K = 1; K <= N; ++K) sum = sum + f.Y(K);
    Real mean = sum / real(N);
    for (int K = 1; K <= N; ++K) f.Y(K) = f.Y(K) - mean;
}

std::uint32_t bits(Real x) { return std::bit_cast<std::uint32_t>(x.f()); }

// Every output of two fits, bit for bit.
void expectSameBits(const Fit& a, const Fit& b, int NX, const char* what) {
    EXPECT_EQ(bits(a.TSS), bits(b.TSS)) << what;
    EXPECT_EQ(bits(a.ESS), bits(b.ESS)) << what;
    for (int J = 1; J <= NX; ++J) {
        EXPECT_EQ(bits(a.BETA(J)), bits(b.BETA(J))) << what << " BETA " << J;
        EXPECT_EQ(bits(a.T(J)), bits(b.T(J))) << what << " T " << J;
        EXPECT_EQ(bits(a.SS(J)), bits(b.SS(J))) << what << " SS " << J;
    }
}

void expectRelative(Real actual, double expected, double tolerance, const char* what, int j = 0) {
    EXPECT_NEAR(double(actual.f()), expected, std::fabs(expected) * tolerance) << what << " " << j;
}

// Simple regression through the origin, by hand: x = (-1, 0, 1),
// y = (-2, 1, 1).  X'X = 2, X'Y = 3, b = 1.5, residuals (-0.5, 1, -0.5),
// TSS = 6, ESS = 1.5, SS(1) = 4.5, MSE = 1.5 / (3 - 1 - 1) = 1.5 and
// t = 1.5 / sqrt(1.5 x 0.5) = sqrt(3).
TEST(MR1, OneRegressorByHand) {
    Fit f;
    const float x[] = {-1.0f, 0.0f, 1.0f}, y[] = {-2.0f, 1.0f, 1.0f};
    for (int K = 1; K <= 3; ++K) {
        f.X(K, 1) = x[K - 1];
        f.Y(K) = y[K - 1];
    }
    MR1Store store;
    f.run(store, 3, 1, 1);
    EXPECT_EQ(f.BETA(1).f(), 1.5f);
    EXPECT_EQ(f.TSS.f(), 6.0f);
    EXPECT_EQ(f.ESS.f(), 1.5f);
    EXPECT_EQ(f.SS(1).f(), 4.5f);
    EXPECT_FLOAT_EQ(f.T(1).f(), 1.7320508f);
    EXPECT_EQ(f.RES(1).f(), -0.5f);
    EXPECT_EQ(f.RES(2).f(), 1.0f);
    EXPECT_EQ(f.RES(3).f(), -0.5f);
}

// Expected values: least squares in double precision with an intercept,
// computed outside the project with numpy.linalg.lstsq on the raw data; the
// sequential sums of squares as differences of the residual sums of squares
// of the nested models (the first from the total sum of squares about the
// mean), t = b / sqrt(MSE x diag((A'A)^-1)).
struct Reference {
    int N, NX;
    std::vector<std::vector<float>> rows;  // X(1)..X(NX), then Y
    std::vector<double> beta, t, ss;
    double tss, ess;
    std::vector<double> res;
};

const Reference kTwoRegressors{
    6, 2,
    {{1, 2, 3.5f}, {2, 1, 4.0f}, {3, 4, 8.1f}, {4, 3, 9.2f}, {5, 6, 12.5f}, {6, 5, 12.1f}},
    {1.26875, 0.86875},
    {4.928038301, 3.374371053},
    {69.202285714, 4.140214286},
    74.433333333, 1.090833333,
    {-0.258333333, -0.158333333, 0.066666667, 0.766666667, 0.191666667, -0.608333333},
};

const Reference kFiveRegressors{
    12, 5,
    {{3, 7, 1, 4, 2, 21.3f}, {8, 2, 5, 6, 9, 35.8f}, {1, 4, 7, 2, 3, 18.2f}, {6, 9, 2, 8, 5, 40.1f},
     {4, 1, 8, 3, 7, 25.7f}, {9, 5, 3, 7, 1, 36.4f}, {2, 8, 6, 1, 4, 22.9f}, {7, 3, 9, 5, 8, 41.5f},
     {5, 6, 4, 9, 6, 38.0f}, {0, 9, 5, 2, 0, 20.6f}, {6, 2, 7, 4, 3, 27.2f}, {3, 5, 1, 6, 9, 30.9f}},
    {1.64945361, 1.452544592, 1.163886267, 1.696179825, 0.933310581},
    {4.83653165, 4.624419174, 3.874361161, 4.04008343, 4.076092594},
    {497.287356322, 45.832603632, 3.881351193, 133.077701982, 53.968152543},
    753.536666667, 19.489500994,
    {-0.592893732, -1.658517603, -0.560621266, -0.394881055, -0.244656734, 1.032472363, -1.393497733,
     2.212336753, -1.445056608, 1.353813659, -0.295159783, 1.986661738},
};

class AgainstLeastSquares : public ::testing::TestWithParam<const Reference*> {};

TEST_P(AgainstLeastSquares, ObservedFit) {
    const Reference& r = *GetParam();
    Fit f;
    for (int K = 1; K <= r.N; ++K) {
        for (int J = 1; J <= r.NX; ++J) f.X(K, J) = r.rows[K - 1][J - 1];
        f.Y(K) = r.rows[K - 1][r.NX];
    }
    centre(f, r.N, r.NX);
    MR1Store store;
    f.run(store, r.N, r.NX, 1);
    expectRelative(f.TSS, r.tss, 1.0e-5, "TSS");
    expectRelative(f.ESS, r.ess, 1.0e-4, "ESS");
    for (int J = 1; J <= r.NX; ++J) {
        expectRelative(f.BETA(J), r.beta[J - 1], 1.0e-4, "BETA", J);
        expectRelative(f.T(J), r.t[J - 1], 1.0e-4, "T", J);
        expectRelative(f.SS(J), r.ss[J - 1], 1.0e-4, "SS", J);
    }
    for (int K = 1; K <= r.N; ++K) EXPECT_NEAR(f.RES(K).f(), r.res[K - 1], 1.0e-4) << "RES " << K;
}

INSTANTIATE_TEST_SUITE_P(Data, AgainstLeastSquares, ::testing::Values(&kTwoRegressors, &kFiveRegressors));

// Pseudo-random regressors and response from the suite's generator.
void randomData(Fit& f, int N, int NX, std::int32_t seed) {
    RAND.seed(seed);
    for (int J = 1; J <= NX; ++J)
        for (int K = 1; K <= N; ++K) f.X(K, J) = RANDOM() * real(J + 1) - Real(0.5f);
    for (int K = 1; K <= N; ++K) f.Y(K) = f.X(K, 1) * Real(2.0f) + RANDOM() - Real(0.5f);
    centre(f, N, NX);
}

TEST(MR1, SequentialSumsAddUpToTheRegressionSum) {
    for (int NX : {1, 3, 8, 20}) {
        Fit f;
        randomData(f, 200, NX, 17 + NX);
        MR1Store store;
        f.run(store, 200, NX, 1);
        double total = 0.0;
        for (int J = 1; J <= NX; ++J) total += f.SS(J).f();
        double regression = double(f.TSS.f()) - double(f.ESS.f());
        EXPECT_NEAR(total, regression, std::fabs(regression) * 1.0e-5) << "NX " << NX;
    }
}

// A call without the first-call flag relies on the kept inverses and gives
// what the first call gave on the same data, leaving RES alone.
TEST(MR1, LaterCallGivesWhatTheFirstCallGave) {
    for (bool fast : {false, true}) {
        for (int NX : {1, 5, 20}) {
            Fit first, later;
            randomData(first, 300, NX, 5);
            randomData(later, 300, NX, 5);
            MR1Store store;
            store.fast = fast;
            first.run(store, 300, NX, 1);
            for (int K = 1; K <= 300; ++K) later.RES(K) = 123.0f;
            later.run(store, 300, NX, 0);
            expectSameBits(first, later, NX, fast ? "fast" : "plain");
            for (int K = 1; K <= 300; ++K) EXPECT_EQ(later.RES(K).f(), 123.0f);
        }
    }
}

// A first call forms X'X and the inverses afresh, whatever the store held.
TEST(MR1, FirstCallStartsAfresh) {
    Fit a, b, again;
    randomData(a, 50, 4, 11);
    randomData(b, 50, 4, 12);
    randomData(again, 50, 4, 12);
    MR1Store used, fresh;
    a.run(used, 50, 4, 1);
    again.run(used, 50, 4, 1);
    b.run(fresh, 50, 4, 1);
    expectSameBits(b, again, 4, "first call on a used store");
    for (int K = 1; K <= 50; ++K) EXPECT_EQ(bits(b.RES(K)), bits(again.RES(K)));
}

// The raw-column path of the later calls against the plain loops, over
// shuffled responses: case counts on and off the block of sixteen, up to the
// full 5,000 x 20, and a response holding zeros of both signs.
TEST(MR1, RawColumnsGiveTheSameBitsAsThePlainLoops) {
    struct Shape {
        int N, NX;
    };
    for (Shape s : {Shape{3, 1}, Shape{17, 2}, Shape{37, 7}, Shape{100, 20}, Shape{5000, 20}, Shape{4999, 13}}) {
        Fit plain, fast;
        randomData(plain, s.N, s.NX, s.N + s.NX);
        randomData(fast, s.N, s.NX, s.N + s.NX);
        for (int K = 1; K <= s.N; K += 5) {
            plain.Y(K) = fast.Y(K) = K % 2 ? Real(-0.0f) : Real(0.0f);
        }
        MR1Store plainStore, fastStore;
        plainStore.fast = false;
        plain.run(plainStore, s.N, s.NX, 1);
        fast.run(fastStore, s.N, s.NX, 1);
        RAND.seed(99);
        for (int round = 0; round < 5; ++round) {
            PERMUT<Real>(plain.Y, s.N);
            for (int K = 1; K <= s.N; ++K) fast.Y(K) = plain.Y(K);
            plain.run(plainStore, s.N, s.NX, 0);
            fast.run(fastStore, s.N, s.NX, 0);
            expectSameBits(plain, fast, s.NX, "raw columns");
        }
    }
}

TEST(MR1, RegressorOfZerosIsSingular) {
    Fit f;
    randomData(f, 10, 2, 3);
    for (int K = 1; K <= 10; ++K) f.X(K, 2) = 0.0f;
    MR1Store store;
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            f.run(store, 10, 2, 1);
        },
        ::testing::ExitedWithCode(0), "^Singular matrix!\r\n$");
}

// x2 = x1 x 0.1 exactly up to rounding: the second pivot of X'X comes out as
// -2.98E-8 in single precision (found by emulating the sums and the first
// elimination pass in numpy float32, outside the project), so the inverse
// has a negative diagonal and MSE x XINV(I,I) is negative.
TEST(MR1, NegativeVarianceFromNearlyDependentRegressorsIsSingular) {
    Fit f;
    const float x1[] = {3.0f, 2.0f, -5.0f, -1.0f}, y[] = {1.0f, -1.0f, 0.5f, 2.0f};
    for (int K = 1; K <= 4; ++K) {
        f.X(K, 1) = x1[K - 1];
        f.X(K, 2) = f.X(K, 1) * Real(0.1f);
        f.Y(K) = y[K - 1];
    }
    MR1Store store;
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            f.run(store, 4, 2, 1);
        },
        ::testing::ExitedWithCode(0), "^Singular matrix!\r\n$");
}

}  // namespace
