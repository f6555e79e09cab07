#include "random.h"

#include <bit>

namespace kx {

RandState RAND;

namespace {
// Single-precision reciprocals of the three moduli, by their bit patterns.
const Real C1(std::bit_cast<float>(0x380A9151u));  // 1/30269
const Real C2(std::bit_cast<float>(0x380A64D7u));  // 1/30307
const Real C3(std::bit_cast<float>(0x380A5225u));  // 1/30323
}  // namespace

Real RANDOM() {
    RandState& s = RAND;
    s.word1 = 171 * (s.word1 % 177) - 2 * (s.word1 / 177);
    s.word2 = 172 * (s.word2 % 176) - 35 * (s.word2 / 176);
    s.word3 = 170 * (s.word3 % 178) - 63 * (s.word3 / 178);
    if (s.word1 < 0) s.word1 += 30269;
    if (s.word2 < 0) s.word2 += 30307;
    if (s.word3 < 0) s.word3 += 30323;
    Real sum = (real(s.word1) * C1 + real(s.word2) * C2) + real(s.word3) * C3;
    return sum - real(ifix(sum));
}

}  // namespace kx
