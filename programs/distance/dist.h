// KXDist's distance columns: one column of the distance store built from
// chosen variables of the data by one of six distance types, and the steps
// it is made of.
#pragma once

#include <functional>
#include <string>

#include "array.h"
#include "layout.h"
#include "real.h"

namespace kx::dist {

// The bounds of the stores: cases and variables of the data, rows and
// columns of the distance store.
inline constexpr int MAXCASE = 250;
inline constexpr int MAXVAR = 100;
inline constexpr int MAXDIST = MAXCASE * (MAXCASE - 1) / 2;
inline constexpr int MAXCOL = 10;

// The case display: the values of one case four to a line, and its rule.
inline constexpr const char* kCaseDisplay =
    "(/,' Data: ',A,'   # Cases:',I4,'   # Variables:',I3,'  This',' case:',I3,/,' ',75('-'),/,"
    "4(4X,'V',I2,G12.4,:))";
inline constexpr const char* kCaseRule = "(1X,75('-'))";

// The values of the case display of case ICASE, from the title on.
Values caseDisplayValues(const std::string& TITLE, int NCASE, int NVAR, int ICASE, const Mat<Real>& X);

// The distance types of the type menu.
enum Type { EUCLID = 1, EUCLID_STD = 2, SQUARED = 3, SQUARED_STD = 4, PROPORTION = 5, SAMPLES = 6 };

// What a column is computed with: the type, the reciprocal option and the
// maximum (0.0 for none).
struct Options {
    int ITYPE = 0;
    int IRECIP = 0;
    Real DMAX = 0.0f;
};

// Types 2 and 4: every chosen column of X1 standardized to mean 0 and SD 1
// over the NCASE cases (divisor NCASE), from the mean and SD worked out in
// double precision.  False, and X1 only partly standardized, when a
// column's SD is 0.
bool standardize(Mat<Real>& X1, int NCASE, int NCHOS);

// Type 5: the values of each case scaled to proportions of the case's sum.
enum class Scaling { Done, Negative, ZeroSum };
Scaling toProportions(Mat<Real>& X1, int NCASE, int NCHOS);

// Type 6: the sample sizes N(1..NSAMP) of the sample numbers in X1(.,1).  A
// sample number is a whole number from 1 to 100 (within 1.0E-4); each value
// is replaced by its whole number.  False at the first value that is not one.
bool countSamples(Mat<Real>& X1, int NCASE, Vec<int>& N, int& NSAMP);

// How the distances of a column end: all stored, or given up at the first
// pair (in the distance order) whose distance of at most 1.0E-6 would be
// stored as its reciprocal without a maximum, or whose stored distance is
// not a finite number (an infinity from squares beyond the largest REAL, or
// a not-a-number), which the distance file cannot hold.
enum class Filled { Complete, ReciprocalOfZero, NotFinite };

// The distances of all pairs of cases in the distance order into `column`,
// with the reciprocal and maximum options; `rowDone(K1, K2)` is called when
// the rows K1..K2 of a case are complete.  A column given up is left
// incomplete, and the rows of the case where it was given up are not
// reported.
Filled fillColumn(const Options& o, int NCASE, int NCHOS, const Mat<Real>& X1, const Vec<int>& N, Span<Real> column,
                  const std::function<void(int K1, int K2)>& rowDone);

// One column of the distance store: the type menu, the options, the choice
// of variables, the preparation of the chosen values and the column with
// its listing.  NCOL is one higher on return when the column is complete,
// unchanged when it is abandoned.
void DIST(int NCASE, int NVAR, const Mat<Real>& X, int& NCOL, Mat<Real>& D, const std::string& TITLE);

}  // namespace kx::dist
