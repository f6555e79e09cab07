// What the enumeration, the sampling and the retests of the sign test share:
// the observed sum, its comparisons with the sum of a sign pattern, the
// running counts, their listing and the percentages they become.
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

// The sum 0 + D(1) + ... + D(N), in index order.
Real sumOf(Span<Real> D, int N);

// The tolerance of the comparisons for an observed sum of magnitude ASOBS:
// 1.0E-5, or a millionth of the sum when that is larger, so that a sum equal
// to the observed one still counts when the sum is large.
Real tolerance(Real ASOBS);

// Running counts of sums at most, at least, and at least as far from zero as
// the observed sum.
struct Counts {
    int NLE = 0, NGE = 0, NABS = 0;
    Counts& operator+=(const Counts& c) {
        NLE += c.NLE;
        NGE += c.NGE;
        NABS += c.NABS;
        return *this;
    }
};

// The three comparisons of a sum SR with the observed sum SOBS.
struct Comparison {
    Real SOBS, ASOBS, TOL;
    // A sum within TOL of the observed one counts as equal to it: at most
    // LOW, at least HIGH, as far from zero as FAR.
    Real LOW, HIGH, FAR;
    explicit Comparison(Real sobs)
        : SOBS(sobs), ASOBS(abs(sobs)), TOL(tolerance(abs(sobs))), LOW(SOBS + TOL), HIGH(SOBS - TOL), FAR(ASOBS - TOL) {}
    void count(Real SR, Counts& c) const {
        if (SR < LOW) ++c.NLE;
        if (SR > HIGH) ++c.NGE;
        if (abs(SR) > FAR) ++c.NABS;
    }
};

// A row of the listing: the number of the pattern or randomization and the
// running counts after it, to both.
void listRow(int number, const Counts& c);

// The counts as levels: percentages of the number of patterns or
// randomizations, or not numbers where the observed sum is not a number.
void percentages(const Counts& c, int divisor, const Comparison& cmp, Real& PLE, Real& PGE, Real& PABS);

}  // namespace kx
