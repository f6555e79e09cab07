// The randomization test on 1,000 cases in 5 samples of 200 with 10 data
// variables, 1,000 randomizations: the plain loop against the fast one on
// one thread and on every core.  The output goes to /dev/null.  Not a
// test: run build/bin/kxmult_bench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "io.h"
#include "mult.h"
#include "random.h"

namespace {

using namespace kx;
using namespace kx::mult;

void Randomizations(benchmark::State& state, RandPlan plan) {
    const int NCASE = 1000, NDVAR = 10, NRAND = 1000;
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::freopen("/dev/null", "r", stdin);
    consoleOut().attach(sink);
    runLog().attach(sink);
    Vec<int> S("S", MAXCASE);
    Mat<Real> X("X", MAXCASE, MAXVAR);
    for (auto _ : state) {
        for (int I = 1; I <= NCASE; ++I) {
            S(I) = 1 + I % 5;
            for (int J = 1; J <= NDVAR; ++J) X(I, J) = real((I * (J + 3) * 37) % 101) * Real(0.25f);
        }
        RAND.seed(123);
        auto st = std::make_unique<MultState>();
        MULT(*st, NCASE, NDVAR, S, X, NRAND, 0, 1000, plan);
    }
    state.counters["randomizations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * NRAND), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Randomizations, plain, RandPlan{1, 1, 1, true})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Randomizations, fast_one_thread, RandPlan{1, 1024, 16, false})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Randomizations, fast_every_core, RandPlan{})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
