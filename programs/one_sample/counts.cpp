/*
 * Forms the observed sum, its comparison tolerance, the listing rows and the percentages that the
 * enumeration, the sampling and the retests share.
 */
#include "counts.h"

#include "io.h"
#include "settings.h"

namespace kx {

namespace {

constexpr const char* kRow = "(4I10)";

}  // namespace

Real sumOf(Span<Real> D, int N) {
    Real S = 0.0f;
    for (int I = 1; I <= N; ++I) S += D(I);
    return S;
}

// Example: ASOBS = 100 gives 1.0E-4, which beats 1.0E-5; ASOBS = 3 gives 3.0E-6, so 1.0E-5 is
// kept.
Real tolerance(Real ASOBS) { return max(Real(1.0E-5f), Real(1.0E-6f) * ASOBS); }

void listRow(int number, const Counts& c) { out.both(kRow, number, c.NLE, c.NGE, c.NABS); }

void percentages(const Counts& c, int divisor, const Comparison& cmp, Real& PLE, Real& PGE, Real& PABS) {
    PLE = level(c.NLE, divisor, cmp.SOBS);
    PGE = level(c.NGE, divisor, cmp.SOBS);
    PABS = level(c.NABS, divisor, cmp.SOBS);
}

}  // namespace kx
