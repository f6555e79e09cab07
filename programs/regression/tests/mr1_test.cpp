// The nested fits: their numbers against least squares computed elsewhere,
// the first-call state, and the raw-column path against the plain loops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "io.h"
#include "mr1.h"
#include "random.h"

namespace {

using namespace kx;

// The arrays of one MR1 call, at the sizes KXRegr uses.
struct Fit {
    // Sized at the 5,000 cases and 20 regressors MULREG allocates, so every subscript that MR1 and
    // its raw-column loops reach lies inside the stores, whatever N and NX a test picks.
    Mat<Real> X{"X", 5000, 20};
    Vec<Real> Y{"Y", 5000};
    Vec<Real> BETA{"BETA", 20}, T{"T", 20}, SS{"SS", 20};
    Vec<Real> RES{"RES", 5000};
    Real TSS, ESS;

    // IFIRST 1 forms X'X and the inverses in the store and fills RES. IFIRST 0 reuses what an
    // earlier first call left in the same store, so N, NX and X must match that call.
    void run(MR1Store& store, int N, int NX, int IFIRST) {
        MR1(store, N, NX, X, Y, BETA, T, SS, TSS, ESS, RES, IFIRST);
    }
};

// Centres the columns and the response in single precision, as the test
// routine does before its fits.
void centre(Fit& f, int N, int NX) {
    // Each column's mean comes from a full pass of single-precision sums in case order, taken
    // before any value changes, so every case subtracts the same mean. MR1 fits through the
    // origin, so this centring is what stands in for the intercept.
    for (int J = 1; J <= NX; ++J) {
        Real sum = 0.0f;
        for (int K = 1; K <= N; ++K) sum = sum + f.X(K, J);
        Real mean = sum / real(N);
        for (int K = 1; K <= N; ++K) f.X(K, J) = f.X(K, J) - mean;
    }
    // The response is centred the same way. The least-squares references carry an intercept, and
    // only this centring lets a fit through the origin match their slopes.
    Real sum = 0.0f;
    for (int K = 1; K <= N; ++K) sum = sum + f.Y(K);
    Real mean = sum / real(N);
    for (int K = 1; K <= N; ++K) f.Y(K) = f.Y(K) - mean;
}

// Compares representations, not values. 0.0f and -0.0f differ here though they compare equal as
// floats, so a path that left -0 where the other left +0 would show.
std::uint32_t bits(Real x) { return std::bit_cast<std::uint32_t>(x.f()); }

// Every output of two fits, bit for bit.
void expectSameBits(const Fit& a, const Fit& b, int NX, const char* what) {
    // RES is left out because a call with IFIRST 0 does not write it; the later-call test checks
    // RES on its own.
    EXPECT_EQ(bits(a.TSS), bits(b.TSS)) << what;
    EXPECT_EQ(bits(a.ESS), bits(b.ESS)) << what;
    for (int J = 1; J <= NX; ++J) {
        EXPECT_EQ(bits(a.BETA(J)), bits(b.BETA(J))) << what << " BETA " << J;
        EXPECT_EQ(bits(a.T(J)), bits(b.T(J))) << what << " T " << J;
        EXPECT_EQ(bits(a.SS(J)), bits(b.SS(J))) << what << " SS " << J;
    }
}

// The bound scales with the expected value, so an expected 0 would demand an exact match.
// Quantities that cross zero, such as residuals, are checked with an absolute bound instead.
void expectRelative(Real actual, double expected, double tolerance, const char* what, int j = 0) {
    EXPECT_NEAR(double(actual.f()), expected, std::fabs(expected) * tolerance) << what << " " << j;
}

// Simple regression through the origin, by hand: x = (-1, 0, 1),
// y = (-2, 1, 1).  X'X = 2, X'Y = 3, b = 1.5, residuals (-0.5, 1, -0.5),
// TSS = 6, ESS = 1.5, SS(1) = 4.5, MSE = 1.5 / (3 - 1 - 1) = 1.5 and
// t = 1.5 / sqrt(1.5 x 0.5) = sqrt(3).
TEST(MR1, OneRegressorByHand) {
    Fit f;
    // Every intermediate value (X'X = 2, its inverse 0.5, b = 0.5 x 3) is a small dyadic number
    // and exact in float, so all results but t can be compared exactly.
    const float x[] = {-1.0f, 0.0f, 1.0f}, y[] = {-2.0f, 1.0f, 1.0f};
    for (int K = 1; K <= 3; ++K) {
        f.X(K, 1) = x[K - 1];
        f.Y(K) = y[K - 1];
    }
    MR1Store store;
    // N = 3 with one regressor leaves N - NX - 1 = 1 error degree of freedom, the fewest MULREG
    // accepts.
    f.run(store, 3, 1, 1);
    EXPECT_EQ(f.BETA(1).f(), 1.5f);
    EXPECT_EQ(f.TSS.f(), 6.0f);
    EXPECT_EQ(f.ESS.f(), 1.5f);
    EXPECT_EQ(f.SS(1).f(), 4.5f);
    // t passes through a square root, so it is held to a few units in the last place rather than
    // to exact bits.
    EXPECT_FLOAT_EQ(f.T(1).f(), 1.7320508f);
    // IFIRST 1 returns the full model's residuals; here they are exact halves and units.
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
    // Each of the N rows holds the NX regressor values, then the response as its last element.
    std::vector<std::vector<float>> rows;  // X(1)..X(NX), then Y
    std::vector<double> beta, t, ss;
    double tss, ess;
    std::vector<double> res;
};

// Six cases and two regressors leave N - NX - 1 = 3 error degrees of freedom, the count tValues
// divides ESS by.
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
    // Centring takes out the intercept the references fit, so the through-origin slopes, sums and
    // residuals line up with theirs.
    centre(f, r.N, r.NX);
    MR1Store store;
    f.run(store, r.N, r.NX, 1);
    // TSS is a single plain sum of squares and gets the tighter bound. The other quantities pass
    // through the single-precision inverses.
    expectRelative(f.TSS, r.tss, 1.0e-5, "TSS");
    expectRelative(f.ESS, r.ess, 1.0e-4, "ESS");
    for (int J = 1; J <= r.NX; ++J) {
        expectRelative(f.BETA(J), r.beta[J - 1], 1.0e-4, "BETA", J);
        expectRelative(f.T(J), r.t[J - 1], 1.0e-4, "T", J);
        expectRelative(f.SS(J), r.ss[J - 1], 1.0e-4, "SS", J);
    }
    // Residuals can lie near zero, where a relative bound would shrink to nothing, so an absolute
    // bound of 1e-4 is used.
    for (int K = 1; K <= r.N; ++K) EXPECT_NEAR(f.RES(K).f(), r.res[K - 1], 1.0e-4) << "RES " << K;
}

INSTANTIATE_TEST_SUITE_P(Data, AgainstLeastSquares, ::testing::Values(&kTwoRegressors, &kFiveRegressors));

// Pseudo-random regressors and response from the suite's generator.
void randomData(Fit& f, int N, int NX, std::int32_t seed) {
    // Seeding the shared generator makes two Fits filled with the same seed identical. The
    // bit-for-bit comparisons below depend on that.
    RAND.seed(seed);
    // Column J is scaled by J + 1, so the columns differ in spread.
    for (int J = 1; J <= NX; ++J)
        for (int K = 1; K <= N; ++K) f.X(K, J) = RANDOM() * real(J + 1) - Real(0.5f);
    // Y is built from X(K,1) before centre runs. The first regressor therefore carries a slope of
    // 2, with one further draw as noise.
    for (int K = 1; K <= N; ++K) f.Y(K) = f.X(K, 1) * Real(2.0f) + RANDOM() - Real(0.5f);
    centre(f, N, NX);
}

// Every output of a first call against the nested fits of the independent
// model, bit for bit.  The regressors and responses are not centred, so the
// order of every sum and subtraction, and the t-value as the coefficient
// over one square root, show in the last bits.  Expected bits from
// tests/reference/mr1_cases.py.
struct Mr1Case {
    int N, NX;
    // Value J of case K sits at (K - 1) x NX + J - 1. For NX = 3, case 2's first value is element
    // 3.
    std::vector<float> X;  // case by case, NX values a case
    std::vector<float> Y;
    std::vector<float> BETA, T, SS;
    float TSS, ESS;
    std::vector<float> RES;
};

// Three shapes, 12 x 3, 9 x 5 and 30 x 8, leave 8, 3 and 21 error degrees of freedom. The
// hexadecimal literals pin every input and expected value to an exact float.
const Mr1Case kMr1Cases[] = {
    Mr1Case{12, 3,
             {0x1.54ed92p+3f, 0x1.28e56p+6f, 0x1.649fbep+6f, 0x1.8a3b64p+5f, 0x1.450624p+5f, 0x1.6af7cep+6f,
              0x1.93ae14p+5f, 0x1.71d4fep+5f, 0x1.e5a1cap+1f, 0x1.989ba6p+4f, 0x1.5e6666p+6f, 0x1.8d5a1cp+5f,
              0x1.70147ap+4f, 0x1.7024dep+4f, 0x1.19cedap+5f, 0x1.b53f7cp+1f, 0x1.2ap+6f, 0x1.770832p+5f,
              0x1.408b44p+3f, 0x1.7845a2p+6f, 0x1.e07efap+5f, 0x1.676e98p+6f, 0x1.61b852p+6f, 0x1.c5c29p+3f,
              0x1.13be76p+6f, 0x1.d249bap+5f, 0x1.ef53f8p+5f, 0x1.04fbe8p+6f, 0x1.4d1eb8p+6f, 0x1.3eac08p+6f,
              0x1.63656p+6f, 0x1.613646p+6f, 0x1.ba0c4ap+3f, 0x1.4ee666p+6f, 0x1.409374p+5f, 0x1.5925e4p+6f},
             {0x1.4ffae2p+6f, 0x1.8dc084p+6f, 0x1.12624ep+6f, 0x1.6cf8d4p+6f, 0x1.68cedap+5f, 0x1.3e22dp+5f,
              0x1.048p+6f, 0x1.85b43ap+6f, 0x1.451aap+6f, 0x1.261eb8p+5f, 0x1.e5p+5f, 0x1.f69fbep+4f},
             {0x1.c37bdp-3f, 0x1.3d2934p-1f, 0x1.d8b36p-3f},
             {0x1.a7c256p-1f, 0x1.2b1a9ep+1f, 0x1.cb359cp-1f},
             {0x1.28e394p+15f, 0x1.968cbap+13f, 0x1.97fa5p+9f},
             0x1.d44c22p+15f, 0x1.fb2bbap+12f,
             {0x1.e2def8p+3f, 0x1.53b41ep+5f, 0x1.bf5a62p+4f, 0x1.3e27dp+4f, 0x1.1a55c6p+4f, -0x1.1f4a4cp+4f,
              -0x1.26f29cp+3f, 0x1.390beep+4f, 0x1.f5d77ep+3f, -0x1.7cc28ep+5f, -0x1.0d99a2p+4f, -0x1.fc833cp+4f}},
    Mr1Case{9, 5,
             {0x1.053958p+5f, 0x1.49d0e6p+5f, 0x1.55851ep+4f, 0x1.80a3d8p+2f, 0x1.c9f3b6p+3f, 0x1.2775c2p+6f,
              0x1.0ca5e4p+5f, 0x1.860f5cp+6f, 0x1.bfcedap+4f, 0x1.ca9fbep+5f, 0x1.19374cp+1f, 0x1.33e666p+6f,
              0x1.8ce56p+3f, 0x1.d30c4ap+5f, 0x1.dd3126p+5f, 0x1.5d7efap+6f, 0x1.409582p+6f, 0x1.1cd70ap+6f,
              0x1.9f53f8p+5f, 0x1.6477cep+6f, 0x1.6f6978p+6f, 0x1.3bf5c2p+5f, 0x1.4d6b86p+6f, 0x1.5efceep+6f,
              0x1.241eb8p+6f, 0x1.003126p+3f, 0x1.e1e76cp+4f, 0x1.ccccccp+1f, 0x1.3c7ae2p+2f, 0x1.28ac08p+6f,
              0x1.10ac08p+3f, 0x1.040832p+5f, 0x1.b6fdf4p+4f, 0x1.08f5c2p+6f, 0x1.0b9062p+6f, 0x1.39199ap+6f,
              0x1.296872p+3f, 0x1.7c7df4p+6f, 0x1.3a8624p+6f, 0x1.f0f5c2p+4f, 0x1.7620c4p+6f, 0x1.631eb8p+5f,
              0x1.455d3p+6f, 0x1.ec28f6p+4f, 0x1.b028f6p+5f},
             {0x1.243126p+5f, 0x1.2c0832p-2f, 0x1.e58106p+4f, 0x1.dc2b02p+5f, 0x1.37147ap+5f, 0x1.7a75c2p+6f,
              0x1.290e56p+4f, 0x1.02199ap+6f, 0x1.65eb86p+3f},
             {0x1.40543ep-1f, -0x1.1cc62p-2f, -0x1.7fcf64p-1f, 0x1.7f2efp-3f, 0x1.9894cp-1f},
             {0x1.059f3cp-1f, -0x1.52a5p-2f, -0x1.232e4p-1f, 0x1.1ee13ep-2f, 0x1.0a9004p+0f},
             {0x1.e3fa58p+12f, 0x1.8735c8p+11f, 0x1.362cp+4f, 0x1.93236p+9f, 0x1.312674p+11f},
             0x1.467ba6p+14f, 0x1.a62b8ap+12f,
             {0x1.f04214p+4f, -0x1.cee9ecp+3f, 0x1.2672p+0f, -0x1.3754p-2f, -0x1.3cf3c4p+4f, 0x1.448cf6p+5f,
              -0x1.6ee73p+4f, 0x1.8f9208p+5f, -0x1.6e03cp+4f}},
    Mr1Case{30, 8,
             {0x1.5a126ep+5f, 0x1.39ef9ep+4f, 0x1.ac4396p+5f, 0x1.c06666p+4f, 0x1.3d5f3cp+6f, 0x1.5e7efap+5f,
              0x1.11851ep+6f, 0x1.3c76c8p+6f, 0x1.52354p+4f, 0x1.641062p+4f, 0x1.5b0c4ap+5f, 0x1.3b6c8cp+6f,
              0x1.09656p+6f, 0x1.fdf7cep+5f, 0x1.984dd2p+4f, 0x1.812b02p+6f, 0x1.c2147ap+4f, 0x1.e66666p+1f,
              0x1.b9c6a8p+4f, 0x1.1f0a3ep+4f, 0x1.f5ae14p+4f, 0x1.6aa9fcp+6f, 0x1.5452f2p+6f, 0x1.53b02p+6f,
              0x1.8be978p+6f, 0x1.c19db2p+5f, 0x1.655b22p+6f, 0x1.d4fdf4p+0f, 0x1.28cfep+6f, 0x1.321eb8p+5f,
              0x1.9cd4fep+5f, 0x1.2c1ba6p+6f, 0x1.9e5e36p+5f, 0x1.46ea7ep+6f, 0x1.2cd3f8p+6f, 0x1.514bc6p+6f,
              0x1.0c51ecp+5f, 0x1.86a1cap+5f, 0x1.55e354p+5f, 0x1.cfb43ap+5f, 0x1.73126ep+2f, 0x1.01c396p+6f,
              0x1.868a3ep+6f, 0x1.f9c6a8p+4f, 0x1.f0fdf4p+4f, 0x1.8b851ep+4f, 0x1.29cedap+5f, 0x1.6e0418p+5f,
              0x1.6145a2p+5f, 0x1.c44dd2p+5f, 0x1.594fep+5f, 0x1.1c46a8p+6f, 0x1.498106p+4f, 0x1.103126p+6f,
              0x1.8e9fbep+4f, 0x1.39f3b6p+5f, 0x1.2bee98p+6f, 0x1.bbf7cep+5f, 0x1.1f0624p+4f, 0x1.311eb8p+6f,
              0x1.0ed2f2p+5f, 0x1.2ea7fp+5f, 0x1.95f3b6p+3f, 0x1.12f9dcp+4f, 0x1.c622dp+5f, 0x1.459168p+5f,
              0x1.35c396p+6f, 0x1.5dd4fep+5f, 0x1.db5604p+5f, 0x1.8bf5c2p+6f, 0x1.46b02p+3f, 0x1.3fb646p+3f,
              0x1.64a7fp+6f, 0x1.11c49cp+5f, 0x1.0bf7cep+4f, 0x1.93851ep+4f, 0x1.0be354p+5f, 0x1.28020cp+6f,
              0x1.184bc6p+6f, 0x1.5aae14p+6f, 0x1.13ef9ep+5f, 0x1.4e22dp+6f, 0x1.0650e6p+6f, 0x1.42c49cp+4f,
              0x1.5e8d5p+6f, 0x1.c1a1cap+3f, 0x1.581cacp+5f, 0x1.82f3b6p+6f, 0x1.2ff7cep+4f, 0x1.aeb02p+5f,
              0x1.f46666p+4f, 0x1.5a7ae2p+5f, 0x1.4db646p+6f, 0x1.1f449cp+6f, 0x1.b8581p+5f, 0x1.9c6e98p+5f,
              0x1.ff1eb8p+4f, 0x1.e5f1aap+5f, 0x1.718106p+6f, 0x1.6f3646p+6f, 0x1.af0832p+5f, 0x1.4f8312p+5f,
              0x1.ee6666p+3f, 0x1.a9b43ap+5f, 0x1.8b8b44p+5f, 0x1.1327fp+6f, 0x1.6845a2p+5f, 0x1.839582p+3f,
              0x1.fa28f6p+4f, 0x1.5ab54p+6f, 0x1.a6d4fep+4f, 0x1.7f5c28p+1f, 0x1.2feb86p+5f, 0x1.723c6ap+6f,
              0x1.fe978ep+1f, 0x1.fc0832p+1f, 0x1.18449cp+6f, 0x1.4cccccp+6f, 0x1.618a3ep+6f, 0x1.00fceep+6f,
              0x1.ba0832p+4f, 0x1.98a3d8p+4f, 0x1.5a0c4ap+3f, 0x1.090624p+4f, 0x1.826e98p+3f, 0x1.0b645ap+1f,
              0x1.e6872cp+5f, 0x1.6f9582p+3f, 0x1.455e36p+6f, 0x1.618938p+1f, 0x1.8245a2p+6f, 0x1.4f581p+4f,
              0x1.2425e4p+6f, 0x1.ae5604p+3f, 0x1.28fefap+6f, 0x1.a7c084p+5f, 0x1.387ae2p+3f, 0x1.e75c28p+2f,
              0x1.26ccccp+4f, 0x1.113d7p+5f, 0x1.51e978p+5f, 0x1.30b852p+4f, 0x1.70f0a4p+6f, 0x1.042c08p+6f,
              0x1.e4fdf4p+4f, 0x1.044dd2p+5f, 0x1.235e36p+5f, 0x1.47a1cap+6f, 0x1.bee148p+5f, 0x1.d0e56p-3f,
              0x1.f472bp+4f, 0x1.503334p+5f, 0x1.aa872cp+4f, 0x1.1449bap+3f, 0x1.210624p+0f, 0x1.590418p+5f,
              0x1.e63126p+4f, 0x1.f14fep+5f, 0x1.62c18ap+6f, 0x1.59e042p+6f, 0x1.0fa5e4p+3f, 0x1.251ba6p+6f,
              0x1.64bc6ap+3f, 0x1.36a0c4p+6f, 0x1.c4ed92p+2f, 0x1.1a9fbep-1f, 0x1.3e5604p+4f, 0x1.511eb8p+3f,
              0x1.8a6d92p+6f, 0x1.8e6a7ep+6f, 0x1.7e8e56p+6f, 0x1.34c084p+4f, 0x1.bad0e6p+3f, 0x1.1e4396p+6f,
              0x1.c6b02p+5f, 0x1.ad8312p+5f, 0x1.7cdd3p+6f, 0x1.39851ep+4f, 0x1.9d4fep+4f, 0x1.5aa7fp+5f,
              0x1.e46872p+5f, 0x1.8cd4fep+6f, 0x1.555a1cp+6f, 0x1.f8624ep+3f, 0x1.59d1ecp+6f, 0x1.6bfbe8p+5f,
              0x1.081894p+6f, 0x1.58b646p+6f, 0x1.1da4dep+6f, 0x1.c16042p+4f, 0x1.85e56p+6f, 0x1.2f126ep+3f,
              0x1.b6a7fp+4f, 0x1.665c28p+5f, 0x1.ee9fbep+3f, 0x1.771aap+2f, 0x1.587efap+6f, 0x1.1b9582p+6f,
              0x1.725604p+5f, 0x1.58fbe8p+5f, 0x1.88ae14p+5f, 0x1.b65e36p+3f, 0x1.01851ep+5f, 0x1.26a7fp+1f,
              0x1.eb020cp+0f, 0x1.1fb43ap+5f, 0x1.38db22p+5f, 0x1.8ff7cep+3f, 0x1.7178d4p+5f, 0x1.8b3b64p+4f,
              0x1.4ee354p+6f, 0x1.1bd1ecp+6f, 0x1.1b9168p+5f, 0x1.8cb74cp+6f, 0x1.77f1aap+5f, 0x1.928d5p+5f,
              0x1.8acacp+5f, 0x1.a68b44p+5f, 0x1.888a3ep+6f, 0x1.9bac08p+5f, 0x1.8b4cccp+6f, 0x1.11374cp+3f,
              0x1.5f78d4p+5f, 0x1.67051ep+6f, 0x1.019eb8p+6f, 0x1.847be8p+6f, 0x1.78e148p+4f, 0x1.418106p+3f,
              0x1.c0418ap+1f, 0x1.657ceep+6f, 0x1.1449bap+5f, 0x1.dd4fep+4f, 0x1.c7581p+4f, 0x1.75b958p+6f,
              0x1.85cedap+4f, 0x1.21d81p+6f, 0x1.3a46a8p+6f, 0x1.8a20c4p+4f, 0x1.ecd4fep+5f, 0x1.01b646p+4f},
             {0x1.648f5cp+5f, 0x1.2d6e98p+5f, 0x1.a98938p+2f, 0x1.fd1eb8p+2f, 0x1.7c8312p+6f, 0x1.508c4ap+6f,
              0x1.28ec8cp+6f, 0x1.271aap+4f, 0x1.3e7ae2p+4f, 0x1.4374bcp+5f, 0x1.850c4ap+6f, 0x1.bcf9dcp+5f,
              0x1.27ef9ep+4f, 0x1.d4dd3p+2f, 0x1.791eb8p+3f, 0x1.2479dcp+6f, 0x1.779062p+6f, 0x1.03d70ap+4f,
              0x1.47a2dp+6f, 0x1.87b646p+3f, 0x1.273f7cp+6f, 0x1.2d50e6p+6f, 0x1.e59db2p+5f, 0x1.2f0c4ap+5f,
              0x1.2e147ap+5f, 0x1.1ed70ap+5f, 0x1.743958p+3f, 0x1.268d5p+5f, 0x1.3ac49cp+5f, 0x1.8d22dp+6f},
             {0x1.9a2ap-7f, 0x1.e8c06ep-2f, 0x1.7ea1cp-3f, 0x1.1017bcp-2f, -0x1.99bdp-6f, -0x1.51624ap-2f,
              0x1.9b215p-2f, -0x1.6e15p-6f},
             {0x1.98dc68p-5f, 0x1.4a2698p+1f, 0x1.b8ece6p-1f, 0x1.749324p+0f, -0x1.b5e0bp-4f, -0x1.d26fdap+0f,
              0x1.acb71cp+0f, -0x1.9a26acp-4f},
             {0x1.6e1f24p+15f, 0x1.d8c348p+13f, 0x1.39de7p+11f, 0x1.71677p+11f, 0x1.bc19p+8f, 0x1.0dfp+11f,
              0x1.8b655p+11f, 0x1.395p+3f},
             0x1.6e3282p+16f, 0x1.407f28p+14f,
             {0x1.fcabbap+2f, 0x1.89acb2p+3f, -0x1.c31224p+2f, -0x1.4eee36p+5f, 0x1.413bb4p+4f, 0x1.5a9eecp+4f,
              0x1.0c6dbep+5f, -0x1.8003fcp+4f, 0x1.f42d56p+1f, 0x1.858d8ap+3f, 0x1.f0f5dap+4f, 0x1.123568p+4f,
              -0x1.532db6p+5f, -0x1.2f3b42p+4f, -0x1.3c6f52p+5f, 0x1.efdb1ap+4f, 0x1.6c9704p+5f, -0x1.c48338p+4f,
              0x1.b4885ep+4f, -0x1.05194ap+4f, 0x1.13d31cp+3f, 0x1.7748bcp+2f, 0x1.10dcb2p+5f, -0x1.8048bep+5f,
              0x1.37b274p+4f, 0x1.28d20ap+4f, -0x1.3695c8p+4f, -0x1.f5db34p+4f, 0x1.72aca6p+0f, 0x1.03c1bcp+4f}}};

TEST(MR1, BitsOfTheIndependentModel) {
    for (const Mr1Case& c : kMr1Cases) {
        Fit f;
        for (int K = 1; K <= c.N; ++K) {
            for (int J = 1; J <= c.NX; ++J) f.X(K, J) = c.X[static_cast<std::size_t>((K - 1) * c.NX + J - 1)];
            f.Y(K) = c.Y[static_cast<std::size_t>(K - 1)];
        }
        MR1Store store;
        // A first call always takes the plain loops, so these bits pin that path. The raw-column
        // path is held to it by the tests below.
        f.run(store, c.N, c.NX, 1);
        // EXPECT_EQ on floats treats -0 and +0 as equal, unlike bits().
        EXPECT_EQ(f.TSS.f(), c.TSS) << c.NX << " regressors";
        EXPECT_EQ(f.ESS.f(), c.ESS) << c.NX << " regressors";
        for (int J = 1; J <= c.NX; ++J) {
            EXPECT_EQ(f.BETA(J).f(), c.BETA[static_cast<std::size_t>(J - 1)]) << c.NX << " regressors, BETA " << J;
            EXPECT_EQ(f.T(J).f(), c.T[static_cast<std::size_t>(J - 1)]) << c.NX << " regressors, T " << J;
            EXPECT_EQ(f.SS(J).f(), c.SS[static_cast<std::size_t>(J - 1)]) << c.NX << " regressors, SS " << J;
        }
        for (int K = 1; K <= c.N; ++K)
            EXPECT_EQ(f.RES(K).f(), c.RES[static_cast<std::size_t>(K - 1)]) << c.NX << " regressors, RES " << K;
    }
}

TEST(MR1, SequentialSumsAddUpToTheRegressionSum) {
    // NX = 20 is the largest count the store holds.
    for (int NX : {1, 3, 8, 20}) {
        Fit f;
        randomData(f, 200, NX, 17 + NX);
        MR1Store store;
        f.run(store, 200, NX, 1);
        double total = 0.0;
        // SS(1) = TSS - S(1) and SS(M) = S(M-1) - S(M) telescope to TSS - S(NX) = TSS - ESS. Only
        // the rounding of each subtraction separates the total from the regression sum, and adding
        // in double keeps the check's own rounding out.
        for (int J = 1; J <= NX; ++J) total += f.SS(J).f();
        double regression = double(f.TSS.f()) - double(f.ESS.f());
        EXPECT_NEAR(total, regression, std::fabs(regression) * 1.0e-5) << "NX " << NX;
    }
}

// A call without the first-call flag relies on the kept inverses and gives
// what the first call gave on the same data, leaving RES alone.
TEST(MR1, LaterCallGivesWhatTheFirstCallGave) {
    // A first call always takes the plain loops, while a later call takes the raw columns when the
    // store's flag allows. The fast round therefore compares the two paths, and the plain round
    // checks that the kept inverses alone reproduce the first call.
    for (bool fast : {false, true}) {
        for (int NX : {1, 5, 20}) {
            Fit first, later;
            randomData(first, 300, NX, 5);
            randomData(later, 300, NX, 5);
            MR1Store store;
            store.fast = fast;
            first.run(store, 300, NX, 1);
            // Any value MR1 wrote into RES would replace the 123 checked below.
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
    // The used store still holds X'X, the inverses and the coefficients of the seed-11 data.
    // Refitting the seed-12 data on it must give the same bits as a fresh store, residuals
    // included.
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
    // Case counts sit around the block of sixteen. 3 is all tail, 17 is one block and one case, 37
    // is two and five, 100 is six and four, 5000 is 312 and eight, and 4999 is 312 and seven. NX
    // reaches the full 20.
    for (Shape s : {Shape{3, 1}, Shape{17, 2}, Shape{37, 7}, Shape{100, 20}, Shape{5000, 20}, Shape{4999, 13}}) {
        Fit plain, fast;
        randomData(plain, s.N, s.NX, s.N + s.NX);
        randomData(fast, s.N, s.NX, s.N + s.NX);
        // Every fifth case from the first gets a zero: -0 on odd K (1, 11, 21, ...) and +0 on even
        // K (6, 16, ...). Both signs thus reach the residual loops, where the raw-column path adds
        // +0 to each response.
        for (int K = 1; K <= s.N; K += 5) {
            plain.Y(K) = fast.Y(K) = K % 2 ? Real(-0.0f) : Real(0.0f);
        }
        MR1Store plainStore, fastStore;
        // Only the flag differs between the stores. Both first calls still take the plain loops,
        // so the two stores start with the same bits.
        plainStore.fast = false;
        plain.run(plainStore, s.N, s.NX, 1);
        fast.run(fastStore, s.N, s.NX, 1);
        // Each round shuffles plain.Y onward from its previous order and copies it into fast.Y, so
        // both paths fit the same permutation.
        RAND.seed(99);
        for (int round = 0; round < 5; ++round) {
            PERMUT<Real>(plain.Y, s.N);
            for (int K = 1; K <= s.N; ++K) fast.Y(K) = plain.Y(K);
            // IFIRST 0 is what lets the fast store take the raw columns.
            plain.run(plainStore, s.N, s.NX, 0);
            fast.run(fastStore, s.N, s.NX, 0);
            expectSameBits(plain, fast, s.NX, "raw columns");
        }
    }
}

TEST(MR1, RegressorOfZerosIsSingular) {
    Fit f;
    randomData(f, 10, 2, 3);
    // Zeroing the second column after centring makes its row and column of X'X zero.
    for (int K = 1; K <= 10; ++K) f.X(K, 2) = 0.0f;
    MR1Store store;
    // The run must end with exit code kRunFailed and exactly the singular-matrix text, followed by
    // a carriage return and line feed. dup2 points standard output at standard error, which is the
    // stream the death test matches.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            f.run(store, 10, 2, 1);
        },
        ::testing::ExitedWithCode(kRunFailed), "^Singular matrix!\r\n$");
}

// x2 = x1 x 0.1 exactly up to rounding: the second pivot of X'X comes out as
// -2.98E-8 in single precision (found by emulating the sums and the first
// elimination pass in numpy float32, outside the project), so the inverse
// has a negative diagonal and MSE x XINV(I,I) is negative.
TEST(MR1, NegativeVarianceFromNearlyDependentRegressorsIsSingular) {
    Fit f;
    // Neither the columns nor the response are centred. MR1 fits through the origin and needs no
    // centring to reach the singular case.
    const float x1[] = {3.0f, 2.0f, -5.0f, -1.0f}, y[] = {1.0f, -1.0f, 0.5f, 2.0f};
    for (int K = 1; K <= 4; ++K) {
        f.X(K, 1) = x1[K - 1];
        // x2 is formed by a single-precision product, so it carries that product's rounding rather
        // than an exact tenth of x1.
        f.X(K, 2) = f.X(K, 1) * Real(0.1f);
        f.Y(K) = y[K - 1];
    }
    MR1Store store;
    // N = 4 with NX = 2 leaves one error degree of freedom, so MSE is ESS itself, and the sign of
    // V follows the inverse's diagonal.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            f.run(store, 4, 2, 1);
        },
        ::testing::ExitedWithCode(kRunFailed), "^Singular matrix!\r\n$");
}

}  // namespace
