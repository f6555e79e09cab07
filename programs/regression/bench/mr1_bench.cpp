// The work of one randomization of KXRegr at full size: 5,000 cases and 20
// regressors, the response permuted and refitted by MR1, 1,000 times per
// iteration (as a run with NRAND = 1000 and ISKIP = 1000, which lists
// nothing).  Reported: randomizations per second, on the fast path and on
// the plain loops it replaces.
#include <benchmark/benchmark.h>

#include "array.h"
#include "mr1.h"
#include "random.h"

namespace {

using namespace kx;

constexpr int kCases = 5000;
constexpr int kRegressors = 20;
constexpr int kRandomizations = 1000;

void randomizations(benchmark::State& state, bool fast) {
    Mat<Real> X("X", 5000, 20);
    Vec<Real> Y("Y", 5000), RES("RES", 5000);
    Vec<Real> BETA("BETA", 20), T("T", 20), SS("SS", 20);
    Real TSS, ESS;
    RAND.seed(4711);
    // Centred uniform regressors and a response that depends on them.
    for (int J = 1; J <= kRegressors; ++J)
        for (int K = 1; K <= kCases; ++K) X(K, J) = RANDOM() - Real(0.5f);
    for (int K = 1; K <= kCases; ++K) Y(K) = X(K, 1) + X(K, 2) * Real(0.5f) + RANDOM() - Real(0.5f);

    MR1Store store;
    store.fast = fast;
    MR1(store, kCases, kRegressors, X, Y, BETA, T, SS, TSS, ESS, RES, 1);
    for (auto _ : state) {
        for (int IRAND = 2; IRAND <= kRandomizations + 1; ++IRAND) {
            PERMUT<Real>(Y, kCases);
            MR1(store, kCases, kRegressors, X, Y, BETA, T, SS, TSS, ESS, RES, 0);
        }
        benchmark::DoNotOptimize(ESS);
    }
    state.counters["randomizations/s"] =
        benchmark::Counter(double(kRandomizations) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RandomizationsFast(benchmark::State& state) { randomizations(state, true); }
void BM_RandomizationsPlain(benchmark::State& state) { randomizations(state, false); }

BENCHMARK(BM_RandomizationsFast)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RandomizationsPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
