#include "random.h"

namespace kx {

RandState RAND;

void RANDOMS(RandState& s, Real* r, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) r[k] = RANDOM(s);
}

namespace {

// a**n x w mod m, by squaring.
std::int32_t stepAhead(std::int32_t w, std::int64_t a, std::int64_t m, std::uint64_t n) {
    std::int64_t result = w, base = a % m;
    while (n != 0) {
        if (n & 1u) result = result * base % m;
        base = base * base % m;
        n >>= 1;
    }
    return static_cast<std::int32_t>(result);
}

}  // namespace

RandState ahead(const RandState& s, std::uint64_t n) {
    RandState t;
    t.word1 = stepAhead(s.word1, 171, 30269, n);
    t.word2 = stepAhead(s.word2, 172, 30307, n);
    t.word3 = stepAhead(s.word3, 170, 30323, n);
    return t;
}

}  // namespace kx
