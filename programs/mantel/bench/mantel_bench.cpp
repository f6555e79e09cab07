// The randomizations of KXMant at full size: 250 objects (31,125
// distances) and 9 regressor matrices, 1,024 randomizations per iteration
// (as a run that lists nothing).  Reported: randomizations per second for
// the plain loop, and for the batched fits on one thread with each kind of
// lanes and on every core with the widest.
#include <benchmark/benchmark.h>

#include "mantel.h"
#include "random.h"

namespace {

using namespace kx;

constexpr int kObjects = 250;
constexpr int kDistances = kObjects * (kObjects - 1) / 2;
constexpr int kRegressors = 9;
constexpr int kRandomizations = 1024;

void randomizations(benchmark::State& state, RandPlan plan) {
    Mat<Real> X("X", 31125, 10);
    Vec<Real> Y("Y", 31125);
    RAND.seed(4711);
    for (int J = 1; J <= kRegressors; ++J)
        for (int K = 1; K <= kDistances; ++K) X(K, J) = RANDOM() - Real(0.5f);
    for (int K = 1; K <= kDistances; ++K) Y(K) = X(K, 1) + X(K, 2) * Real(0.5f) + RANDOM() - Real(0.5f);
    MR1Store fits;
    Vec<Real> BETA("BETA", 9), SEB("SEB", 9), SS("SS", 9);
    Real RSS;
    MR1(fits, kDistances, kRegressors, X, Y, BETA, SEB, SS, RSS);
    for (auto _ : state) {
        MPERMStore perm;
        Real last = 0.0f;
        randomize(fits, perm, kDistances, kRegressors, kObjects, X, Y, kRandomizations + 1, plan,
                  [&](int, Vec<Real>&, Vec<Real>&, Vec<Real>&, Real R) { last = R; });
        benchmark::DoNotOptimize(last);
    }
    state.counters["randomizations/s"] =
        benchmark::Counter(double(kRandomizations) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Plain(benchmark::State& state) {
    RandPlan plan;
    plan.batched = false;
    randomizations(state, plan);
}
void BM_BatchedOneThread(benchmark::State& state) {
    RandPlan plan;
    plan.threads = 1;
    plan.lanes = int(state.range(0));
    randomizations(state, plan);
}
void BM_BatchedAllCores(benchmark::State& state) { randomizations(state, RandPlan{}); }

BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchedOneThread)->Unit(benchmark::kMillisecond)->DenseRange(0, 2)->MinTime(1.0);
BENCHMARK(BM_BatchedAllCores)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
