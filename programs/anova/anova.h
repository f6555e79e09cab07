// KXAnova: one- to three-factor analysis of variance tested by
// randomization, with a Levene test for unequal variances within the factor
// combinations.
//
// The routines keep what they work out on their first call of an analysis
// (the design, the degrees of freedom, the row labels, the level means) in
// state objects that the caller owns for that one analysis; a fresh object
// starts a fresh analysis.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "array.h"
#include "real.h"
#include "shuffles.h"

namespace kx::anova {

// Level numbers, cell counts and degrees of freedom are 16-bit integers.
using Int2 = std::int16_t;

// Work storage of `LEVENE`; nothing in it survives from one call to the next.
// The medians are found by selection, or with `select` false by sorting each
// group whole: the same values either way.
struct LeveneWork {
    bool select = true;
    Vec<Int2> N{"N", 100};
    std::optional<Mat<Real>> DEV;  // DEV(J,K): K-th value of group J (100 x 5000), made when first sorted
    Vec<Real> Z{"Z", 5000};
    Vec<Real> XD{"XD", 5000};
    Vec<Real> B{"B", 100};
    Vec<double> C{"C", 100};
    // The values of the groups side by side, for the selection: group J
    // from G(FIRST(J)) on, case I at G(PLACE(I)).
    Vec<int> FIRST{"FIRST", 100};
    Vec<int> PLACE{"PLACE", 5000};
    Vec<Real> G{"G", 5000};
    // Of the latest call, for the check of the observed statistic: the sum
    // of the squared deviations, and the within- and between-groups sums
    // of squares and mean square that the statistic is built on.
    double squares = 0.0;
    Real WSS = Real(0.0f), BMS = Real(0.0f);
};

// The design that the first call of `TEST` works out (levels, cell counts,
// replication) and its work storage.
struct TestState {
    // The data-file variables that hold the levels of factors 1 to 3, named
    // in the report of a level outside 1 to 20 (0: not known).
    Vec<int> levelVariable{"levelVariable", 3};
    Vec<Int2> NL{"NL", 20};
    Vec<Int2> IC1{"IC1", 20};
    Mat<Int2> IC2{"IC2", 20, 20};
    Cube<Int2> IC3{"IC3", 20, 20, 20};
    Int2 NREP = 0;
    Vec<Int2> LEVEL{"LEVEL", 5000};
    Vec<Real> SUM1{"SUM1", 20};
    Mat<Real> SUM2{"SUM2", 20, 20};
    Cube<Real> SUM3{"SUM3", 20, 20, 20};
    LeveneWork levene;
};

// Level, two-way and three-way totals (then means) and counts of `RESID`.
struct ResidState {
    Mat<Real> W1{"W1", 20, 3};
    Mat<Int2> N1{"N1", 20, 3};
    Cube<Real> W2{"W2", 20, 20, 3};
    Cube<Int2> N2{"N2", 20, 20, 3};
    Cube<Real> W3{"W3", 20, 20, 20};
    Cube<Int2> N3{"N3", 20, 20, 20};
};

// The transformation ITRAN (0 none, 1 natural log, 2 square root, 3 cube
// root, 4 reciprocal) of one data value, in place; false, with X unchanged,
// when the value cannot be transformed.
bool transform(int ITRAN, Real& X);

// Everything `ANOVA` keeps for one analysis: the table by rows, the row
// labels, the randomized F-values and counts, and the state of the routines
// it calls.
struct AnovaState {
    AnovaState();
    Vec<std::string> NAME{"NAME", 8};
    Vec<Real> SS{"SS", 8};
    Vec<Real> MS{"MS", 8};
    Vec<Int2> IDF{"IDF", 8};
    Vec<Real> STATS0{"STATS0", 8};
    Vec<Real> STATS{"STATS", 8};
    Vec<Real> COUNT{"COUNT", 8};
    Vec<Real> P1{"P1", 8};
    Vec<Real> RES{"RES", 5000};
    TestState test;
    ResidState resid;
    // The randomized tests run on all cores as `plan` says, or with `fast`
    // false one after the other in a plain loop: the same output either way.
    bool fast = true;
    ShufflePlan plan;
};

// The whole randomization test: centres X, writes the observed table and
// Levene statistic, randomizes X (IOPT = 1) or the residuals (IOPT = 2)
// NRAND - 1 times, lists every ISKIP-th set and writes the significance
// levels.  X is changed in place.
void ANOVA(AnovaState& S, Mat<Int2>& IG, Vec<Real>& X, int NCASE, int NF, int NRAND, int ISKIP, int IOPT);

// Sums of squares, mean squares and the Levene statistic of X for NF
// crossed factors.  With IFIRST nonzero the design is analysed first: the
// degrees of freedom IDF and the number of table rows NT are set, and a
// design that cannot be analysed ends the run.  LEV is set to 0 when the
// Levene test is not possible.
void TEST(TestState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, int NF, Vec<Real>& SS, Vec<Real>& MS, Vec<Int2>& IDF,
          Real& FLEV, int& NT, int& LEV, int IFIRST);

// Residuals of every case from the model fitted to X: deviations from the
// cell means with replication, from the additive model (all terms but the
// highest interaction) without.
void RESID(ResidState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, int NF, int NT, Span<Real> RES);

// The Levene statistic: the one-way F-value of the absolute deviations of
// X from the medians of the NC groups given by IG.  An empty group ends the
// run.
void LEVENE(LeveneWork& W, int NCASE, int NC, Span<Real> X, Span<Int2> IG, Real& FLEV, int& NDFB, int& NDFW,
            int& LEV);

}  // namespace kx::anova
