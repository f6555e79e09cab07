// The routines of KXMult: the determinant on matrices with known
// determinants, the standard deviation, the three statistics on small
// data worked out by hand and on the iris measurements against an
// independent double-precision computation, the ends of the run on sample
// numbers that cannot be analysed, and the randomizations computed fast
// against the plain loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "io.h"
#include "mult.h"
#include "random.h"

namespace {

using namespace kx;
using namespace kx::mult;

// ------------------------------------------------------------------ DETER

struct DetCase {
    const char* name;
    int n;
    std::vector<float> rows;  // the matrix row by row
    double det;
    double relTol;  // 0: exactly
};

const DetCase kDets[] = {
    // A 1 x 1 matrix is its own determinant, however small.
    {"OneElement", 1, {1.0E-7f}, static_cast<double>(1.0E-7f), 0},
    // The largest element off the diagonal comes to (1,1) with a negated
    // row; the determinant keeps its sign.
    {"OffDiagonalPivot", 2, {0, 2, 3, 0}, -6.0, 0},
    // Rows 1 and 3 exchanged for the pivot 4, then columns 2 and 3 for
    // the pivot 3: 1(1 - 0) - 2(0 - 12) + 0 = 25.
    {"RowAndColumnExchange", 3, {1, 2, 0, 0, 1, 3, 4, 0, 1}, 25.0, 1.0E-6},
    // 2 x 3 - 1 x 1 = 5, no exchange needed.
    {"NoExchange", 2, {3, 1, 1, 2}, 5.0, 1.0E-6},
    // Rank 1: the second pivot is exactly 0.
    {"Singular", 2, {1, 2, 2, 4}, 0.0, 0},
    // 0.5000001 - 0.5 x 1 is below a millionth of 0.5000001: it becomes 0.
    {"NewElementZeroed", 2, {2, 1, 1, 0.5000001f}, 0.0, 0},
    // A first pivot below 1.0E-6 makes the determinant 0 at once.
    {"SmallPivot", 2, {1.0E-7f, 0, 0, 1.0E-7f}, 0.0, 0},
    // The last diagonal element is never compared with the threshold.
    {"LastElementNotTested", 2, {2, 0, 0, 1.0E-7f}, 2.0 * static_cast<double>(1.0E-7f), 0},
    // The product of the pivots is formed in double: 9.0E60 is far beyond
    // single precision.
    {"ProductInDouble", 3, {3.0E30f, 0, 0, 0, 3.0E30f, 0, 0, 0, 1}, static_cast<double>(3.0E30f) * 3.0E30f, 0},
    // Two elements of the largest magnitude, -4 at (1,3) and 4 at (2,2):
    // the first met, -4, is the pivot (a column exchange).  Then every
    // multiplier is a power of two and the pivots 4, 4 and 5.0625 are
    // exact: 81.  Taking the 4 at (2,2) gives 81 only to rounding.
    {"TieTakesTheFirstMet", 3, {2, 1, -4, -1, 4, -1, 3, 3, 2}, 81.0, 0},
};

class Determinant : public ::testing::TestWithParam<DetCase> {};

TEST_P(Determinant, Known) {
    const DetCase& c = GetParam();
    Mat<Real> AA("AA", MAXVAR, MAXVAR);
    for (int I = 1; I <= c.n; ++I)
        for (int J = 1; J <= c.n; ++J) AA(I, J) = Real(c.rows[static_cast<std::size_t>((I - 1) * c.n + (J - 1))]);
    double DET = -1.0;
    DETER(c.n, AA, DET);
    if (c.relTol == 0) {
        EXPECT_EQ(DET, c.det);
    } else {
        EXPECT_NEAR(DET, c.det, c.relTol * std::fabs(c.det));
    }
}

INSTANTIATE_TEST_SUITE_P(Matrices, Determinant, ::testing::ValuesIn(kDets),
                         [](const ::testing::TestParamInfo<DetCase>& i) { return std::string(i.param.name); });

// --------------------------------------------------------- small fixtures

// Cases with their sample numbers and values, variable by variable.
struct Data {
    std::vector<int> S;
    std::vector<std::vector<float>> X;  // X[J][I]
};

void load(const Data& d, Vec<int>& S, Mat<Real>& X) {
    for (std::size_t I = 0; I < d.S.size(); ++I) {
        S(static_cast<int>(I) + 1) = d.S[I];
        for (std::size_t J = 0; J < d.X.size(); ++J)
            X(static_cast<int>(I) + 1, static_cast<int>(J) + 1) = Real(d.X[J][I]);
    }
}

struct Observed {
    Real WLAM, SUMLF, E;
    MultState st;
};

// The statistics of the observed allocation of data already centred.
void observe(const Data& d, Observed& o) {
    Vec<int> S("S", MAXCASE);
    Mat<Real> X("X", MAXCASE, MAXVAR);
    load(d, S, X);
    const int NCASE = static_cast<int>(d.S.size()), NDVAR = static_cast<int>(d.X.size());
    WILKS(o.st.wilks, NCASE, NDVAR, S, X, o.WLAM);
    SUMF(o.st.sumf, NCASE, NDVAR, S, X, o.SUMLF);
    EVAL(o.st.eval, NCASE, NDVAR, S, X, o.E);
}

TEST(Statistics, TwoSamplesOfTwoByHand) {
    // 1, 3 in sample 1 and 5, 7 in sample 2, centred: -3, -1 | 1, 3.
    // Total SS 20, within-sample SS 4: lambda 0.2; F = (2/1) x 16 / 4 = 8;
    // every value lies 1 from its sample mean: E = 4.
    Observed o;
    observe({{1, 1, 2, 2}, {{-3, -1, 1, 3}}}, o);
    EXPECT_EQ(o.WLAM, Real(0.2f));
    EXPECT_EQ(o.st.sumf.F(1), Real(8.0f));
    EXPECT_EQ(o.SUMLF, Real(static_cast<float>(std::log(8.0))));
    EXPECT_EQ(o.E, Real(4.0f));
}

TEST(Statistics, AllCasesInOneSample) {
    // The within-sample matrix is the total one: lambda exactly 1; the
    // between-sample sums of squares are 0 and the degrees of freedom
    // ratio infinite, so every F is not a number and adds -50.
    Observed o;
    observe({{1, 1, 1, 1, 1}, {{-2.0f, -1.0f, 0.5f, 1.0f, 1.5f}, {1.0f, -2.0f, -1.0f, 3.5f, -1.5f}}}, o);
    EXPECT_EQ(o.WLAM, Real(1.0f));
    EXPECT_TRUE(isNaN(o.st.sumf.F(1)) && isNaN(o.st.sumf.F(2)));
    EXPECT_EQ(o.SUMLF, Real(-100.0f));
    EXPECT_EQ(o.E, Real(8.5f + 20.5f));
}

TEST(Statistics, NoSpreadWithinSamplesGivesAnInfiniteSum) {
    // 1, 1 | 3, 3 centred: the within-sample sum of squares is exactly 0
    // while the between-sample one is 4, so F and its logarithm are
    // infinite; E is 0.
    Observed o;
    observe({{1, 1, 2, 2}, {{-1, -1, 1, 1}, {-3, -1, 1, 3}}}, o);
    EXPECT_EQ(o.st.sumf.F(1), Real(INFINITY));
    EXPECT_EQ(o.SUMLF, Real(INFINITY));
    EXPECT_EQ(o.E, Real(4.0f));
}

// An F-value that is not positive adds -50 (and takes no logarithm).
struct NotPositive {
    const char* name;
    Data d;
    bool zero;  // F is exactly 0; otherwise below 0
};

class FNotPositive : public ::testing::TestWithParam<NotPositive> {};

TEST_P(FNotPositive, AddsMinusFifty) {
    Observed o;
    observe(GetParam().d, o);
    if (GetParam().zero) {
        EXPECT_EQ(o.st.sumf.F(1), Real(0.0f));
    } else {
        EXPECT_LT(o.st.sumf.F(1), Real(0.0f));
    }
    EXPECT_EQ(o.SUMLF, Real(-50.0f));
}

INSTANTIATE_TEST_SUITE_P(
    SampleMeans, FNotPositive,
    ::testing::Values(
        // Both samples sum to 4: the between-sample sum of squares is
        // -64/4 + 16/2 + 16/2 = 0 exactly.
        NotPositive{"EqualMeansExactly", {{1, 1, 2, 2}, {{1, 3, 0, 4}}}, true},
        // Both samples sum to 0.2, but the four values added in case
        // order give 0.40000004: the correction term exceeds the sum of
        // the samples' terms and the between-sample sum is about -3.7E-9.
        NotPositive{"EqualMeansUpToRounding", {{1, 1, 2, 2}, {{0.1f, 0.1f, 0.4f, -0.2f}}}, false}),
    [](const ::testing::TestParamInfo<NotPositive>& i) { return std::string(i.param.name); });

TEST(Statistics, LambdaIsTheQuotientOfTheDeterminantsInDouble) {
    // Column sums 0 and cross-products 0, in total and within the samples
    // (sample sums 2, -2, 0 and 2, 2, -4): both matrices are diagonal,
    // total 10480 and 18550, within 10476 and 18538.  Their products,
    // 194204088 and 194404000, are exact in double; the quotient rounded
    // once is 0.99897164.  Rounding the determinants to single first
    // gives one unit more in the last place.
    Observed o;
    observe({{1, 1, 2, 2, 3, 3}, {{-65, 67, -22, 20, -21, 21}, {8, -6, -77, 79, 54, -58}}}, o);
    EXPECT_EQ(o.st.wilks.TDET, 194404000.0);
    EXPECT_EQ(o.WLAM, Real(static_cast<float>(194204088.0 / 194404000.0)));
    EXPECT_NE(o.WLAM, Real(static_cast<float>(194204088.0)) / Real(static_cast<float>(194404000.0)));
}

// ---------------------------------------------------- the iris measurements

// The iris measurements (sample = species; sepal length and width, petal
// length and width), centred as the test centres them.
Data iris() {
    std::ifstream in(std::string(KX_DATA_DIR) + "/iris.dat");
    std::string title;
    std::getline(in, title);
    int n = 0, nv = 0;
    in >> n >> nv;
    Data d;
    d.X.assign(4, {});
    for (int I = 0; I < n; ++I) {
        float v[5];
        for (float& x : v) in >> x;
        d.S.push_back(static_cast<int>(v[0]));
        for (int J = 0; J < 4; ++J) d.X[static_cast<std::size_t>(J)].push_back(v[J + 1]);
    }
    for (auto& col : d.X) {
        double m = 0;
        for (float x : col) m += x;
        m /= n;
        for (float& x : col) x = static_cast<float>(x - m);
    }
    return d;
}

TEST(Statistics, IrisAgainstDoublePrecision) {
    // Expected values from tests/reference/wilks_numpy.py (numpy, double
    // precision): the routines work in single precision, so they agree to
    // a few units in the fifth digit.
    Observed o;
    observe(iris(), o);
    EXPECT_NEAR(o.WLAM.f(), 0.02343863065, 0.02343863065 * 1.0E-4);
    const double F[] = {119.2645022, 49.16004009, 1180.161182, 960.0071468};
    for (int J = 1; J <= 4; ++J) EXPECT_NEAR(o.st.sumf.F(J).f(), F[J - 1], F[J - 1] * 1.0E-4) << J;
    EXPECT_NEAR(o.SUMLF.f(), 22.61677187, 1.0E-3);
    EXPECT_NEAR(o.E.f(), 89.2974, 89.2974 * 1.0E-5);
}

// -------------------------------------------------- standard deviations

TEST(StandardDeviation, LargeMeanSmallSpread) {
    // 99999, 100000, 100001: sqrt(2/3) about the mean, however large the
    // mean; and 1, 2, 3, 4: sqrt(1.25).  Values that are all equal have 0.
    Mat<Real> X("X", MAXCASE, MAXVAR);
    const float cols[3][4] = {{99999.0f, 100000.0f, 100001.0f, 100000.0f}, {1, 2, 3, 4}, {2.5f, 2.5f, 2.5f, 2.5f}};
    const int n[3] = {3, 4, 4};
    for (int J = 1; J <= 3; ++J)
        for (int I = 1; I <= n[J - 1]; ++I) X(I, J) = Real(cols[J - 1][I - 1]);
    EXPECT_EQ(SD(X, 3, 1), Real(static_cast<float>(std::sqrt(2.0 / 3.0))));
    EXPECT_EQ(SD(X, 4, 2), Real(static_cast<float>(std::sqrt(1.25))));
    EXPECT_EQ(SD(X, 4, 3), Real(0.0f));
}

// ------------------------------------------------- ends of the run

struct Refusal {
    const char* name;
    Data d;
    const char* message;
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, EndsTheRunOnTheFirstCall) {
    const Refusal& c = GetParam();
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            std::freopen("/dev/null", "r", stdin);
            Observed o;
            observe(c.d, o);
        },
        ::testing::ExitedWithCode(kRunFailed), std::string("^") + c.message + "\r\nPress <ENTER> to continue$");
}

INSTANTIATE_TEST_SUITE_P(
    SampleNumbers, Refused,
    ::testing::Values(
        Refusal{"SampleZero", {{1, 0, 2, 2}, {{-3, -1, 1, 3}}}, "Sample number outside range 1 to 50!"},
        Refusal{"SampleNegative", {{1, 1, -2, 2}, {{-3, -1, 1, 3}}}, "Sample number outside range 1 to 50!"},
        Refusal{"Sample51", {{1, 51, 2, 2}, {{-3, -1, 1, 3}}}, "Sample number outside range 1 to 50!"},
        Refusal{"SampleThreeMissing", {{1, 2, 4, 4, 1}, {{-3, -1, 1, 3, 0}}}, "Zero sample size not allowed!"},
        // Values so small that every entry of the total matrix is below
        // 1.0E-6: its first pivot makes the determinant 0.
        Refusal{"TinyValues",
                {{1, 1, 2, 2}, {{-3.0E-4f, -1.0E-4f, 1.0E-4f, 3.0E-4f}, {1.0E-4f, -3.0E-4f, 3.0E-4f, -1.0E-4f}}},
                "Zero determinant!"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// -------------------------------------- fast randomizations, same bytes

struct Transcript {
    std::string console, log;
    std::vector<int> S;
    RandState rand;
};

std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

// MULT run whole on the data with the given plan; its console output and
// run log captured.
Transcript runMult(const Data& d, int NRAND, int ISTAND, int ISKIP, const RandPlan& plan) {
    const int NCASE = static_cast<int>(d.S.size()), NDVAR = static_cast<int>(d.X.size());
    Vec<int> S("S", MAXCASE);
    Mat<Real> X("X", MAXCASE, MAXVAR);
    load(d, S, X);
    std::FILE* con = std::tmpfile();
    std::FILE* log = std::tmpfile();
    std::FILE* was = consoleOut().file();
    consoleOut().attach(con);
    runLog().attach(log);
    RAND.seed(4711);
    auto st = std::make_unique<MultState>();
    MULT(*st, NCASE, NDVAR, S, X, NRAND, ISTAND, ISKIP, plan);
    consoleOut().attach(was);
    runLog().attach(nullptr);
    Transcript t{contents(con), contents(log), {}, RAND};
    for (int I = 1; I <= NCASE; ++I) t.S.push_back(S(I));
    return t;
}

// 41 cases in 4 samples of unequal sizes, three variables with ties and
// zeros.
Data mixed() {
    Data d;
    d.X.assign(3, {});
    for (int I = 0; I < 41; ++I) {
        d.S.push_back(1 + (I * 7 + I / 10) % 4);
        d.X[0].push_back(static_cast<float>((I * 13) % 11) * 0.5f);
        d.X[1].push_back(static_cast<float>((I * I) % 7) - 3.0f);
        d.X[2].push_back(I % 5 == 0 ? 0.0f : 100.0f + static_cast<float>((I * 31) % 17) * 0.125f);
    }
    return d;
}

TEST(Randomizations, FastPathGivesThePlainBytes) {
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    const RandPlan plans[] = {{1, 1, 1, false}, {1, 1024, 16, false}, {2, 7, 3, false},
                              {3, 50, 4, false}, {8, 64, 5, false},   {0, 1024, 16, false}};
    struct Setting {
        Data d;
        int NRAND, ISTAND, ISKIP;
    };
    const Setting settings[] = {{mixed(), 203, 0, 1}, {mixed(), 150, 1, 1}, {iris(), 97, 0, 1}, {iris(), 2, 1, 1}};
    for (const Setting& s : settings) {
        RandPlan plain;
        plain.plain = true;
        const Transcript want = runMult(s.d, s.NRAND, s.ISTAND, s.ISKIP, plain);
        ASSERT_NE(want.log.find(" % SIGNIFICANCE LEVELS"), std::string::npos);
        for (const RandPlan& p : plans) {
            const Transcript got = runMult(s.d, s.NRAND, s.ISTAND, s.ISKIP, p);
            const std::string how = "threads " + std::to_string(p.threads) + ", wave " + std::to_string(p.wave) +
                                    ", chunk " + std::to_string(p.chunk) + ", NRAND " + std::to_string(s.NRAND);
            EXPECT_EQ(got.console, want.console) << how;
            EXPECT_EQ(got.log, want.log) << how;
            EXPECT_EQ(got.S, want.S) << how;
            EXPECT_TRUE(got.rand.word1 == want.rand.word1 && got.rand.word2 == want.rand.word2 &&
                        got.rand.word3 == want.rand.word3)
                << how;
        }
    }
}

}  // namespace
