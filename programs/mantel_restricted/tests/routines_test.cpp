// The routines of KXMant1: the nested fits (by hand, against an
// independent double-precision least-squares fit, and their set-up kept or
// made afresh), the restricted permutation (by hand, its draws, its groups
// and its fresh start on every call), the group difference variables and
// the design written to MANT1.DAT, and the randomizations computed fast
// against the plain loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "design.h"
#include "distance_order.h"
#include "io.h"
#include "mant1.h"
#include "matrix_choice.h"
#include "random.h"
#include "randomize.h"

namespace {

using namespace kx;
using namespace kx::mant1;
namespace fs = std::filesystem;

// ------------------------------------------------------------ helpers

// A small reproducible stream of numbers in [0, 1), for test data.
struct Numbers {
    unsigned s;
    explicit Numbers(unsigned seed) : s(seed) {}
    float next() {
        s = s * 1103515245u + 12345u;
        return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f;
    }
};

// A distance problem: objects in groups, the dependent distances and NX
// regressor matrices in distance order, and the geographical distances.
struct Problem {
    int NPOINT = 0, NX = 0, NGROUP = 0;
    std::vector<int> group;
    std::vector<float> y, geog;
    std::vector<std::vector<float>> x;
    int NDIST() const { return NPOINT * (NPOINT - 1) / 2; }
    int NGVAR() const { return NGROUP * (NGROUP - 1) / 2 + 1; }
};

Problem makeProblem(int NPOINT, std::vector<int> group, int NX, unsigned seed) {
    Problem p;
    p.NPOINT = NPOINT;
    p.NX = NX;
    p.group = std::move(group);
    for (int g : p.group) p.NGROUP = std::max(p.NGROUP, g);
    Numbers r(seed);
    std::vector<std::vector<float>> trait(static_cast<std::size_t>(NPOINT));
    for (auto& t : trait)
        for (int c = 0; c < NX + 3; ++c) t.push_back(r.next());
    p.x.assign(static_cast<std::size_t>(NX), {});
    forEachPair(NPOINT, [&](int, int I, int J) {
        const auto& a = trait[static_cast<std::size_t>(I - 1)];
        const auto& b = trait[static_cast<std::size_t>(J - 1)];
        float dep = std::fabs(a[static_cast<std::size_t>(NX)] - b[static_cast<std::size_t>(NX)]);
        for (int c = 0; c < NX; ++c) {
            const float d = std::fabs(a[static_cast<std::size_t>(c)] - b[static_cast<std::size_t>(c)]);
            p.x[static_cast<std::size_t>(c)].push_back(d);
            dep += 0.5f * d / static_cast<float>(c + 1);
        }
        if (p.group[static_cast<std::size_t>(I - 1)] != p.group[static_cast<std::size_t>(J - 1)]) dep += 0.2f;
        p.y.push_back(dep);
        p.geog.push_back(std::hypot(a[static_cast<std::size_t>(NX + 1)] - b[static_cast<std::size_t>(NX + 1)],
                                    a[static_cast<std::size_t>(NX + 2)] - b[static_cast<std::size_t>(NX + 2)]));
    });
    return p;
}

// The program's stores, with the design built as the program builds it:
// group difference variables first, then the regressors.
struct Stores {
    Mat<Real> X{"X", MAXDIST, MAXCOL};
    Vec<Real> Y{"Y", MAXDIST}, GEOG{"GEOG", MAXDIST};
    Vec<int> IGP{"IGP", MAXPOINT};
    Mat<int> JGRP{"JGRP", MAXGROUP, MAXGROUP};
    int NGVAR = 0, NDCOL = 0;

    explicit Stores(const Problem& p) {
        NGVAR = groupVariables(p.NGROUP, JGRP);
        NDCOL = NGVAR + p.NX;
        for (int I = 1; I <= p.NPOINT; ++I) IGP(I) = p.group[static_cast<std::size_t>(I - 1)];
        forEachPair(p.NPOINT, [&](int K, int I, int J) {
            const std::size_t k = static_cast<std::size_t>(K - 1);
            Y(K) = Real(p.y[k]);
            GEOG(K) = Real(p.geog[k]);
            X(K, JGRP(IGP(I), IGP(J))) = Real(1.0f);
            for (int c = 0; c < p.NX; ++c) X(K, NGVAR + 1 + c) = Real(p.x[static_cast<std::size_t>(c)][k]);
        });
    }
};

// What a run of a routine left: console, run log, the files it wrote and
// the random number state.
struct Outputs {
    std::string console, log;
    std::string dat, res;
    RandState rand;
};

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `body` in a fresh folder with `answers` as the console input and
// the console and the run log captured.
template <class Body>
Outputs captured(const std::string& answers, Body body) {
    const fs::path here = fs::current_path();
    std::string dir = (fs::temp_directory_path() / "kxmant1-XXXXXX").string();
    if (!mkdtemp(dir.data())) throw std::runtime_error("no temporary folder");
    fs::current_path(dir);
    std::ofstream("answers", std::ios::binary) << answers;
    if (!std::freopen("answers", "r", stdin)) throw std::runtime_error("no answers");
    Outputs r;
    {
        kx::testing::Capture capture;
        body();
        r = {capture.console(), capture.log(), fileText("MANT1.DAT"), fileText("MANT1.RES"), RAND};
    }
    fs::current_path(here);
    fs::remove_all(dir);
    return r;
}

bool sameState(const RandState& a, const RandState& b) {
    return a.word1 == b.word1 && a.word2 == b.word2 && a.word3 == b.word3;
}

// The state `n` draws on from `s`, one draw at a time.
RandState drawn(RandState s, int n) {
    for (int k = 0; k < n; ++k) RANDOM(s);
    return s;
}

// ------------------------------------------------------------------ MR1

struct Fitted {
    Vec<Real> BETA{"BETA", MAXCOL}, SEB{"SEB", MAXX}, SS{"SS", MAXX}, RESID{"RESID", MAXDIST};
    Real SYY = Real(0.0f), RSS;
};

// Y = (1, 3, 5, 8) on x = (0, 1, 2, 3) with a constant: by hand, mean x
// 1.5, mean y 4.25, Sxx 5, Sxy 11.5, so the slope is 2.3, the constant
// 0.8, SYY 26.75, the regression SS 11.5**2 / 5 = 26.45, the residuals
// 0.2, -0.1, -0.4, 0.3 with RSS 0.3, and the standard error of the slope
// sqrt(0.3 / 2 x 1/5) = sqrt(0.03).
TEST(MR1, StraightLineByHand) {
    Mat<Real> X("X", MAXDIST, MAXCOL);
    Vec<Real> Y("Y", MAXDIST);
    const float x[] = {0, 1, 2, 3}, y[] = {1, 3, 5, 8};
    for (int K = 1; K <= 4; ++K) {
        X(K, 1) = Real(1.0f);
        X(K, 2) = Real(x[K - 1]);
        Y(K) = Real(y[K - 1]);
    }
    auto st = std::make_unique<Mr1State>();
    Fitted f;
    MR1(*st, 4, 1, 2, X, Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
    EXPECT_NEAR(f.BETA(1).f(), 0.8f, 1e-5f);
    EXPECT_NEAR(f.BETA(2).f(), 2.3f, 1e-5f);
    EXPECT_EQ(f.SYY.f(), 26.75f);  // every step exact in binary
    EXPECT_NEAR(f.SS(1).f(), 26.45f, 1e-4f);
    EXPECT_NEAR(f.RSS.f(), 0.3f, 1e-5f);
    EXPECT_NEAR(f.SEB(1).f(), std::sqrt(0.03f), 1e-5f);
    const float resid[] = {0.2f, -0.1f, -0.4f, 0.3f};
    for (int K = 1; K <= 4; ++K) EXPECT_NEAR(f.RESID(K).f(), resid[K - 1], 1e-5f) << K;
    // The smallest model is the mean alone: its residual sum of squares is SYY.
    EXPECT_NEAR(st->S(1).f(), 26.75f, 1e-4f);
}

// The nested fits of a design with four groups against least squares in
// double precision by modified Gram-Schmidt: the coefficients of the full
// model, each sequential extra sum of squares (the drop in the residual
// sum of squares as a column is added), the residual sum of squares and the
// standard errors.
struct Exact {
    std::vector<double> beta, rss;  // rss[m]: model with the first NGVAR + m columns
    std::vector<double> diagInv;    // of the full model's X'X
};

Exact leastSquares(Mat<Real>& X, Vec<Real>& Y, int n, int NGVAR, int NDCOL) {
    Exact e;
    for (int M = NGVAR; M <= NDCOL; ++M) {
        std::vector<std::vector<double>> Q(static_cast<std::size_t>(M), std::vector<double>(static_cast<std::size_t>(n)));
        std::vector<std::vector<double>> R(static_cast<std::size_t>(M), std::vector<double>(static_cast<std::size_t>(M)));
        for (int j = 0; j < M; ++j) {
            for (int k = 0; k < n; ++k) Q[j][k] = X(k + 1, j + 1).f();
            for (int i = 0; i < j; ++i) {
                double d = 0;
                for (int k = 0; k < n; ++k) d += Q[i][k] * Q[j][k];
                R[i][j] = d;
                for (int k = 0; k < n; ++k) Q[j][k] -= d * Q[i][k];
            }
            double norm = 0;
            for (int k = 0; k < n; ++k) norm += Q[j][k] * Q[j][k];
            R[j][j] = std::sqrt(norm);
            for (int k = 0; k < n; ++k) Q[j][k] /= R[j][j];
        }
        std::vector<double> qy(static_cast<std::size_t>(M)), r(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) r[k] = Y(k + 1).f();
        for (int i = 0; i < M; ++i) {
            double d = 0;
            for (int k = 0; k < n; ++k) d += Q[i][k] * r[k];
            qy[i] = d;
            for (int k = 0; k < n; ++k) r[k] -= d * Q[i][k];
        }
        double rss = 0;
        for (double v : r) rss += v * v;
        e.rss.push_back(rss);
        if (M == NDCOL) {
            e.beta.assign(static_cast<std::size_t>(M), 0.0);
            for (int i = M - 1; i >= 0; --i) {
                double s = qy[i];
                for (int j = i + 1; j < M; ++j) s -= R[i][j] * e.beta[j];
                e.beta[i] = s / R[i][i];
            }
            // diag((R'R)^-1) = row sums of squares of R^-1.
            std::vector<std::vector<double>> Ri(static_cast<std::size_t>(M), std::vector<double>(static_cast<std::size_t>(M)));
            for (int c = 0; c < M; ++c) {
                for (int i = M - 1; i >= 0; --i) {
                    double s = i == c ? 1.0 : 0.0;
                    for (int j = i + 1; j < M; ++j) s -= R[i][j] * Ri[j][c];
                    Ri[i][c] = s / R[i][i];
                }
            }
            for (int i = 0; i < M; ++i) {
                double s = 0;
                for (int c = 0; c < M; ++c) s += Ri[i][c] * Ri[i][c];
                e.diagInv.push_back(s);
            }
        }
    }
    return e;
}

TEST(MR1, NestedFitsAgainstDoublePrecision) {
    const Problem p = makeProblem(12, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 1}, 3, 7);
    auto s = std::make_unique<Stores>(p);
    auto st = std::make_unique<Mr1State>();
    Fitted f;
    const int n = p.NDIST();
    MR1(*st, n, s->NGVAR, s->NDCOL, s->X, s->Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
    const Exact e = leastSquares(s->X, s->Y, n, s->NGVAR, s->NDCOL);
    const double scale = e.rss.front();
    for (int I = 1; I <= s->NDCOL; ++I)
        EXPECT_NEAR(f.BETA(I).f(), e.beta[static_cast<std::size_t>(I - 1)], 1e-4) << "coefficient " << I;
    for (int c = 1; c <= p.NX; ++c) {
        EXPECT_NEAR(f.SS(c).f(), e.rss[static_cast<std::size_t>(c - 1)] - e.rss[static_cast<std::size_t>(c)], 1e-5 * scale)
            << "extra SS " << c;
        const double se = std::sqrt(e.rss.back() / (n - s->NDCOL) * e.diagInv[static_cast<std::size_t>(s->NGVAR + c - 1)]);
        EXPECT_NEAR(f.SEB(c).f(), se, 1e-4 * se) << "standard error " << c;
    }
    EXPECT_NEAR(f.RSS.f(), e.rss.back(), 1e-5 * scale);
    double mean = 0, syy = 0;
    for (int K = 1; K <= n; ++K) mean += s->Y(K).f() / n;
    for (int K = 1; K <= n; ++K) syy += (s->Y(K).f() - mean) * (s->Y(K).f() - mean);
    EXPECT_NEAR(f.SYY.f(), syy, 1e-5 * syy);
}

// After the set-up, permuting Y changes neither SYY nor X'X nor its
// inverses, and the fit of the permuted Y is the one a fresh set-up would
// give: only X'Y and what follows it are worked out again.
TEST(MR1, LaterCallsKeepTheSetUp) {
    const Problem p = makeProblem(9, {1, 2, 1, 2, 3, 3, 1, 2, 3}, 2, 3);
    auto s = std::make_unique<Stores>(p);
    const int n = p.NDIST();
    auto st = std::make_unique<Mr1State>();
    Fitted f;
    MR1(*st, n, s->NGVAR, s->NDCOL, s->X, s->Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
    const Real SYY = f.SYY;
    std::vector<Real> inverse(st->XINV.data(), st->XINV.data() + MAXCOL * MAXCOL * MAXMODEL);

    for (int K = 1; K <= n / 2; ++K) std::swap(s->Y(K), s->Y(n + 1 - K));
    MR1(*st, n, s->NGVAR, s->NDCOL, s->X, s->Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
    EXPECT_EQ(f.SYY.f(), SYY.f());
    EXPECT_TRUE(std::equal(inverse.begin(), inverse.end(), st->XINV.data(),
                           [](Real a, Real b) { return a.f() == b.f(); }));

    auto fresh = std::make_unique<Mr1State>();
    Fitted g;
    MR1(*fresh, n, s->NGVAR, s->NDCOL, s->X, s->Y, g.BETA, g.SEB, g.SS, g.SYY, g.RSS, g.RESID);
    for (int I = 1; I <= s->NDCOL; ++I) EXPECT_EQ(f.BETA(I).f(), g.BETA(I).f()) << I;
    for (int c = 1; c <= p.NX; ++c) {
        EXPECT_EQ(f.SS(c).f(), g.SS(c).f());
        EXPECT_EQ(f.SEB(c).f(), g.SEB(c).f());
    }
    EXPECT_EQ(f.RSS.f(), g.RSS.f());
}

// SYY = 0 asks for a set-up again, with whatever design comes with it: the
// residual test's design of two columns after the main test's of six is
// fitted exactly as by a state that never saw the first.
TEST(MR1, SyyZeroSetsUpTheNewDesign) {
    const Problem p = makeProblem(9, {1, 2, 1, 2, 3, 3, 1, 2, 3}, 2, 5);
    auto s = std::make_unique<Stores>(p);
    const int n = p.NDIST();
    auto st = std::make_unique<Mr1State>();
    Fitted f;
    MR1(*st, n, s->NGVAR, s->NDCOL, s->X, s->Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
    for (int K = 1; K <= n; ++K) {
        s->X(K, 1) = Real(1.0f);
        s->X(K, 2) = s->GEOG(K);
        s->Y(K) = f.RESID(K) * f.RESID(K);
    }
    f.SYY = Real(0.0f);
    MR1(*st, n, 1, 2, s->X, s->Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
    auto fresh = std::make_unique<Mr1State>();
    Fitted g;
    MR1(*fresh, n, 1, 2, s->X, s->Y, g.BETA, g.SEB, g.SS, g.SYY, g.RSS, g.RESID);
    EXPECT_EQ(f.BETA(1).f(), g.BETA(1).f());
    EXPECT_EQ(f.BETA(2).f(), g.BETA(2).f());
    EXPECT_EQ(f.SYY.f(), g.SYY.f());
    EXPECT_EQ(f.RSS.f(), g.RSS.f());
    EXPECT_EQ(f.SS(1).f(), g.SS(1).f());
}

// Every object in a group of its own: no pair of objects shares a group,
// so group difference variable 1 is 0.0 on every row and the first block
// to be inverted, that of the NGVAR = 4 group columns, has a zero pivot.
TEST(MR1, GroupVariableWithoutPairsIsSingular) {
    const Problem p = makeProblem(3, {1, 2, 3}, 1, 1);
    auto s = std::make_unique<Stores>(p);
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            auto st = std::make_unique<Mr1State>();
            Fitted f;
            MR1(*st, p.NDIST(), s->NGVAR, s->NDCOL, s->X, s->Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
        },
        ::testing::ExitedWithCode(kRunFailed), "^Singular matrix! N = {11}4\r\n$");
}

// --------------------------------------------------------------- MPERMR

// Three objects in one group from seed 1: the draws 0.016930906 and
// 0.89525390 give J = INT(0.0169 x 3) + 1 = 1 (objects 3 and 1 change
// places) and J = INT(0.895 x 2) + 1 = 2 (no change).  Object 1 takes the
// distances of 3 and 3 those of 1: (d21, d31, d32) = (10, 20, 30) becomes
// (d23, d13, d12) = (30, 20, 10).
TEST(MPERMR, ThreeObjectsByHand) {
    auto st = std::make_unique<MpermrState>();
    Vec<Real> Y("Y", MAXDIST);
    Vec<int> IGP("IGP", MAXPOINT);
    Y(1) = Real(10.0f);
    Y(2) = Real(20.0f);
    Y(3) = Real(30.0f);
    for (int I = 1; I <= 3; ++I) IGP(I) = 1;
    RAND.seed(1);
    int NGROUP = 0;
    MPERMR(*st, Y, 3, IGP, NGROUP);
    EXPECT_EQ(NGROUP, 1);
    EXPECT_EQ(Y(1).f(), 30.0f);
    EXPECT_EQ(Y(2).f(), 20.0f);
    EXPECT_EQ(Y(3).f(), 10.0f);
    RandState one;
    one.seed(1);
    EXPECT_TRUE(sameState(RAND, drawn(one, 2)));
}

// The distance of objects I and J, I > J, coded so that the pair can be
// read back from it.
float code(int I, int J) { return static_cast<float>(100 * std::max(I, J) + std::min(I, J)); }

struct Grouping {
    const char* name;
    std::vector<int> group;
    int draws;  // one less than the size of every group of two or more
};

const Grouping kGroupings[] = {
    {"TwoGroupsInterleaved", {1, 2, 1, 2, 1}, 3},         // {1,3,5} and {2,4}: 2 + 1
    {"OneGroupOfSeven", {1, 1, 1, 1, 1, 1, 1}, 6},
    {"EveryObjectAlone", {1, 2, 3, 4, 5}, 0},
    {"SingleAndThree", {2, 1, 2, 2}, 2},                  // {2} and {1,3,4}
    {"TenGroups", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 3}, 12},
};

class Restricted : public ::testing::TestWithParam<Grouping> {};

// Each call draws its fixed number, moves objects only within their
// groups, and starts again from the sorted member lists: the same stream
// position gives the same arrangement, however many calls came before.
TEST_P(Restricted, DrawsGroupsAndFreshStart) {
    const Grouping& c = GetParam();
    const int N = static_cast<int>(c.group.size());
    auto st = std::make_unique<MpermrState>();
    Vec<Real> Y("Y", MAXDIST);
    Vec<int> IGP("IGP", MAXPOINT);
    for (int I = 1; I <= N; ++I) IGP(I) = c.group[static_cast<std::size_t>(I - 1)];
    forEachPair(N, [&](int K, int I, int J) { Y(K) = Real(code(I, J)); });
    RAND.seed(4242);
    int NGROUP = 0;
    std::vector<std::vector<Real>> seen;
    std::vector<RandState> before;
    bool moved = false;
    for (int call = 0; call < 6; ++call) {
        before.push_back(RAND);
        MPERMR(*st, Y, N, IGP, NGROUP);
        EXPECT_TRUE(sameState(RAND, drawn(before.back(), c.draws))) << "call " << call;
        EXPECT_EQ(drawsPerCall(*st, NGROUP), c.draws);
        // Read the arrangement back: object I now has the distances of p[I],
        // the one object that the codes of I's pairs with two others share.
        Mat<Real> V("V", MAXPOINT, MAXPOINT);
        toSquare(Y, N, V);
        std::vector<int> p(static_cast<std::size_t>(N + 1), 0);
        for (int I = 1; I <= N; ++I) {
            const int A = I == 1 ? 2 : 1, B = I <= 2 ? 3 : 2;
            const int u = static_cast<int>(V(I, A).f()), v = static_cast<int>(V(I, B).f());
            p[static_cast<std::size_t>(I)] = u / 100 == v / 100 || u / 100 == v % 100 ? u / 100 : u % 100;
        }
        for (int I = 1; I <= N; ++I) {
            EXPECT_EQ(c.group[static_cast<std::size_t>(I - 1)], c.group[static_cast<std::size_t>(p[static_cast<std::size_t>(I)] - 1)])
                << "object " << I << " took the place of " << p[static_cast<std::size_t>(I)];
            moved = moved || p[static_cast<std::size_t>(I)] != I;
        }
        forEachPair(N, [&](int K, int I, int J) {
            EXPECT_EQ(Y(K).f(), code(p[static_cast<std::size_t>(I)], p[static_cast<std::size_t>(J)])) << K;
        });
        seen.emplace_back(Y.data(), Y.data() + N * (N - 1) / 2);
    }
    EXPECT_EQ(moved, c.draws > 0);
    // Back to the stream position of the fourth call: the fourth arrangement again.
    RAND = before[3];
    MPERMR(*st, Y, N, IGP, NGROUP);
    EXPECT_TRUE(std::equal(seen[3].begin(), seen[3].end(), Y.data(), [](Real a, Real b) { return a.f() == b.f(); }));
}

INSTANTIATE_TEST_SUITE_P(Groupings, Restricted, ::testing::ValuesIn(kGroupings),
                         [](const ::testing::TestParamInfo<Grouping>& i) { return std::string(i.param.name); });

// NGROUP = 0 sets MPERMR up afresh: new distances and one group of all
// objects after a first analysis with groups, as a state that never saw
// the first.
TEST(MPERMR, NgroupZeroSetsUpAfresh) {
    const int N = 6;
    Vec<int> IGP("IGP", MAXPOINT);
    Vec<Real> Y("Y", MAXDIST), Z("Z", MAXDIST);
    for (int I = 1; I <= N; ++I) IGP(I) = 1 + I % 3;
    forEachPair(N, [&](int K, int I, int J) { Y(K) = Real(code(I, J)); });
    auto st = std::make_unique<MpermrState>();
    int NGROUP = 0;
    RAND.seed(99);
    MPERMR(*st, Y, N, IGP, NGROUP);
    EXPECT_EQ(NGROUP, 3);
    for (int I = 1; I <= N; ++I) IGP(I) = 1;
    forEachPair(N, [&](int K, int I, int J) { Y(K) = Z(K) = Real(code(I, J) + 0.5f); });
    NGROUP = 0;
    const RandState at = RAND;
    MPERMR(*st, Y, N, IGP, NGROUP);
    EXPECT_EQ(NGROUP, 1);
    auto fresh = std::make_unique<MpermrState>();
    int fresh_NGROUP = 0;
    RAND = at;
    MPERMR(*fresh, Z, N, IGP, fresh_NGROUP);
    for (int K = 1; K <= N * (N - 1) / 2; ++K) EXPECT_EQ(Y(K).f(), Z(K).f()) << K;
}

// --------------------------------------------------- choice of matrices

// The run ends with an error stop when the answers run out in the middle of
// the choice, after the dependent matrix has gone to the scratch file: the
// folder holds afterwards only what was there before (and the run log).
TEST(Choice, ErrorStopLeavesNoScratchFileBehind) {
    const fs::path here = fs::current_path();
    std::string dir = (fs::temp_directory_path() / "kxmant1-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(dir.data()));
    fs::current_path(dir);
    std::ofstream("answers", std::ios::binary) << "1\r\n2\r\n";
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            if (!std::freopen("answers", "r", stdin)) std::exit(9);
            Mat<Real> X("X", MAXDIST, MAXCOL);
            Vec<Real> Y("Y", MAXDIST);
            for (int K = 1; K <= 6; ++K)
                for (int J = 1; J <= 3; ++J) X(K, J) = Real(static_cast<float>(K * J));
            MatrixChoiceConfig cfg;
            cfg.countPrompt = "(/,' How many regression variable matrices (1-',I1,')? ',$)";
            cfg.countMax = 2;
            cfg.regressorPrompt = "(' Variable for regression matrix',I3,'? ',$)";
            cfg.summary = "(/,' Summary',5I3)";
            MatrixChoice chosen(MAXX);
            chooseMatrices(cfg, 6, 3, X, Y, chosen);
        },
        ::testing::ExitedWithCode(2), "\\*ERR\\*");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
    fs::current_path(here);
    fs::remove_all(dir);
    std::vector<std::string> allowed{"KX.LOG", "answers"};
    for (const std::string& name : left)
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name << " was left behind";
    EXPECT_NE(std::find(left.begin(), left.end(), "answers"), left.end());
}

// ---------------------------------------------------------------- design

// Ten groups: the pairs of different groups in distance order take the
// numbers 2, 3, 4, ...: JGRP(g,h) = 1 + (g-1)(g-2)/2 + h for g > h.
TEST(Design, TenGroupsGiveFortySixVariables) {
    Mat<int> JGRP("JGRP", MAXGROUP, MAXGROUP);
    EXPECT_EQ(groupVariables(10, JGRP), 46);
    struct Entry {
        int g, h, number;
    };
    const Entry entries[] = {{1, 1, 1}, {10, 10, 1}, {2, 1, 2}, {3, 1, 3}, {3, 2, 4}, {4, 1, 5},
                             {4, 3, 7}, {5, 4, 11}, {10, 1, 38}, {10, 9, 46}, {7, 5, 21}};
    for (const Entry& e : entries) {
        EXPECT_EQ(JGRP(e.g, e.h), e.number) << e.g << "," << e.h;
        EXPECT_EQ(JGRP(e.h, e.g), e.number) << e.h << "," << e.g;
    }
    for (int g = 2; g <= 10; ++g)
        for (int h = 1; h < g; ++h) EXPECT_EQ(JGRP(g, h), 1 + (g - 1) * (g - 2) / 2 + h);
    EXPECT_EQ(groupVariables(1, JGRP), 1);
}

// The design of ten objects in ten groups with five regressor matrices,
// built by buildDesign from the program's store; with `fullDisk`,
// MANT1.DAT leads to a device that is always full.
Outputs tenGroupDesign(int& NDCOL, const std::string& answers, bool fullDisk = false) {
    std::vector<int> groups;
    for (int g = 1; g <= 10; ++g) groups.push_back(g);
    const Problem p = makeProblem(10, groups, 5, 9);
    auto s = std::make_unique<Stores>(p);
    // The program's store before the design: regressors in columns 1 to NX.
    for (int K = 1; K <= 45; ++K) {
        for (int I = 1; I <= MAXCOL; ++I) s->X(K, I) = Real(0.0f);
        for (int c = 0; c < 5; ++c) s->X(K, 1 + c) = Real(p.x[static_cast<std::size_t>(c)][static_cast<std::size_t>(K - 1)]);
    }
    s->Y(1) = Real(123456.0f);
    s->X(1, 1) = Real(0.26f);
    return captured(answers, [&] {
        if (fullDisk) fs::create_symlink("/dev/full", "MANT1.DAT");
        NDCOL = buildDesign("Ten sites           ", 45, 10, 46, 5, s->X, s->Y, s->IGP, s->JGRP);
        if (fullDisk) fs::remove("MANT1.DAT");
    });
}

// Ten objects in ten groups with five regressor matrices: 51 design
// columns.  MANT1.DAT: the title line of 38 characters, the count line
// "   45, 51", and 45 rows of 5 + 7 x 52 characters, each with 52 values
// after its row number and exactly one 1.0 among the group columns, in the
// column of its pair of groups.  A distance of 123456.0 does not fit F6.1
// (six asterisks); 0.26 is written as 0.3.
TEST(Design, FiftyOneColumnsInMant1Dat) {
    int NDCOL = 0;
    const Outputs r = tenGroupDesign(NDCOL, "\n");
    EXPECT_EQ(NDCOL, 51);
    std::vector<std::string> lines;
    std::istringstream in(r.dat);
    for (std::string l; std::getline(in, l);) {
        ASSERT_EQ(l.back(), '\r');
        lines.push_back(l.substr(0, l.size() - 1));
    }
    ASSERT_EQ(lines.size(), 47u);
    EXPECT_EQ(lines[0], " Regression Data: Ten sites           ");
    EXPECT_EQ(lines[1], "   45, 51");
    EXPECT_EQ(lines[2].substr(0, 20), "    1,******,   0.0,");
    EXPECT_EQ(lines[2].substr(5 + 7 * 47, 7), ",   0.3");  // the first regressor, design column 47
    int K = 0;
    forEachPair(10, [&](int, int I, int J) {
        const std::string& l = lines[static_cast<std::size_t>(2 + K++)];
        EXPECT_EQ(l.size(), 5u + 7u * 52u);
        EXPECT_EQ(std::count(l.begin(), l.end(), ','), 52);
        for (int L = 1; L <= 46; ++L) {
            const std::string v = l.substr(static_cast<std::size_t>(5 + 7 * L + 1), 6);
            // Object g is in group g: the pair's column is 1 + (I-1)(I-2)/2 + J.
            EXPECT_EQ(v, L == 1 + (I - 1) * (I - 2) / 2 + J ? "   1.0" : "   0.0") << "row " << K << ", column " << L;
        }
    });
    // The listing: rows 1 to 3, three dots, row 45; 52 values after the row
    // number take one line of 7 and 8 lines of 6 and one of 3.
    EXPECT_NE(r.console.find("\r\n    .\r\n    .\r\n    .\r\n   45"), std::string::npos);
    EXPECT_EQ(r.console, r.log + "Press <ENTER> to continue");
}

// ------------------------------------------- fast randomizations, same bytes

// MANT1 run whole on the problem with the plan, with the residual test
// when IGEOG is 1; with `fullDisk`, MANT1.RES leads to a device that is
// always full (and one more pause is answered).
Outputs runMant1(const Problem& p, int NRAND, int ISKIP, const RandPlan& plan, int IGEOG = 1, bool fullDisk = false) {
    auto s = std::make_unique<Stores>(p);
    return captured(fullDisk ? "\n\ny\n\n\n\n\n" : "\n\ny\n\n\n\n", [&] {
        if (fullDisk) fs::create_symlink("/dev/full", "MANT1.RES");
        RAND.seed(321);
        MANT1(p.NDIST(), s->NGVAR, s->NDCOL, p.NPOINT, s->X, s->Y, NRAND, s->IGP, s->GEOG, IGEOG, ISKIP, plan);
        if (fullDisk) fs::remove("MANT1.RES");
    });
}

// MANT1.DAT and MANT1.RES on a full disk, each long enough to fail while it
// is written (a short one fails only at its close: the transcripts show
// that): the run writes its listing as ever, then, once the file is
// closed, says on the console and in the run log that the file could not
// be written, pauses, and goes on with the analysis.
TEST(OutputFiles, LongFilesOnAFullDiskAreToldAndTheAnalysisGoesOn) {
    int NDCOL = 0;
    const Outputs dat = tenGroupDesign(NDCOL, "\n");
    ASSERT_GT(dat.dat.size(), 16000u);
    const Outputs datFull = tenGroupDesign(NDCOL, "\n\n", true);
    EXPECT_EQ(NDCOL, 51);
    EXPECT_EQ(datFull.console, dat.console + "\r\n File MANT1.DAT could not be written!\r\nPress <ENTER> to continue");
    EXPECT_EQ(datFull.log, dat.log + "\r\n File MANT1.DAT could not be written!\r\n");

    // Twenty objects: 190 rows of MANT1.RES, 31 characters each.
    RandPlan plain;
    plain.plain = true;
    const Problem p = makeProblem(20, std::vector<int>(20, 1), 2, 5);
    const Outputs res = runMant1(p, 30, 10, plain);
    ASSERT_GT(res.res.size(), 5000u);
    const Outputs resFull = runMant1(p, 30, 10, plain, 1, true);
    const std::string next = "\r\n REGRESSION OF RESIDUAL DIFFERENCES";
    const std::size_t c = res.console.find(next), l = res.log.find(next);
    ASSERT_NE(c, std::string::npos);
    ASSERT_NE(l, std::string::npos);
    EXPECT_EQ(resFull.console, res.console.substr(0, c) +
                                   "\r\n File MANT1.RES could not be written!\r\nPress <ENTER> to continue" +
                                   res.console.substr(c));
    EXPECT_EQ(resFull.log, res.log.substr(0, l) + "\r\n File MANT1.RES could not be written!\r\n" + res.log.substr(l));
    EXPECT_TRUE(sameState(resFull.rand, res.rand));
}

// The fits of randomizations 2..NRAND as MPERMR and MR1 give them, after
// the observed fit, from the seed; and the same through the fast path,
// which returns the first randomization it leaves to the plain loop.
struct Fits {
    std::vector<Fit> fits;
    std::vector<RandState> before;  // the stream before each randomization
    int next = 0;
};

Fits fitsOf(Stores& s, int NPOINT, int NDIST, int NRAND, const RandPlan* fast) {
    auto fit = std::make_unique<Mr1State>();
    auto perm = std::make_unique<MpermrState>();
    Fitted f;
    MR1(*fit, NDIST, s.NGVAR, s.NDCOL, s.X, s.Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
    RAND.seed(555);
    int NGROUP = 0;
    Fits r;
    if (fast) {
        setUpMPERMR(*perm, s.Y, NPOINT, s.IGP, NGROUP);
        r.next = randomizeFast(*perm, NPOINT, NGROUP, *fit, s.X, NDIST, s.NGVAR, s.NDCOL, NRAND, *fast,
                               [&](int, const Fit& one) { r.fits.push_back(one); });
        r.before.push_back(RAND);
        return r;
    }
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        r.before.push_back(RAND);
        MPERMR(*perm, s.Y, NPOINT, s.IGP, NGROUP);
        MR1(*fit, NDIST, s.NGVAR, s.NDCOL, s.X, s.Y, f.BETA, f.SEB, f.SS, f.SYY, f.RSS, f.RESID);
        Fit one;
        for (int I = 1; I <= s.NDCOL; ++I) one.BETA[I - 1] = f.BETA(I);
        for (int c = 1; c <= s.NDCOL - s.NGVAR; ++c) {
            one.SEB[c - 1] = f.SEB(c);
            one.SS[c - 1] = f.SS(c);
        }
        one.RSS = f.RSS;
        r.fits.push_back(one);
    }
    r.before.push_back(RAND);
    return r;
}

void expectSameFits(const Fit& a, const Fit& b, int NDCOL, int NX, int IRAND) {
    for (int I = 0; I < NDCOL; ++I) EXPECT_EQ(a.BETA[I].f(), b.BETA[I].f()) << "IRAND " << IRAND << ", BETA " << I + 1;
    for (int c = 0; c < NX; ++c) {
        EXPECT_EQ(a.SEB[c].f(), b.SEB[c].f()) << "IRAND " << IRAND << ", SEB " << c + 1;
        EXPECT_EQ(a.SS[c].f(), b.SS[c].f()) << "IRAND " << IRAND << ", SS " << c + 1;
    }
    EXPECT_EQ(a.RSS.f(), b.RSS.f()) << "IRAND " << IRAND;
}

// Twenty objects in ten groups with five regressors: every fit of the fast
// path is MR1's to the bit, and the stream ends where the plain loop leaves it.
TEST(Randomizations, FastFitsAreTheFitsOfMr1) {
    std::vector<int> twenty;
    for (int I = 0; I < 20; ++I) twenty.push_back(1 + (I * 3) % 10);
    const Problem p = makeProblem(20, twenty, 5, 23);
    const int NRAND = 100;
    auto s = std::make_unique<Stores>(p);
    const Fits want = fitsOf(*s, p.NPOINT, p.NDIST(), NRAND, nullptr);
    for (const RandPlan plan : {RandPlan{1, 2048, false, false}, RandPlan{4, 9, false, true}}) {
        auto t = std::make_unique<Stores>(p);
        const Fits got = fitsOf(*t, p.NPOINT, p.NDIST(), NRAND, &plan);
        EXPECT_EQ(got.next, NRAND + 1);
        ASSERT_EQ(got.fits.size(), want.fits.size());
        for (std::size_t k = 0; k < got.fits.size(); ++k)
            expectSameFits(got.fits[k], want.fits[k], s->NDCOL, p.NX, static_cast<int>(k) + 2);
        EXPECT_TRUE(sameState(got.before.back(), want.before.back()));
    }
}

// Residual sums of squares within an ulp of the largest REAL: summed in
// the order of some arrangements they overflow, in others not (the
// observed one, from the value 0x1.1b2e1p+64 on, is the largest that does
// not).  The fast path hands on the fits before the first that overflows
// and leaves that one, with the stream at its draws, to the plain loop.
TEST(Randomizations, OverflowGoesToThePlainLoop) {
    const int N = 5, NDIST = 10, NRAND = 200;
    const float A = 0x1.1b2e1p+64f;
    const float u[NDIST] = {0.9f, 0.1f, 0.35f, 0.6f, 0.2f, 0.75f, 0.05f, 0.5f, 0.3f, 0.8f};
    Problem p;
    p.NPOINT = N;
    p.NX = 1;
    p.NGROUP = 1;
    p.group.assign(N, 1);
    p.x.assign(1, {});
    for (int K = 1; K <= NDIST; ++K) {
        p.y.push_back(A * u[K - 1]);
        p.x[0].push_back(static_cast<float>(K % 3));
        p.geog.push_back(static_cast<float>(K));
    }
    auto s = std::make_unique<Stores>(p);
    const Fits want = fitsOf(*s, N, NDIST, NRAND, nullptr);
    const RandPlan plan{1, 2048, false, false};
    auto t = std::make_unique<Stores>(p);
    const Fits got = fitsOf(*t, N, NDIST, NRAND, &plan);
    ASSERT_GT(got.next, 2);
    ASSERT_LE(got.next, NRAND);
    EXPECT_FALSE(std::isfinite(want.fits[static_cast<std::size_t>(got.next - 2)].SS[0].f()));  // S of the mean alone
    ASSERT_EQ(got.fits.size(), static_cast<std::size_t>(got.next - 2));
    for (std::size_t k = 0; k < got.fits.size(); ++k) expectSameFits(got.fits[k], want.fits[k], 2, 1, static_cast<int>(k) + 2);
    EXPECT_TRUE(sameState(got.before.back(), want.before[static_cast<std::size_t>(got.next - 2)]));

    // The whole test as the plain loop writes it, infinities and all.
    RandPlan plain;
    plain.plain = true;
    const Outputs a = runMant1(p, 40, 1, plain, 0);
    EXPECT_NE(a.console.find("inf"), std::string::npos);
    for (const RandPlan q : {RandPlan{1, 2048, false, false}, RandPlan{3, 5, false, true}}) {
        const Outputs b = runMant1(p, 40, 1, q, 0);
        EXPECT_EQ(b.console, a.console);
        EXPECT_EQ(b.log, a.log);
        EXPECT_TRUE(sameState(b.rand, a.rand));
    }
}

TEST(Randomizations, FastPathGivesThePlainBytes) {
    const RandPlan plans[] = {{1, 1, false, false},  {1, 2048, false, false}, {2, 7, false, false},
                              {3, 50, false, true},  {8, 64, false, false},   {0, 2048, false, false},
                              {1, 2048, false, true}};
    struct Setting {
        Problem p;
        int NRAND, ISKIP;
    };
    std::vector<int> twenty;
    for (int I = 0; I < 20; ++I) twenty.push_back(1 + (I * 7) % 10);
    const Setting settings[] = {
        {makeProblem(20, twenty, 5, 17), 203, 1},                       // ten groups, 51 columns
        {makeProblem(9, {1, 2, 1, 2, 3, 3, 1, 2, 3}, 2, 4), 150, 1},    // three groups
        {makeProblem(7, {1, 1, 1, 1, 1, 1, 1}, 1, 8), 61, 1},           // one group: the constant
        {makeProblem(6, {1, 2, 1, 3, 2, 1}, 3, 2), 2, 1},               // one randomization
        {makeProblem(12, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, 4, 6), 1, 1},  // none
    };
    for (const Setting& s : settings) {
        RandPlan plain;
        plain.plain = true;
        const Outputs want = runMant1(s.p, s.NRAND, s.ISKIP, plain);
        ASSERT_NE(want.log.find(" RESULTS FROM"), std::string::npos);
        ASSERT_NE(want.log.find(" Coef. geog. dist."), std::string::npos);
        for (const RandPlan& plan : plans) {
            const Outputs got = runMant1(s.p, s.NRAND, s.ISKIP, plan);
            const std::string how = "threads " + std::to_string(plan.threads) + ", wave " + std::to_string(plan.wave) +
                                    (plan.buildInstructionsOnly ? ", build's instructions" : "") + ", NPOINT " +
                                    std::to_string(s.p.NPOINT) + ", NRAND " + std::to_string(s.NRAND);
            EXPECT_EQ(got.console, want.console) << how;
            EXPECT_EQ(got.log, want.log) << how;
            EXPECT_EQ(got.res, want.res) << how;
            EXPECT_TRUE(sameState(got.rand, want.rand)) << how;
        }
    }
}

}  // namespace
