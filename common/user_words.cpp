/*
 * Builds the texts of the error stops declared in user_words.h: counts grouped with commas,
 * element names such as "XDX(2,1)", and a range report that prints a value as a REAL when it is
 * one. caseValue turns case I, variable J into a flat index worked out in long long, and ends the
 * run with tooManyValues past the store's end. checkBeforeInversion checks the diagonal of X'X for
 * values lost to underflow before inversion. checkFit then checks every sum and coefficient of a
 * finished fit in a fixed order, so the first value out of range names the stop.
 */
#include "user_words.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kx {

namespace {

// A count as the banners write the limits: 50,000; numbers of four digits
// stand without a comma, as in "5000 cases".
std::string grouped(long long n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    // Four digits or fewer stay plain: 5000 gives "5000", 50000 gives "50,000".
    const bool commas = digits.size() > 4;
    std::string text = n < 0 ? "-" : "";
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes before each digit that has a multiple of three digits after it: for "50000"
        // (size 5), k = 2 leaves 3 digits, giving "50,000".
        if (commas && k > 0 && (digits.size() - k) % 3 == 0) text += ',';
        text += digits[k];
    }
    return text;
}

// "1 case", "5000 cases".
std::string counted(long long n, const char* noun) { return grouped(n) + " " + noun + (n == 1 ? "" : "s"); }

}  // namespace

void tooManyValues(const Vec<Real>& store, long long index, int NCASE, int NVAR) {
    outOfBounds("More than " + grouped(store.size()) + " values in the data file: " + counted(NCASE, "case") + " of " +
                    counted(NVAR, "variable"),
                store.name(), static_cast<long>(index), 1, store.size());
}

void tooMany(const char* what, int count, const char* array, long long index, int size) {
    outOfBounds("More than " + grouped(size) + " " + what + " in the data file: " + grouped(count), array,
                static_cast<long>(index), 1, size);
}

Real& caseValue(Vec<Real>& store, int NCASE, int NVAR, int I, int J) {
    // Worked in long long so the product cannot wrap before the comparison: I = 5001, NVAR = 11
    // gives K = 55001, which passes a store of 50,000.
    const long long K = static_cast<long long>(I - 1) * NVAR + J;
    // tooManyValues does not return, so the narrowing cast below only sees an index within the
    // store.
    if (K > store.size()) tooManyValues(store, K, NCASE, NVAR);
    return store(static_cast<int>(K));
}

void outOfRange(std::string_view words, std::string_view name, double value) {
    // A REAL shows as the REAL it is; a sum held in double as the double.
    std::string text;
    // Infinities, NaN and finite doubles that a float holds exactly print through realText; any
    // other double keeps all its digits.
    const bool isReal = !std::isfinite(value) || (detail::fitsReal(value) &&
                                                  static_cast<double>(static_cast<float>(value)) == value);
    if (isReal) {
        text = realText(Real(static_cast<float>(value)));
    } else {
        char digits[32];
        // to_chars writes the shortest text that reads back as the same double.
        text.assign(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    errorStop(ErrorCode::Range, words, std::string(name) + " = " + text);
}

std::string element(std::string_view name, int I) { return std::string(name) + "(" + std::to_string(I) + ")"; }

std::string element(std::string_view name, int I, int J) {
    return std::string(name) + "(" + std::to_string(I) + "," + std::to_string(J) + ")";
}

void checkBeforeInversion(const FittedSums& fit) {
    // The name and words are lambdas, so their strings are built only when a stop is made.
    for (int J = 1; J <= fit.NX; ++J)
        sumNotLost(
            fit.XDX(J, J), [J] { return element("XDX", J, J); }, [&] { return "Sum of squares of " + fit.column(J); },
            [&] { return fit.columnNonzero(J); });
}

void checkFit(const FittedSums& fit) {
    for (int J = 1; J <= fit.NX; ++J)
        finiteSum(
            fit.XDX(J, J), [J] { return element("XDX", J, J); }, [&] { return "Sum of squares of " + fit.column(J); });
    // Only the lower triangle (J < I) is checked, matching XDX, which holds elements with J <= I.
    for (int I = 2; I <= fit.NX; ++I)
        for (int J = 1; J < I; ++J)
            finiteSum(
                fit.XDX(I, J), [I, J] { return element("XDX", I, J); },
                [&] { return "Sum of products of " + fit.column(J) + " and " + fit.column(I); });
    // SYY is checked at both ends because every F divides by a share of it.
    sumInRange(fit.SYY, fit.SYYname, "Sum of squares of " + fit.dependent, fit.dependentNonzero);
    for (int J = 1; J <= fit.NX; ++J)
        finiteSum(
            fit.XDY(J), [J] { return element("XDY", J); },
            [&] { return "Sum of products of " + fit.column(J) + " and " + fit.dependent; });
    for (int J = 1; J <= fit.NX; ++J)
        finiteResult(fit.BETA(J), [J] { return element("BETA", J); }, [&] { return fit.coefficient(J); });
    finiteSum(fit.RSS, fit.RSSname, "Error SS");
}

bool anyNonzero(Span<Real> x, int n) { return anyDeviation(x, n, Real(0.0f)); }

bool anyDeviation(Span<Real> x, int n, Real mean) {
    // The loop is 1-based, so n <= 0 gives false.
    for (int I = 1; I <= n; ++I)
        if ((x(I) - mean).f() != 0.0f) return true;
    return false;
}

}  // namespace kx
