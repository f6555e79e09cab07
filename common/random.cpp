#include "random.h"

#include <algorithm>
#include <array>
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

// a**n x w mod m for the word of modulus m and multiplier a.  The
// multiplier's powers repeat every m - 1 (m is prime), so n is first
// reduced to that; the powers a**(2**k) mod m are worked out once, when the
// program is compiled, and with a constant modulus no remainder takes a
// division.
template <std::int64_t a, std::int64_t m>
std::int32_t stepAhead(std::int32_t w, std::uint64_t n) {
    static constexpr auto squares = [] {
        std::array<std::int64_t, 15> p{};  // 2**15 > m - 1
        p[0] = a % m;
        for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * p[k - 1] % m;
        return p;
    }();
    if (n == 0) return w;
    n %= static_cast<std::uint64_t>(m - 1);
    std::int64_t result = w % m;
    for (std::size_t k = 0; n != 0; ++k, n >>= 1)
        if (n & 1u) result = result * squares[k] % m;
    return static_cast<std::int32_t>(result);
}

// Hands the next n draws from `s` to `stretch`, in pieces over which no
// word wraps round its cycle: stretch(a, b, d, done, len) gets each word's
// shares of draws done .. done+len-1, consecutive in the three tables.  `s`
// moves on by n draws.  The sum of a draw is (a[k] + b[k]) + d[k], the order
// of RANDOM; it lies in [0, 3), so its conversion to an integer truncates as
// INT does, and neither it nor its fractional part is ever -0.  A state with
// a word outside its cycle (an unseeded state is all zeros) is handed back
// untouched: the caller draws with RANDOM.
template <class Stretch>
bool stretches(RandState& s, std::size_t n, Stretch stretch) {
    const Cycles& c = cycles();
    if (!c.w1.holds(s.word1) || !c.w2.holds(s.word2) || !c.w3.holds(s.word3)) return false;
    // Positions in the three cycles of the first word drawn on.
    int p1 = (c.w1.pos[s.word1] + 1) % c.w1.length;
    int p2 = (c.w2.pos[s.word2] + 1) % c.w2.length;
    int p3 = (c.w3.pos[s.word3] + 1) % c.w3.length;
    std::size_t done = 0;
    while (done < n) {
        std::size_t len = std::min<std::size_t>(
            {n - done, static_cast<std::size_t>(c.w1.length - p1), static_cast<std::size_t>(c.w2.length - p2),
             static_cast<std::size_t>(c.w3.length - p3)});
        stretch(c.w1.share.data() + p1, c.w2.share.data() + p2, c.w3.share.data() + p3, done, len);
        done += len;
        p1 = static_cast<int>((p1 + len) % static_cast<std::size_t>(c.w1.length));
        p2 = static_cast<int>((p2 + len) % static_cast<std::size_t>(c.w2.length));
        p3 = static_cast<int>((p3 + len) % static_cast<std::size_t>(c.w3.length));
    }
    s = ahead(s, n);
    return true;
}

}  // namespace

void RANDOMS(RandState& s, Real* r, std::size_t n) {
    const bool blocks = stretches(s, n, [r](const float* a, const float* b, const float* d, std::size_t done,
                                            std::size_t len) {
        Real* dst = r + done;
        // Four draws at a time, then one by one.
        std::size_t k = 0;
        for (; k + 4 <= len; k += 4) {
            const F4 sum = (load4(a + k) + load4(b + k)) + load4(d + k);
            store4(dst + k, sum - __builtin_convertvector(__builtin_convertvector(sum, I4), F4));
        }
        for (; k < len; ++k) {
            const float sum = (a[k] + b[k]) + d[k];
            dst[k] = Real(sum - static_cast<float>(static_cast<std::int32_t>(sum)));
        }
    });
    if (!blocks)
        for (std::size_t k = 0; k < n; ++k) r[k] = RANDOM(s);
}

void halves(RandState& s, std::uint32_t* flags, std::size_t n, std::uint32_t bit) {
    // A draw is the fractional part of its sum (in [0, 3)), so it lies below
    // 0.5 exactly when the integer part of twice the sum is even.  Doubling
    // is exact, and so is the truncation of a number that is not negative.
    const bool blocks = stretches(s, n, [flags, bit](const float* a, const float* b, const float* d,
                                                     std::size_t done, std::size_t len) {
        std::uint32_t* f = flags + done;
        const I4 one = {1, 1, 1, 1}, set = {static_cast<std::int32_t>(bit), static_cast<std::int32_t>(bit),
                                            static_cast<std::int32_t>(bit), static_cast<std::int32_t>(bit)};
        std::size_t k = 0;
        for (; k + 4 <= len; k += 4) {
            const F4 sum = (load4(a + k) + load4(b + k)) + load4(d + k);
            const I4 odd = __builtin_convertvector(sum + sum, I4) & one;
            I4 v;
            std::memcpy(&v, f + k, sizeof v);
            v |= (odd - one) & set;
            std::memcpy(f + k, &v, sizeof v);
        }
        for (; k < len; ++k) {
            const float sum = (a[k] + b[k]) + d[k];
            if ((static_cast<std::int32_t>(sum + sum) & 1) == 0) f[k] |= bit;
        }
    });
    if (!blocks)
        for (std::size_t k = 0; k < n; ++k)
            if (RANDOM(s) < Real(0.5f)) flags[k] |= bit;
}

RandState ahead(const RandState& s, std::uint64_t n) {
    RandState t;
    t.word1 = stepAhead<171, 30269>(s.word1, n);
    t.word2 = stepAhead<172, 30307>(s.word2, n);
    t.word3 = stepAhead<170, 30323>(s.word3, n);
    return t;
}

}  // namespace kx
