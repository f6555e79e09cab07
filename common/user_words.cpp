#include "user_words.h"

#include <string>

namespace kx {

namespace {

// A count as the banners write the limits: 50,000; numbers of four digits
// stand without a comma, as in "5000 cases".
std::string grouped(long long n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    const bool commas = digits.size() > 4;
    std::string text = n < 0 ? "-" : "";
    for (std::size_t k = 0; k < digits.size(); ++k) {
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
    const long long K = static_cast<long long>(I - 1) * NVAR + J;
    if (K > store.size()) tooManyValues(store, K, NCASE, NVAR);
    return store(static_cast<int>(K));
}

}  // namespace kx
