#include "user_words.h"

#include <string>

namespace kx {

namespace {

// A count as the banners write the limits: 50,000; numbers of four digits
// stand without a comma, as in "5000 cases".
std::string grouped(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (digits.size() > 4)
        for (std::size_t at = digits.size() - 3; at > 0; at = at > 3 ? at - 3 : 0) digits.insert(at, ",");
    return (n < 0 ? "-" : "") + digits;
}

}  // namespace

void tooManyValues(const Vec<Real>& store, long long index, int NCASE, int NVAR) {
    outOfBounds("More than " + grouped(store.size()) + " values in the data file: " + grouped(NCASE) + " cases of " +
                    grouped(NVAR) + " variables",
                store.name(), static_cast<long>(index), 1, store.size());
}

void tooMany(const char* what, int count, const char* array, long long index, int size) {
    outOfBounds("More than " + grouped(size) + " " + what + " in the data file: " + grouped(count), array,
                static_cast<long>(index), 1, size);
}

Real& caseValue(Vec<Real>& store, int NCASE, int NVAR, int I, int J) {
    const long long K = static_cast<long long>(I - 1) * NVAR + J;
    if (K > store.size()) tooManyValues(store, K, NCASE, NVAR);
    return store(static_cast<int>(K));
}

}  // namespace kx
