// What the tests of the sign test share: small data sets chosen so that the
// rounding of the sums matters, and what a call leaves behind.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "array.h"
#include "capture.h"
#include "random.h"
#include "real.h"
#include "sample.h"

namespace kx::fixtures {

using testing::Capture;

inline std::vector<Real> reals(std::initializer_list<float> v) { return {v.begin(), v.end()}; }

inline Span<Real> span(std::vector<Real>& v) { return Span<Real>("D", v.data(), static_cast<int>(v.size())); }

inline std::uint32_t bits(Real x) { return std::bit_cast<std::uint32_t>(x.f()); }

struct Percentages {
    float PLE, PGE, PABS;
};

// A small generator for test data (a linear congruential sequence).
struct Lcg {
    std::uint32_t s;
    std::uint32_t next() { return s = s * 1664525u + 1013904223u; }
    float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f; }
};

// Values of very different sizes whose total is close to zero, so that the
// sums near the observed one differ in their last bits with the order of
// the additions.
inline std::vector<Real> mixedMagnitudes(int n, std::uint32_t seed) {
    Lcg g{seed};
    std::vector<Real> v;
    double total = 0.0;
    static const float scale[] = {1.0E-3f, 0.37f, 12.5f, 977.0f, 31000.0f};
    for (int k = 0; k + 1 < n; ++k) {
        float x = (g.uniform() - 0.5f) * scale[g.next() % 5];
        v.push_back(x);
        total += x;
    }
    if (n > 0) v.push_back(static_cast<float>(-total) + 1.0E-4f);
    return v;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Fixture {
    const char* what;
    std::vector<Real> D;
};

// What a call of an enumeration or a sampling leaves: its lines, its
// percentages, the data's signs and the random state.
struct Outcome {
    std::string console, log;
    Percentages p;
    std::vector<std::uint32_t> after;
    RandState rand;
};

// Runs test(D, N, PLE, PGE, PABS) from seed 4321.
template <class F>
Outcome outcomeOf(std::vector<Real> D, F test) {
    Outcome r;
    Real PLE, PGE, PABS;
    RAND.seed(4321);
    {
        Capture cap;
        test(span(D), static_cast<int>(D.size()), PLE, PGE, PABS);
        r.console = cap.console();
        r.log = cap.log();
    }
    r.rand = RAND;
    r.p = {PLE.f(), PGE.f(), PABS.f()};
    for (Real x : D) r.after.push_back(bits(x));
    return r;
}

inline void expectSameOutcome(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.console, want.console);
    EXPECT_EQ(got.log, want.log);
    // Compared in the suite's order, in which every not-a-number is one value.
    EXPECT_EQ(Real::orderKey(got.p.PLE), Real::orderKey(want.p.PLE)) << got.p.PLE << " " << want.p.PLE;
    EXPECT_EQ(Real::orderKey(got.p.PGE), Real::orderKey(want.p.PGE)) << got.p.PGE << " " << want.p.PGE;
    EXPECT_EQ(Real::orderKey(got.p.PABS), Real::orderKey(want.p.PABS)) << got.p.PABS << " " << want.p.PABS;
    EXPECT_EQ(got.after, want.after);
    EXPECT_EQ(got.rand.word1, want.rand.word1);
    EXPECT_EQ(got.rand.word2, want.rand.word2);
    EXPECT_EQ(got.rand.word3, want.rand.word3);
}

// Values near a normal sample, from the small generator.
inline std::vector<Real> normalish(int n, std::uint32_t seed, float mean, float spread) {
    Lcg g{seed};
    std::vector<Real> v;
    for (int k = 0; k < n; ++k) {
        float x = 0.0f;
        for (int j = 0; j < 4; ++j) x += g.uniform() - 0.5f;
        v.push_back(mean + spread * x);
    }
    return v;
}

constexpr float kHalfTol = 5.0E-6f;  // half the least tolerance, 1.0E-5: exactly its half in binary


// Plans: as the program runs it; one thread; and few threads with chunks of
// one word of patterns and short waves, so that signs are carried over many
// chunks and waves.
const SamplePlan kSamplePlans[] = {{}, {1}, {2, 32, 64}, {3, 32, 96}, {8, 64, 64}};

}  // namespace kx::fixtures
