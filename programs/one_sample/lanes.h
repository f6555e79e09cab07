// Four single-precision lanes side by side, and the sign bits of 32 patterns
// kept in a word: what the sampled patterns and the retests work with.
#pragma once

#include <cstdint>
#include <cstring>

#include "random.h"

namespace kx {

using detail::F4;
using detail::I4;
using U4 = std::uint32_t __attribute__((vector_size(16)));

constexpr int kWord = 32;  // patterns whose sign bits share a word

inline U4 loadU4(const std::uint32_t* p) {
    U4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storeU4(std::uint32_t* p, U4 v) { std::memcpy(p, &v, sizeof v); }
inline void storeF4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// For the four bits of each n (0..15), four lanes: `set` where the bit is
// set, 0 where not.
template <std::uint32_t set>
struct LaneMasks {
    I4 m[16];
    LaneMasks() {
        for (int n = 0; n < 16; ++n)
            for (int l = 0; l < 4; ++l) m[n][l] = static_cast<std::int32_t>((n >> l & 1) ? set : 0u);
    }
};
// The signs of four patterns from their bits, as masks that change the
// sign of a value.
using SignMasks = LaneMasks<0x80000000u>;

}  // namespace kx
