// The cost of one randomization of the two-sample test with 5,000 values,
// against the cost of its draws alone (one PERMUT of the values), which is
// the floor.  Counters give randomizations per second.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "io.h"
#include "rand2s.h"
#include "random.h"

namespace {

using namespace kx;
using kx2samp::RAND2S;

constexpr int NCASE = 5000;

// Values 1..NCASE in a fixed pseudo-random order; sample numbers either
// scattered over the cases or in two blocks (sample 1 first), as data files
// often have them.
void fill(Vec<Real>& X, Vec<int>& IG, bool blocks) {
    unsigned s = 12345;
    for (int I = 1; I <= NCASE; ++I) {
        s = s * 1103515245u + 12345u;
        X(I) = real(static_cast<int>((s >> 8) % 1000)) * Real(0.01f);
        IG(I) = blocks ? (I <= NCASE / 2 ? 1 : 2) : static_cast<int>((s >> 20) & 1u) + 1;
    }
}

// The draws alone: one PERMUT of the values per randomization.
void BM_Draws(benchmark::State& state) {
    Vec<Real> X("X", NCASE);
    Vec<int> IG("IG", NCASE);
    fill(X, IG, false);
    RAND.seed(1);
    for (auto _ : state) {
        PERMUT<Real>(X, NCASE);
        benchmark::DoNotOptimize(X.data());
    }
    state.counters["rand/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Draws);

// The whole test: 10,000 randomizations, every thousandth listed (the
// listing and the pauses go to /dev/null).
void BM_RAND2S(benchmark::State& state) {
    const int NRAND = 10000, ISKIP = 1000;
    Vec<Real> X("X", NCASE);
    Vec<int> IG("IG", NCASE);
    Vec<Real> P("P", 3);
    fill(X, IG, state.range(0) == 1);
    std::FILE* devnull = std::fopen("/dev/null", "w");
    consoleOut().attach(devnull);
    runLog().attach(devnull);
    if (!std::freopen("/dev/null", "r", stdin)) state.SkipWithError("no /dev/null");
    for (auto _ : state) {
        RAND.seed(1);
        RAND2S(IG, X, NCASE, NRAND, P, 1, ISKIP);
        benchmark::DoNotOptimize(P.data());
    }
    state.counters["rand/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (NRAND - 1), benchmark::Counter::kIsRate);
    consoleOut().attach(stdout);
    runLog().attach(nullptr);
    std::fclose(devnull);
}
BENCHMARK(BM_RAND2S)->Arg(0)->Arg(1)->ArgName("blocks")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
