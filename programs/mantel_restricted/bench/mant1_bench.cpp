// The randomizations of the restricted test on 100 objects in 10 groups
// with 5 regressor matrices (51 design columns), and of the residual test
// on the same objects: the plain loop through MPERMR and MR1 against the
// fast path on one thread and on every core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "io.h"
#include "mant1.h"
#include "random.h"
#include "randomize.h"

namespace {

using namespace kx;
using namespace kx::mant1;

constexpr int NPOINT = 100;
constexpr int NDIST = NPOINT * (NPOINT - 1) / 2;

struct Setup {
    Mat<Real> X{"X", MAXDIST, MAXCOL};
    Vec<Real> Y{"Y", MAXDIST};
    Vec<int> IGP{"IGP", MAXPOINT};
    int NGVAR = 0, NDCOL = 0;
    Mr1State fit;
    MpermrState perm;
    int NGROUP = 0;
    Real SYY = Real(0.0f), RSS;
    Vec<Real> BETA{"BETA", MAXCOL}, SEB{"SEB", MAXX}, SS{"SS", MAXX}, RES{"RES", MAXDIST};

    // groups = 10: the design of the restricted test; groups = 1: that of
    // the residual test (the constant and one regressor).
    explicit Setup(int groups) {
        const int NX = groups == 1 ? 1 : 5;
        NGVAR = groups * (groups - 1) / 2 + 1;
        NDCOL = NGVAR + NX;
        float tr[NPOINT][6];
        for (int I = 0; I < NPOINT; ++I)
            for (int c = 0; c < 6; ++c) tr[I][c] = std::fmod(0.6180339f * static_cast<float>(I * 7 + c * 13 + 1), 1.0f);
        for (int I = 1; I <= NPOINT; ++I) IGP(I) = 1 + (I - 1) % groups;
        int K = 0;
        for (int I = 2; I <= NPOINT; ++I) {
            for (int J = 1; J < I; ++J) {
                ++K;
                const int g = IGP(I), h = IGP(J);
                const int col = g == h ? 1 : 1 + (std::max(g, h) - 1) * (std::max(g, h) - 2) / 2 + std::min(g, h);
                X(K, col) = Real(1.0f);
                for (int c = 0; c < NX; ++c) X(K, NGVAR + 1 + c) = Real(std::fabs(tr[I - 1][c] - tr[J - 1][c]));
                Y(K) = Real(std::fabs(tr[I - 1][5] - tr[J - 1][5]) + 0.5f * std::fabs(tr[I - 1][0] - tr[J - 1][0]));
            }
        }
        MR1(fit, NDIST, NGVAR, NDCOL, X, Y, BETA, SEB, SS, SYY, RSS, RES);
        setUpMPERMR(perm, Y, NPOINT, IGP, NGROUP);
    }
};

void BM_Plain(benchmark::State& state) {
    auto s = std::make_unique<Setup>(static_cast<int>(state.range(0)));
    RAND.seed(123);
    for (auto _ : state) {
        MPERMR(s->perm, s->Y, NPOINT, s->IGP, s->NGROUP);
        MR1(s->fit, NDIST, s->NGVAR, s->NDCOL, s->X, s->Y, s->BETA, s->SEB, s->SS, s->SYY, s->RSS, s->RES);
        benchmark::DoNotOptimize(s->RSS);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Plain)->Arg(10)->Arg(1);

// state.range(1) threads (0: one per core); 2048 randomizations a round.
void BM_Fast(benchmark::State& state) {
    auto s = std::make_unique<Setup>(static_cast<int>(state.range(0)));
    RAND.seed(123);
    RandPlan plan;
    plan.threads = static_cast<int>(state.range(1));
    Real sum = Real(0.0f);
    for (auto _ : state) {
        randomizeFast(s->perm, NPOINT, s->NGROUP, s->fit, s->X, NDIST, s->NGVAR, s->NDCOL, 2049, plan,
                      [&](int, const Fit& f) { sum = sum + f.RSS; });
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_Fast)->Args({10, 1})->Args({10, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
