// Randomizations of 1,000 samples of counts in 49 categories in 100 groups
// of 10, the size of the largest data files: the draws alone, the
// straightforward loop, and the fast form on 1 to 8 threads.  Not a test:
// run build/bin/kxchisq_bench.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "habitat.h"
#include "random.h"

namespace {

using namespace kx;
using namespace kx::chisq;

constexpr int kSamples = 1000, kCategories = 49, kGroups = 100, kRandomizations = 1000;

// Counts from a fixed recipe; sample I is in group (I-1) mod 100 + 1.
std::unique_ptr<Table> table() {
    auto t = std::make_unique<Table>();
    t->NCASE = kSamples;
    t->NDVAR = kCategories;
    t->NGROUP = kGroups;
    for (int K = 1; K <= kGroups; ++K) {
        t->NL(K) = kSamples / kGroups;
        t->NB(K) = static_cast<Int2>((K - 1) * (kSamples / kGroups));
    }
    for (int R = 1; R <= kSamples; ++R) {
        t->S1(R) = (R - 1) / (kSamples / kGroups) + 1;
        for (int J = 1; J <= kCategories; ++J) t->FREQ(R, J) = static_cast<Int2>((R * 7 + J * 13 + R * J) % 9);
    }
    return t;
}

void run(benchmark::State& state, bool fast, int threads) {
    auto t = table();
    ChiSquared obs;
    CHILL(obs.CHITOT, obs.CHIM, obs.CHIH, t->FREQ, t->NGROUP, t->NL, t->NDVAR);
    for (auto _ : state) {
        RAND.seed(123);
        Counters c(t->NGROUP, t->NDVAR);
        auto none = [](int, Real) {};
        if (fast) {
            randomizeFast(*t, obs, kRandomizations, 1000, c, none, Plan{threads, 512});
        } else {
            randomizePlain(*t, obs, kRandomizations, 1000, c, none);
        }
        benchmark::DoNotOptimize(c.total);
    }
    state.counters["randomizations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRandomizations), benchmark::Counter::kIsRate);
}

void Plain(benchmark::State& state) { run(state, false, 1); }
void Fast(benchmark::State& state) { run(state, true, static_cast<int>(state.range(0))); }
BENCHMARK(Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(Fast)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The draws and shuffles of the same randomizations alone.
void Draws(benchmark::State& state) {
    std::vector<Real> r(kSamples - 1);
    Vec<int> IA("IA", kSamples);
    for (auto _ : state) {
        RAND.seed(123);
        for (int I = 1; I <= kSamples; ++I) IA(I) = I;
        for (int k = 2; k <= kRandomizations; ++k) {
            RANDOMS(r.data(), r.size());
            PERMUT<int, Real>(IA, kSamples, r.data());
        }
        benchmark::DoNotOptimize(IA(1));
    }
}
BENCHMARK(Draws)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
