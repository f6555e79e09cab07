// Randomizations of a replicated two-factor design of 5,000 values (10 x 10
// cells of 50, so the Levene test is made on 100 groups): each
// randomization shuffles the values and runs TEST, as the randomization
// test does.  Not a test: run build/bin/kxanova_bench.
#include <benchmark/benchmark.h>

#include <memory>

#include "anova.h"
#include "random.h"

namespace {

using namespace kx;
using namespace kx::anova;

void Randomizations(benchmark::State& state) {
    const int NCASE = 5000, NF = 2, NRAND = 1000;
    Mat<Int2> IG("IG", 5000, 3);
    Vec<Real> X("X", 5000);
    for (int I = 1; I <= NCASE; ++I) {
        int cell = (I - 1) / 50;
        IG(I, 1) = static_cast<Int2>(cell / 10 + 1);
        IG(I, 2) = static_cast<Int2>(cell % 10 + 1);
        X(I) = real((I * 37) % 101) * Real(0.25f);
    }
    Vec<Real> SS("SS", 8), MS("MS", 8);
    Vec<Int2> IDF("IDF", 8);
    for (auto _ : state) {
        auto S = std::make_unique<TestState>();
        RAND.seed(1);
        Real FLEV = Real(0.0f);
        int NT = 0, LEV = 1;
        TEST(*S, IG, X, NCASE, NF, SS, MS, IDF, FLEV, NT, LEV, 1);
        for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
            PERMUT<Real>(X, NCASE);
            int LEVR = 1;
            TEST(*S, IG, X, NCASE, NF, SS, MS, IDF, FLEV, NT, LEVR, 0);
        }
        benchmark::DoNotOptimize(FLEV);
    }
    state.SetItemsProcessed(state.iterations() * NRAND);
    state.counters["randomizations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * NRAND), benchmark::Counter::kIsRate);
}
BENCHMARK(Randomizations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
