#include "random.h"

#include <algorithm>
#include <vector>

namespace kx {

RandState RAND;

namespace {

using namespace detail;

// One word of the generator seen as a cycle: a word w in 1..m-1 is a**p mod
// m for exactly one p in 0..m-2 (the multiplier generates every nonzero
// residue), so the word k draws on is a**(p+k) mod m.  Each word's share of
// the sum, REAL(word) x c rounded to single precision, is kept for every
// position of the cycle: a block of draws then reads three tables at
// consecutive positions instead of running the recurrences draw by draw.
struct WordCycle {
    int length;                      // m - 1
    std::vector<std::uint16_t> pos;  // pos[w]: the p with a**p mod m = w
    std::vector<float> share;        // share[p]: REAL(a**p mod m) x c

    WordCycle(std::int32_t a, std::int32_t m, Real c) : length(m - 1), pos(m), share(m - 1) {
        std::int32_t w = 1;
        for (int p = 0; p < length; ++p) {
            pos[w] = static_cast<std::uint16_t>(p);
            share[p] = (real(w) * c).f();
            w = a * w % m;
        }
    }
    bool holds(std::int32_t w) const { return w >= 1 && w <= length; }
};

struct Cycles {
    WordCycle w1{171, 30269, generator::C1}, w2{172, 30307, generator::C2}, w3{170, 30323, generator::C3};
};

const Cycles& cycles() {
    static const Cycles c;
    return c;
}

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

void RANDOMS(RandState& s, Real* r, std::size_t n) {
    const Cycles& c = cycles();
    // A word outside its cycle (an unseeded state is all zeros) takes the
    // recurrences draw by draw.
    if (!c.w1.holds(s.word1) || !c.w2.holds(s.word2) || !c.w3.holds(s.word3)) {
        for (std::size_t k = 0; k < n; ++k) r[k] = RANDOM(s);
        return;
    }
    // Positions in the three cycles of the first word drawn on.
    int p1 = (c.w1.pos[s.word1] + 1) % c.w1.length;
    int p2 = (c.w2.pos[s.word2] + 1) % c.w2.length;
    int p3 = (c.w3.pos[s.word3] + 1) % c.w3.length;
    const float* s1 = c.w1.share.data();
    const float* s2 = c.w2.share.data();
    const float* s3 = c.w3.share.data();
    std::size_t done = 0;
    while (done < n) {
        // A stretch over which no word wraps round its cycle.
        std::size_t len = std::min<std::size_t>(
            {n - done, static_cast<std::size_t>(c.w1.length - p1), static_cast<std::size_t>(c.w2.length - p2),
             static_cast<std::size_t>(c.w3.length - p3)});
        const float* a = s1 + p1;
        const float* b = s2 + p2;
        const float* d = s3 + p3;
        Real* dst = r + done;
        // The sum of RANDOM, in its order; it lies in [0, 3), so the
        // conversion to an integer truncates as INT does, and a sum of
        // positive shares and its fractional part are never -0.  Four draws
        // at a time, then one by one.
        std::size_t k = 0;
        for (; k + 4 <= len; k += 4) {
            const F4 sum = (load4(a + k) + load4(b + k)) + load4(d + k);
            store4(dst + k, sum - __builtin_convertvector(__builtin_convertvector(sum, I4), F4));
        }
        for (; k < len; ++k) {
            const float sum = (a[k] + b[k]) + d[k];
            dst[k] = Real(sum - static_cast<float>(static_cast<std::int32_t>(sum)));
        }
        done += len;
        p1 = static_cast<int>((p1 + len) % static_cast<std::size_t>(c.w1.length));
        p2 = static_cast<int>((p2 + len) % static_cast<std::size_t>(c.w2.length));
        p3 = static_cast<int>((p3 + len) % static_cast<std::size_t>(c.w3.length));
    }
    s = ahead(s, n);
}

RandState ahead(const RandState& s, std::uint64_t n) {
    RandState t;
    t.word1 = stepAhead(s.word1, 171, 30269, n);
    t.word2 = stepAhead(s.word2, 172, 30307, n);
    t.word3 = stepAhead(s.word3, 170, 30323, n);
    return t;
}

}  // namespace kx
