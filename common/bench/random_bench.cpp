// Draws one by one against draws in blocks, and the exchanges of a shuffle
// of 5,000 elements worked out in blocks (not tests: run
// build/bin/kx_random_bench).  Items are draws.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "random.h"

namespace {

using namespace kx;

void OneByOne(benchmark::State& state) {
    RandState s;
    s.seed(123);
    std::vector<Real> r(4096);
    for (auto _ : state) {
        for (Real& d : r) d = RANDOM(s);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(OneByOne);

void InBlocks(benchmark::State& state) {
    RandState s;
    s.seed(123);
    std::vector<Real> r(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        RANDOMS(s, r.data(), r.size());
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(InBlocks)->Arg(16)->Arg(4096);

void ExchangesOf5000(benchmark::State& state) {
    RandState s;
    s.seed(123);
    std::vector<std::uint16_t> J(4999 * 16);
    for (auto _ : state) {
        exchangePartners(s, 5000, 16, J.data());
        benchmark::DoNotOptimize(J.data());
    }
    state.SetItemsProcessed(state.iterations() * 4999 * 16);
}
BENCHMARK(ExchangesOf5000);

}  // namespace

BENCHMARK_MAIN();
