// Formatting and writing listing rows and case-display lines to a file.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "io.h"

namespace {

// Each iteration formats one row of four integers in the layout (4I10) and writes it through the
// sink to a temporary file, so the time per item is that of one listing row.
void ListingRow4I10(benchmark::State& state) {
    std::FILE* f = std::tmpfile();
    kx::Sink sink(f);
    int k = 0;
    for (auto _ : state) {
        ++k;
        kx::out.to(sink, "(4I10)", k, k / 2, k / 3, 1000000 - k);
        // The mask is zero once every 1,048,576 rows, and the file goes back to its start then, so
        // it stays bounded however many iterations run.
        if ((k & 0xFFFFF) == 0) std::rewind(f);
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(f);
}
BENCHMARK(ListingRow4I10);

void CaseDisplay(benchmark::State& state) {
    std::FILE* f = std::tmpfile();
    kx::Sink sink(f);
    kx::Values v;
    const float x[] = {1.5f, -0.25f, 1234.5f, 0.0f, 12345.67f, 0.000123f, 9.99996f, 3.14159f};
    int k = 0;
    for (auto _ : state) {
        v.clear();
        // The case number ++k % 999 runs 1 to 998 and then 0, so the I3 field always sees at most
        // three digits.
        v << "TEST DATA           " << 12 << 8 << (++k % 999);
        for (int j = 1; j <= 8; ++j) v << j << x[j - 1];
        // The eight variable-value pairs fill the four-pair group twice, so each case writes the
        // header, the rule of 75 '=' and two lines of values.
        kx::out.to(sink,
                   "(/,' Data: ',A,'  # Cases:',I4,'  # Var:',I3,'  This case:',I3,/,' ',75('='),/,"
                   "4(4X,'V',I2,G12.4,:))",
                   v);
        // Each case writes several lines, so the file is rewound more often, once every 65,536
        // cases.
        if ((k & 0xFFFF) == 0) std::rewind(f);
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(f);
}
BENCHMARK(CaseDisplay);

void ResultRowF(benchmark::State& state) {
    std::FILE* f = std::tmpfile();
    kx::Sink sink(f);
    int k = 0;
    for (auto _ : state) {
        ++k;
        // Each row is one I10 field and three F10.3 fields.
        kx::out.to(sink, "(I10,3F10.3)", k, kx::Real(12.5f), kx::Real(-0.125f), kx::Real(99.875f));
        if ((k & 0xFFFFF) == 0) std::rewind(f);
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(f);
}
BENCHMARK(ResultRowF);

}  // namespace

BENCHMARK_MAIN();
