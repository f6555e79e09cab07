// Complete enumeration of N = 20, 25 and 30 values with a listing of every
// 1000th pattern: COUNT as the program runs it against the loop that forms
// every sum pattern by pattern; and sampling (below).  The listing goes to
// /dev/null.
//
//   build-*/bin/kx1samp_bench                      all sizes (the plain loop
//                                                  takes minutes at N = 30)
//   build-*/bin/kx1samp_bench --benchmark_filter=/2[05]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "count.h"
#include "io.h"
#include "random.h"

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

// Sampling of 5,000 values with 9,999 randomizations, every 1000th listed:
// SAMPLE on one thread and on every core, against the plain loop; and the
// 36 silent retests of the confidence limits in one pass against one
// retest of the plain loop (the plain retests are 36 of those).
constexpr int kValues = 5000, kNrand = 9999;

template <int threads>
void sample(benchmark::State& state) {
    std::vector<Real> D = values(kValues);
    kx::Span<Real> span("D", D.data(), kValues);
    std::FILE* sink = std::fopen("/dev/null", "w");
    kx::consoleOut().attach(sink);
    kx::runLog().attach(sink);
    Real PLE, PGE, PABS;
    for (auto _ : state) {
        kx::RAND.seed(123);
        if (threads >= 0) {
            kx::SAMPLE(span, kValues, kNrand, PLE, PGE, PABS, 1, 1000, kx::SamplePlan{threads});
        } else {
            kx::samplePlain(span, kValues, kNrand, PLE, PGE, PABS, 1, 1000);
        }
        benchmark::DoNotOptimize(PLE);
    }
    state.counters["patterns/s"] = benchmark::Counter(kNrand - 1.0, benchmark::Counter::kIsIterationInvariantRate);
    kx::consoleOut().flush();
    kx::consoleOut().attach(stdout);
    kx::runLog().attach(nullptr);
    std::fclose(sink);
}

template <int threads>
void retests(benchmark::State& state) {
    std::vector<Real> X = values(kValues), X1(kValues), DELTA(36);
    kx::Span<Real> x("X", X.data(), kValues), x1("X1", X1.data(), kValues), delta("DELTA", DELTA.data(), 36);
    for (int K = 1; K <= 36; ++K) delta(K) = Real(-0.7f) + Real(0.04f) * kx::real(K - 1);
    kx::Mat<Real> Q("Q", 36, 2);
    const int NDELTA = threads >= 0 ? 36 : 1;
    for (auto _ : state) {
        if (threads >= 0) {
            kx::sampleRetests(x, x1, kValues, delta, NDELTA, Q, kNrand, 123, kx::SamplePlan{threads});
        } else {
            kx::sampleRetestsPlain(x, x1, kValues, delta, NDELTA, Q, kNrand, 123);
        }
        benchmark::DoNotOptimize(Q(1, 1));
    }
}

BENCHMARK(sample<0>)->Name("SAMPLE, every core")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sample<1>)->Name("SAMPLE, one thread")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sample<-1>)->Name("SAMPLE, plain loop")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(retests<0>)->Name("36 retests, every core")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(retests<1>)->Name("36 retests, one thread")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(retests<-1>)->Name("one plain retest")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
