// The nearest-neighbour Monte Carlo test on 100 points in the unit square
// with an inhibition distance of 0.04 and 999 random sets: NEARNB as the
// program runs it, on one thread, and the straightforward loop.  The output
// goes to /dev/null.
//
//   build/bin/kxspace_bench
#include <benchmark/benchmark.h>

#include <cstdio>

#include "io.h"
#include "random.h"
#include "spatial.h"

namespace {

using kx::Real;

template <int mode>  // 0 as the program runs it, 1 one thread, 2 the plain loop
void nearnb(benchmark::State& state) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::FILE* none = std::fopen("/dev/null", "r");
    kx::consoleOut().attach(sink);
    kx::runLog().attach(sink);
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    (void)none;
    (void)in;
    kx::spatial::NearPlan plan;
    plan.plain = mode == 2;
    plan.threads = mode == 1 ? 1 : 0;
    const int N = 100;
    for (auto _ : state) {
        kx::Vec<Real> X("X", 100), Y("Y", 100);
        kx::RAND.seed(7);
        for (int I = 1; I <= N; ++I) {
            X(I) = kx::RANDOM();
            Y(I) = kx::RANDOM();
        }
        kx::RAND.seed(123);
        kx::spatial::NEARNB(N, X, Y, 0.0f, 1.0f, 0.0f, 1.0f, 0.04f, 1000, 1000, plan);
    }
    kx::consoleOut().flush();
    kx::consoleOut().attach(stdout);
    kx::runLog().attach(nullptr);
    std::fclose(sink);
    std::fclose(none);
}

BENCHMARK(nearnb<0>)->Name("NEARNB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(nearnb<1>)->Name("NEARNB one thread")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(nearnb<2>)->Name("plain loop")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
