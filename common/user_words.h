// The limits that a user's data or answers can pass, and the error stops
// that say so in the user's words: what is wrong, with which value, where it
// is and the limit passed, and then, in brackets, the detail for a report of
// a fault in the program (the array and the index, the value of a square
// root).  The routines here are where such a fault is found, not routines
// of a program: the error stop's report leaves them out of its routine
// lines, as it leaves out the checked arrays and functions.
#pragma once

#include <cmath>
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
// precision".  Any other value (+inf included) is kept.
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
    if (overflowed(var)) noSquareRoot(tooLarge("Variance of coefficient " + detail::wordsOf(name)), var);
    if (hasMinus(var)) {
        const std::string what = "Variance of coefficient " + detail::wordsOf(name);
        noSquareRoot(what + " below zero: the regressors are nearly dependent", var);
    }
    return sqrt(var);
}

}  // namespace kx
