// Complete enumeration of N = 20, 25 and 30 values with a listing of every
// 1000th pattern: COUNT as the program runs it against the loop that forms
// every sum pattern by pattern.  The listing goes to /dev/null.
//
//   build-*/bin/kx1samp_bench                      all sizes (the plain loop
//                                                  takes minutes at N = 30)
//   build-*/bin/kx1samp_bench --benchmark_filter=/2[05]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "count.h"
#include "io.h"

namespace {

using kx::Real;

std::vector<Real> values(int N) {
    std::vector<Real> v;
    for (int k = 1; k <= N; ++k) v.push_back(Real(0.37f) * kx::real(k * 7 % 13) - Real(1.5f));
    return v;
}

template <bool fast>
void enumerate(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    std::vector<Real> D = values(N);
    kx::Span<Real> span("D", D.data(), N);
    std::FILE* sink = std::fopen("/dev/null", "w");
    kx::consoleOut().attach(sink);
    kx::runLog().attach(sink);
    Real PLE, PGE, PABS;
    for (auto _ : state) {
        if (fast) {
            kx::COUNT(span, N, PLE, PGE, PABS, 1, 1000);
        } else {
            kx::countPlain(span, N, PLE, PGE, PABS, 1, 1000);
        }
        benchmark::DoNotOptimize(PLE);
    }
    state.counters["patterns/s"] =
        benchmark::Counter(static_cast<double>(std::int64_t{1} << N), benchmark::Counter::kIsIterationInvariantRate);
    kx::consoleOut().flush();
    kx::consoleOut().attach(stdout);
    kx::runLog().attach(nullptr);
    std::fclose(sink);
}

BENCHMARK(enumerate<true>)->Name("COUNT")->Arg(20)->Arg(25)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(enumerate<false>)
    ->Name("plain loop")
    ->Arg(20)
    ->Arg(25)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
