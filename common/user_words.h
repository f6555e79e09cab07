// The limits that a user's data or answers can pass, and the error stops
// that say so in the user's words: what is wrong, with which value, where it
// is and the limit passed, and then, in brackets, the detail for a report of
// a fault in the program (the array and the index, the value of a square
// root).  The routines here are where such a fault is found, not routines
// of a program: the error stop's report leaves them out of its routine
// lines, as it leaves out the checked arrays and functions.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "array.h"
#include "errorstop.h"
#include "real.h"

namespace kx {

// ---------------------------------------------------------------------------
// A data file larger than a program's arrays ends the run with the error
// stop in the words of the data file: the limit passed and the file's own
// count, with the array's bound as the detail.

// The vector store holds fewer values than the file's NCASE x NVAR (its
// element `index` is beyond it): "More than 50,000 values in the data file:
// 5000 cases of 11 variables".
[[noreturn]] void tooManyValues(const Vec<Real>& store, long long index, int NCASE, int NVAR);
// Element `index` is beyond an array with one element for each case (`what`
// "cases", `count` NCASE) or each variable of the data file: "More than 5000
// cases in the data file: 5001".
[[noreturn]] void tooMany(const char* what, int count, const char* array, long long index, int size);

// The value of case I, variable J in the vector store, store((I-1) x NVAR +
// J), its place worked out wide.  A file whose values a slash ended early
// leaves NCASE x NVAR above the store's size without a fault in the reading:
// a case beyond the store ends the run with tooManyValues when it is used.
Real& caseValue(Vec<Real>& store, int NCASE, int NVAR, int I, int J);

// X(I) of an array with one element for each of the data file's NCASE
// cases: beyond it, tooMany.
template <class T>
T& caseSlot(Vec<T>& X, int I, int NCASE) {
    if (I > X.size()) tooMany("cases", NCASE, X.name(), I, X.size());
    return X(I);
}

// ---------------------------------------------------------------------------
// Values formed from the data that have no square root.

// A value formed from the data that has no square root: the run ends with
// the error stop in the user's words, which say whose value it is and why
// ("Variance of the series not finite: values too large for single
// precision"); the value follows as the detail.
[[noreturn]] inline void noSquareRoot(std::string_view words, Real value) {
    errorStop(ErrorCode::SquareRoot, words, "square root of " + realText(value));
}

// "<what> not finite: values too large for single precision".
inline std::string tooLarge(std::string_view what) {
    return std::string(what) + " not finite: values too large for single precision";
}

// True when v is -inf or not a number: what sums of the data beyond the
// largest REAL leave in a variance or a sum of squares.
inline bool overflowed(Real v) { return isNaN(v) || v.f() == -std::numeric_limits<float>::infinity(); }

namespace detail {
// The words a caller gives, as a text or as a function that makes them
// (only when they are needed: most calls are made in loops that never stop).
template <class Words>
std::string wordsOf(Words&& words) {
    if constexpr (std::is_invocable_v<Words>) {
        return std::string(words());
    } else {
        return std::string(words);
    }
}
}  // namespace detail

// The square root of a value formed from sums of squares of the data (a
// distance, a spread); one that is not finite ends the run with the error
// stop in `words`, which say what the value is and why.
template <class Words>
Real rootOf(Real v, Words&& words) {
    if (overflowed(v)) noSquareRoot(detail::wordsOf(words), v);
    return sqrt(v);
}

// A variance formed from sums (of squares, less the square of a sum over
// its number), ready for its square root; `of` says whose it is ("the
// series", "sample 1").  When the values are all equal but not exact in
// binary, rounding can leave it a little below zero: a finite negative
// variance is taken as 0.  One that is -inf or not a number comes from sums
// beyond the largest REAL: no variance at all, and the run ends with the
// error stop "Variance of <of> not finite: values too large for single
// precision".  Any other value (+inf included) is kept: the caller
// decides what an infinite variance leaves (finiteResult ends the run).
template <class Of>
Real checkedVariance(Real var, Of&& of) {
    if (std::isfinite(var.f()) && var < Real(0.0f)) return Real(0.0f);
    if (hasMinus(var)) noSquareRoot(tooLarge("Variance of " + detail::wordsOf(of)), var);
    return var;
}
// The same rule for a variance formed in double precision from REALs, which
// no sum of theirs can pass.
inline double checkedVariance(double var) {
    if (std::isfinite(var) && std::signbit(var)) return 0.0;
    if (std::isnan(var) || std::signbit(var)) noSquareRoot("Variance not finite", Real::fromDouble(var));
    return var;
}

// The standard error of a regression coefficient, the square root of its
// variance; `name` is the coefficient as the tables call it ("b(2)").  A
// variance that is not finite comes from sums beyond the largest REAL; one
// below zero from regressors so nearly dependent that rounding left the
// diagonal of the inverse below zero.  Either ends the run with the error
// stop in words that say which.
template <class Name>
Real standardError(Real var, Name&& name) {
    if (!std::isfinite(var.f())) noSquareRoot(tooLarge("Variance of coefficient " + detail::wordsOf(name)), var);
    if (hasMinus(var)) {
        const std::string what = "Variance of coefficient " + detail::wordsOf(name);
        noSquareRoot(what + " below zero: the regressors are nearly dependent", var);
    }
    return sqrt(var);
}

// ---------------------------------------------------------------------------
// Sums of squares and products formed from the data, and the results built
// on them.
//
// The statistics of a test are built on sums of the data's squares and
// products: a coefficient on the inverse of X'X, an F on the error mean
// square, a standardized series on its standard deviation.  A sum beyond
// the largest REAL leaves no result at all; so does a sum whose values,
// not all zero, have squares below the smallest normal REAL (about
// 1.2E-38), when a result divides by it: the sum no longer holds the
// values, and what divides by it is infinite or not a number.  The run ends
// at the sum, before anything is reported from it, with the error stop in
// the user's words: whose sum it is and whether the values are too large
// or too small.  A sum of 0 from values that are all 0 (constant data
// about their mean) has lost nothing: the statistics built on it keep the
// infinity or not-a-number of their division, as the degenerate data give.
// Sums held in double precision are checked against the range of the REAL
// they are rounded to.

// "<what> lost: values too small for single precision".
inline std::string tooSmall(std::string_view what) {
    return std::string(what) + " lost: values too small for single precision";
}

// The error stop of a value formed from the data beyond the range of single
// precision: `words` say whose it is and why; `name`, the program's name
// for it, and the value follow as the detail ("[XDX(1,1) = inf]").
[[noreturn]] void outOfRange(std::string_view words, std::string_view name, double value);

// Whether any of x(1..n) is not zero; whether any of them differs from
// `mean` (x(I) - mean, in single precision, is not zero).
bool anyNonzero(Span<Real> x, int n);
bool anyDeviation(Span<Real> x, int n, Real mean);

namespace detail {
// True when v lies within the range of a REAL: finite, and not rounded to
// an infinity when it is held in double.
inline bool fitsReal(double v) { return std::fabs(v) <= double(std::numeric_limits<float>::max()); }
}  // namespace detail

// A sum of squares or of products of the data that a result needs: beyond
// the largest REAL (not finite) it ends the run with "<what> not finite:
// values too large for single precision".  `name` and `what` are texts or
// functions that make them (called only for the report).
template <class Name, class What>
void finiteSum(double sum, Name&& name, What&& what) {
    if (!detail::fitsReal(sum)) outOfRange(tooLarge(detail::wordsOf(what)), detail::wordsOf(name), sum);
}

// A sum of squares that a result divides by, directly or through its
// inverse, a mean square or a standard deviation formed from it: below the
// smallest normal REAL while `nonzero()` (asked only then) says its values
// are not all zero, it ends the run with "<what> lost: values too small for
// single precision".  sumInRange checks both ends.
template <class Name, class What, class Nonzero>
void sumNotLost(double sum, Name&& name, What&& what, Nonzero&& nonzero) {
    if (std::fabs(sum) < double(std::numeric_limits<float>::min()) && nonzero())
        outOfRange(tooSmall(detail::wordsOf(what)), detail::wordsOf(name), sum);
}
template <class Name, class What, class Nonzero>
void sumInRange(double sum, Name&& name, What&& what, Nonzero&& nonzero) {
    finiteSum(sum, name, what);
    sumNotLost(sum, name, what, nonzero);
}

// A result formed from sums in range (a coefficient, a determinant) that is
// not finite: the arithmetic on them passed the largest value of its
// precision, and the run ends with "<what> not finite: values too large for
// <precision> precision".
template <class Name, class What>
void finiteResult(double v, Name&& name, What&& what, std::string_view precision = "single") {
    if (!std::isfinite(v) || (precision == "single" && !detail::fitsReal(v)))
        outOfRange(std::string(detail::wordsOf(what)) + " not finite: values too large for " +
                       std::string(precision) + " precision",
                   detail::wordsOf(name), v);
}

// The program's name of an element of an array, for the detail of a
// report: "XDY(3)", "XDX(2,1)".
std::string element(std::string_view name, int I);
std::string element(std::string_view name, int I, int J);

// A least-squares fit of the observed data, as the regression programs
// make it: the sums of squares and products of its NX columns (X'X, held
// in XDX), the sum of squares of Y about its mean, X'Y, the coefficients
// and the error sum of squares.  Every t and F divides by the error mean
// square, a share of the sum of squares of Y; the coefficients are built on
// the inverse of X'X.
struct FittedSums {
    int NX = 0;
    std::function<double(int, int)> XDX;        // element (I,J), J <= I
    std::function<std::string(int)> column;     // whose column J is: "X(1)", "regression matrix 1"
    std::function<bool(int)> columnNonzero;     // whether column J holds a value that is not 0
    double SYY = 0.0;                           // the sum of squares of Y about its mean
    std::string SYYname;                        // the program's name for it: "TSS", "SYY"
    std::string dependent;                      // whose Y is: "Y", "the dependent distances"
    std::function<bool()> dependentNonzero;     // whether Y about its mean holds a value that is not 0
    std::function<double(int)> XDY;             // element J of X'Y
    std::function<double(int)> BETA;            // coefficient J
    std::function<std::string(int)> coefficient;  // "Coefficient of X(1)", "Coefficient b(1)"
    double RSS = 0.0;                           // the error sum of squares
    std::string RSSname;                        // "ESS", "RSS"
};

// Before X'X is inverted: a column whose squares have fallen below the
// range of a REAL, its values not all zero, leaves a diagonal that no
// finite inverse can be formed from, and ends the run (sumNotLost).
void checkBeforeInversion(const FittedSums& fit);

// Once the fit is made and its standard errors are formed: the squares of
// X'X, then its products, the sum of squares of Y at both ends of the
// range, X'Y, the coefficients and the error sum of squares, each within
// the range of a REAL, or the end of the run in the words of `fit`.
void checkFit(const FittedSums& fit);

}  // namespace kx
