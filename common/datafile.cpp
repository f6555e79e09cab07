/*
 * Reads a data file in order through one LineSource: the title, then the two counts, then the
 * NCASE x NVAR values, all free-form, into a vector or a matrix. Each read goes on from where the
 * previous one stopped, so the title and the counts come before the values. Value reads hand
 * readFreeEach a callback that maps value k, counted from 0, to its storage, and one that names
 * that value as case and variable when it cannot be read.
 */
#include "datafile.h"

#include <cstdint>
#include <string>

#include "user_words.h"

namespace kx {

std::string readTitle(LineSource& src) { return readLine(src, 20); }

void readCounts(LineSource& src, int& NCASE, int& NVAR) {
    const ReadTarget counts[] = {NCASE, NVAR};
    // A value that cannot be read is named by its place: k 0 is the number of cases and k 1 the
    // number of variables.
    readFree(src, counts, 2, [](std::size_t k) -> std::string {
        return k == 0 ? "the number of cases" : "the number of variables";
    });
}

namespace {

// Value k of the values, case-major: "case I of NCASE, variable J".
ValueNames caseAndVariable(int NCASE, int NVAR) {
    return [NCASE, NVAR](std::size_t k) {
        const std::size_t nvar = static_cast<std::size_t>(NVAR);
        // With NVAR 3, k = 7 gives case 3, variable 2.
        return "case " + std::to_string(k / nvar + 1) + " of " + std::to_string(NCASE) + ", variable " +
               std::to_string(k % nvar + 1);
    };
}

}  // namespace

void readVector(LineSource& src, Vec<Real>& store, int NCASE, int NVAR) {
    // The product is taken in 64 bits so that large counts cannot overflow an int, and a count of
    // zero or below reads nothing.
    std::int64_t n = NCASE > 0 && NVAR > 0 ? std::int64_t{NCASE} * NVAR : 0;
    readFreeEach(src, static_cast<std::size_t>(n), [&store, NCASE, NVAR](std::size_t k) -> ReadTarget {
        // The store may hold fewer than NCASE x NVAR values: a value with no place in it goes to
        // tooManyValues with its number from 1, before the checked subscript.
        if (k + 1 > static_cast<std::size_t>(store.size()))
            tooManyValues(store, static_cast<long long>(k + 1), NCASE, NVAR);
        return store(static_cast<int>(k + 1));
    }, caseAndVariable(NCASE, NVAR));
}

void readMatrix(LineSource& src, Mat<Real>& X, int NCASE, int NVAR) {
    std::int64_t n = NCASE > 0 && NVAR > 0 ? std::int64_t{NCASE} * NVAR : 0;
    readFreeEach(src, static_cast<std::size_t>(n), [&X, NVAR](std::size_t k) -> ReadTarget {
        // Case-major order: with NVAR 4, k = 9 gives I = 3 and J = 2, and X(I, J) checks both
        // subscripts.
        int I = static_cast<int>(k / static_cast<std::size_t>(NVAR)) + 1;
        int J = static_cast<int>(k % static_cast<std::size_t>(NVAR)) + 1;
        return X(I, J);
    }, caseAndVariable(NCASE, NVAR));
}

}  // namespace kx
