// Complete enumeration of N = 20, 25, 26 and 30 values with a listing of
// every 1000th pattern: COUNT as the program runs it against the loop that
// forms every sum pattern by pattern.  The 36 silent retests of the
// confidence limits by enumeration of 26 and 30 values in one pass against
// one retest of the plain loop (the plain retests are 36 of those).
// Sampling of 5,000 values with 9,999 randomizations, every 1000th listed:
// SAMPLE on every core and on one thread against the plain loop; and the
// 36 silent retests of the confidence limits in one pass against one
// retest of the plain loop.  Listings go to /dev/null.
//
//   build-*/bin/kx1samp_bench                      all (the plain enumeration
//                                                  takes minutes at N = 30)
//   build-*/bin/kx1samp_bench --benchmark_filter=/2[056]
//   build-*/bin/kx1samp_bench --benchmark_filter='enumeration'
//   build-*/bin/kx1samp_bench --benchmark_filter='SAMPLE|sampl'
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "count.h"
#include "io.h"
#include "random.h"
#include "retests.h"
#include "sample.h"

namespace {

using kx::Real;

std::vector<Real> values(int N) {
    std::vector<Real> v;
    for (int k = 1; k <= N; ++k) v.push_back(Real(0.37f) * kx::real(k * 7 % 13) - Real(1.5f));
    return v;
}

// Values near a normal sample of mean 0.05 and spread 1, as data files of
// measured differences have them, to four decimals.
std::vector<Real> measured(int N) {
    std::vector<Real> v;
    std::uint32_t s = 12345;
    for (int k = 0; k < N; ++k) {
        float x = 0.0f;
        for (int j = 0; j < 12; ++j) {
            s = s * 1664525u + 1013904223u;
            x += static_cast<float>(s >> 8) / 16777216.0f;
        }
        v.push_back(static_cast<float>(static_cast<int>((x - 6.0f + 0.05f) * 10000.0f)) / 10000.0f);
    }
    return v;
}

// The console and the run log go to /dev/null for the life of the object.
struct ListingToNull {
    std::FILE* sink = std::fopen("/dev/null", "w");
    ListingToNull() {
        kx::consoleOut().attach(sink);
        kx::runLog().attach(sink);
    }
    ~ListingToNull() {
        kx::consoleOut().flush();
        kx::consoleOut().attach(stdout);
        kx::runLog().attach(nullptr);
        std::fclose(sink);
    }
};

template <bool fast>
void enumerate(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    std::vector<Real> D = values(N);
    kx::Span<Real> span("D", D.data(), N);
    ListingToNull toNull;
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
}

BENCHMARK(enumerate<true>)
    ->Name("COUNT")
    ->Arg(20)
    ->Arg(25)
    ->Arg(26)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(enumerate<false>)
    ->Name("plain loop")
    ->Arg(20)
    ->Arg(25)
    ->Arg(26)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shifts of the confidence limits for the values X(1..N): 36 steps of
// 0.2 standard errors from 3.5 below the mean.
std::vector<Real> shiftsFor(const std::vector<Real>& X) {
    const int N = static_cast<int>(X.size());
    Real sum = 0.0f;
    for (Real x : X) sum += x;
    const Real mean = sum / kx::real(N);
    Real ssq = 0.0f;
    for (Real x : X) ssq += (x - mean) * (x - mean);
    const Real SE = kx::sqrt(ssq / (kx::real(N) - 1.0f)) / kx::sqrt(kx::real(N));
    std::vector<Real> DELTA;
    for (int K = 1; K <= 36; ++K) DELTA.push_back(mean - SE * 3.5f + SE * 0.2f * kx::real(K - 1));
    return DELTA;
}

// fast: the 36 retests in one pass; otherwise one retest of the plain loop.
template <bool fast>
void enumerationRetests(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    std::vector<Real> X = measured(N), X1(static_cast<std::size_t>(N)), DELTA = shiftsFor(X);
    kx::Span<Real> x("X", X.data(), N), x1("X1", X1.data(), N), delta("DELTA", DELTA.data(), 36);
    kx::Mat<Real> Q("Q", 36, 2);
    for (auto _ : state) {
        if (fast) {
            kx::countRetests(x, x1, N, delta, 36, Q);
        } else {
            kx::countRetestsPlain(x, x1, N, delta, 1, Q);
        }
        benchmark::DoNotOptimize(Q(1, 1));
    }
}

BENCHMARK(enumerationRetests<true>)
    ->Name("36 retests by enumeration")
    ->Arg(26)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(enumerationRetests<false>)
    ->Name("one plain retest by enumeration")
    ->Arg(26)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kValues = 5000, kNrand = 9999;

// threads: 0 for every core, -1 for the plain loop.
template <int threads>
void sample(benchmark::State& state) {
    std::vector<Real> D = measured(kValues);
    kx::Span<Real> span("D", D.data(), kValues);
    ListingToNull toNull;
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
}

// The shifts of the confidence limits for these values: 36 steps of 0.2
// standard errors around the mean.
template <int threads>
void retests(benchmark::State& state) {
    std::vector<Real> X = measured(kValues), X1(kValues), DELTA(36);
    kx::Span<Real> x("X", X.data(), kValues), x1("X1", X1.data(), kValues), delta("DELTA", DELTA.data(), 36);
    for (int K = 1; K <= 36; ++K) delta(K) = Real(0.05f) + Real(0.0028f) * kx::real(K - 18);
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
BENCHMARK(sample<-1>)->Name("SAMPLE, plain loop")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(retests<0>)->Name("36 sampled retests, every core")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(retests<1>)->Name("36 sampled retests, one thread")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(retests<-1>)->Name("one plain sampled retest")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
