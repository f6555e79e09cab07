#include "randomize.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "deter.h"
#include "random.h"
#include "threads.h"

namespace kx::mult {

namespace {

// Four lanes of single-precision numbers: every lane is an ordinary
// single-precision operation, so a lane gives what the scalar code gives.
typedef float F4 __attribute__((vector_size(16), may_alias));

// Eight lanes, at any address of a float.
typedef float F8 __attribute__((vector_size(32), may_alias, aligned(4)));

// acc[(S(L)-1) x M + p] += Q[(L-1) x M + p] for p < M, case by case (M a
// multiple of 8): the sums of each sample in case order.  Built for the
// wider lanes too where the processor has them; every lane is the same
// single-precision addition.
__attribute__((target_clones("avx2", "default"))) void addCases(const float* Q, int M, const int* S, int NCASE,
                                                               float* acc) {
    for (int L = 0; L < NCASE; ++L) {
        const float* q = Q + static_cast<std::size_t>(L) * M;
        float* a = acc + static_cast<std::size_t>(S[L] - 1) * M;
        for (int p = 0; p < M; p += 8)
            *reinterpret_cast<F8*>(a + p) = *reinterpret_cast<F8*>(a + p) + *reinterpret_cast<const F8*>(q + p);
    }
}

// A square store of REALs indexed from 1, for DETER.
struct Square {
    int ld;
    std::vector<Real> v;
    explicit Square(int n) : ld(n), v(static_cast<std::size_t>(n) * n) {}
    Real& operator()(int i, int j) { return v[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; }
};

// Allocations are worked out this many at a time: the within-sample sums
// of squares E of the group are added up side by side, one in each lane.
constexpr int GROUP = 4;

// What the statistics of every allocation share: the data of each case
// with the products of its values, the data by variable, and what the
// first calls of WILKS, SUMF and EVAL kept.
class Allocations {
public:
    Allocations(const MultState& st, int NCASE, int NDVAR, Mat<Real>& X)
        : NCASE_(NCASE), N_(NDVAR), NSAMP_(st.wilks.NSAMP), st_(st) {
        // Case L: its values, then the products A(L,I) x A(L,J) for every
        // I and J >= I, row after row; the same products for every
        // allocation, so they are formed once.
        int M = N_;
        for (int I = 1; I <= N_; ++I) {
            off_.push_back(M - I);  // (I, J) lies at off_(I) + J
            M += N_ - I + 1;
        }
        M_ = (M + 7) / 8 * 8;
        Q_.assign(static_cast<std::size_t>(NCASE) * M_, 0.0f);
        cols_.assign(static_cast<std::size_t>(NCASE) * N_, 0.0f);
        for (int L = 1; L <= NCASE; ++L) {
            float* q = Q_.data() + static_cast<std::size_t>(L - 1) * M_;
            for (int I = 1; I <= N_; ++I) {
                q[I - 1] = X(L, I).f();
                cols_[static_cast<std::size_t>(I - 1) * NCASE + (L - 1)] = X(L, I).f();
                for (int J = I; J <= N_; ++J) q[off_[I - 1] + J] = (X(L, I) * X(L, J)).f();
            }
        }
        for (int K = 1; K <= NSAMP_; ++K) n_.push_back(real(st.wilks.NCLAS(K)));
    }

    // Work storage of one thread.
    struct Work {
        std::vector<float> acc;   // sums and sums of products by sample
        Square cov;
        std::vector<int> S;       // the allocations of a group
        std::vector<float> mean;  // their means by variable and sample
        std::vector<int> at;      // where the mean of each case's sample lies
        explicit Work(const Allocations& a)
            : acc(static_cast<std::size_t>(a.NSAMP_) * a.M_),
              cov(a.N_),
              S(static_cast<std::size_t>(GROUP) * a.NCASE_),
              mean(static_cast<std::size_t>(GROUP) * a.N_ * a.NSAMP_),
              at(static_cast<std::size_t>(GROUP) * a.NCASE_),
              ncase(a.NCASE_) {}
        int ncase;
        int* allocation(int g) { return S.data() + static_cast<std::size_t>(g) * ncase; }
    };

    // The statistics of the allocations w.allocation(g), g = 0..G-1.
    void group(Work& w, int G, Stats* r) const {
        for (int g = 0; g < G; ++g) {
            sampleSums(w.allocation(g), w);
            r[g].WLAM = lambda(w);
            r[g].SUMLF = sumlf(w);
            means(w, g, w.mean.data());
        }
        e(w, G, r);
    }

private:
    // For each sample, in case order: the sum of each variable and the
    // sums of products of every pair, as WILKS forms them; the sums serve
    // SUMF and EVAL as well, which add the same values in the same order.
    // Sums start at +0 and can never become -0, so that plain
    // single-precision additions give the REAL ones.
    void sampleSums(const int* S, Work& w) const {
        std::fill(w.acc.begin(), w.acc.end(), 0.0f);
        addCases(Q_.data(), M_, S, NCASE_, w.acc.data());
    }

    Real sum(const Work& w, int K, int I) const { return Real(w.acc[static_cast<std::size_t>(K - 1) * M_ + (I - 1)]); }
    Real product(const Work& w, int K, int I, int J) const {
        return Real(w.acc[static_cast<std::size_t>(K - 1) * M_ + off_[I - 1] + J]);
    }

    Real lambda(Work& w) const {
        Square& COV = w.cov;
        for (int I = 1; I <= N_; ++I)
            for (int J = I; J <= N_; ++J) COV(I, J) = Real(0.0f);
        for (int K = 1; K <= NSAMP_; ++K)
            for (int I = 1; I <= N_; ++I)
                for (int J = I; J <= N_; ++J) {
                    COV(I, J) = (COV(I, J) + product(w, K, I, J)) - sum(w, K, I) * sum(w, K, J) / n_[K - 1];
                    COV(J, I) = COV(I, J);
                }
        return Real::fromDouble(deter(N_, COV) / st_.wilks.TDET);
    }

    Real sumlf(const Work& w) const {
        const SumfState& f = st_.sumf;
        Real SUMLF = Real(0.0f);
        for (int J = 1; J <= N_; ++J) {
            Real between = -f.S1(J);
            for (int K = 1; K <= NSAMP_; ++K) between = between + sum(w, K, J) * sum(w, K, J) / n_[K - 1];
            const Real within = f.S2(J) - between;
            const Real F = (f.DFRAT * between) / within;
            SUMLF = SUMLF + (F > Real(0.0f) ? log(F) : Real(-50.0f));
        }
        return SUMLF;
    }

    // mean[((J-1) x NSAMP + K-1) x GROUP + g]: the mean of variable J in
    // sample K for allocation g of the group.
    void means(const Work& w, int g, float* mean) const {
        for (int J = 1; J <= N_; ++J)
            for (int K = 1; K <= NSAMP_; ++K)
                mean[(static_cast<std::size_t>(J - 1) * NSAMP_ + (K - 1)) * GROUP + g] = (sum(w, K, J) / n_[K - 1]).f();
    }

    // The squares of the deviations from the sample means, added one after
    // the other, variable by variable and case by case: the sums of the
    // allocations of the group side by side, one in each lane (a group of
    // fewer repeats its last).  No term is -0 and each sum starts at +0,
    // so plain single-precision operations give the REAL ones.
    void e(Work& w, int G, Stats* r) const {
        for (int I = 0; I < NCASE_; ++I)
            for (int g = 0; g < GROUP; ++g) {
                const int h = std::min(g, G - 1);
                w.at[static_cast<std::size_t>(I) * GROUP + g] = (w.allocation(h)[I] - 1) * GROUP + h;
            }
        F4 E = {};
        for (int J = 0; J < N_; ++J) {
            const float* col = cols_.data() + static_cast<std::size_t>(J) * NCASE_;
            const float* m = w.mean.data() + static_cast<std::size_t>(J) * NSAMP_ * GROUP;
            const int* at = w.at.data();
            for (int I = 0; I < NCASE_; ++I, at += GROUP) {
                const F4 mean = {m[at[0]], m[at[1]], m[at[2]], m[at[3]]};
                const F4 D = col[I] - mean;
                E = E + D * D;
            }
        }
        for (int g = 0; g < G; ++g) r[g].E = Real(E[g]);
    }

    int NCASE_, N_, NSAMP_, M_ = 0;
    const MultState& st_;
    std::vector<int> off_;     // product (I, J) lies at off_[I - 1] + J
    std::vector<float> Q_;     // case by case: the values and their products, M_ lanes
    std::vector<float> cols_;  // the data variable by variable
    std::vector<Real> n_;      // sample sizes as REALs
};

}  // namespace

void randomize(const MultState& st, int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, int NRAND,
               const RandPlan& plan, const std::function<void(int, const Stats&)>& take) {
    if (NRAND < 2) return;
    const Allocations stats(st, NCASE, NDVAR, X);
    const int wave = std::max(plan.wave, 1);
    const int chunk = std::max(plan.chunk, 1);
    // A randomization: its draws and shuffle, then the sums and products
    // of the variables over the cases.
    const std::int64_t steps = std::int64_t{NCASE} * (8 + std::int64_t{NDVAR} * (NDVAR + 3));
    const int threads = threadsPaid(plan.threads, wave * steps, kStepsPerThread, (wave + chunk - 1) / chunk);
    const std::size_t NDRAW = static_cast<std::size_t>(NCASE - 1);  // draws of one shuffle
    const std::size_t ncase = static_cast<std::size_t>(NCASE);

    // A shuffle exchanges positions: what it does to S it does to any
    // vector.  The shuffles of a run of consecutive randomizations are
    // made on the positions 0..NCASE-1, from the draws where the stream
    // stands for the run; after each, position I holds the position in
    // the run's first S whose sample number it now has.
    std::vector<std::uint16_t> from(static_cast<std::size_t>(wave) * ncase);
    std::vector<int> start(static_cast<std::size_t>((wave + chunk - 1) / chunk) * ncase);
    std::vector<Stats> results(static_cast<std::size_t>(wave));
    auto positions = [&](int k) { return from.data() + static_cast<std::size_t>(k) * ncase; };

    // Within a wave the runs are shared out twice over the team (their
    // draws, then their statistics); in between, this thread puts S at the
    // start of every run, and at the end it hands on the results.  Error
    // stops are recorded by randomization (a group of allocations counts
    // against its first).
    Team team(threads);
    struct Member {
        std::unique_ptr<Allocations::Work> w;
        std::vector<Real> r;
        std::vector<std::uint16_t> P;
    };
    std::vector<Member> members(static_cast<std::size_t>(team.size()));
    FirstStop stops;
    for (int IRAND = 2; IRAND <= NRAND; IRAND += wave) {
        const int n = std::min(wave, NRAND - IRAND + 1);
        const int runs = (n + chunk - 1) / chunk;
        auto run = [&](int c) { return std::pair(c * chunk, std::min(n, (c + 1) * chunk)); };

        team.run(runs, [&](int c, int member) {
            Member& m = members[static_cast<std::size_t>(member)];
            m.r.resize(ncase);
            m.P.resize(ncase);
            Span<std::uint16_t> PS("S", m.P.data(), NCASE);
            auto [k0, k1] = run(c);
            RandState s = ahead(RAND, static_cast<std::uint64_t>(k0) * NDRAW);
            for (int I = 1; I <= NCASE; ++I) PS(I) = static_cast<std::uint16_t>(I - 1);
            for (int k = k0; k < k1; ++k) {
                const bool done = stops.attempt(IRAND + k, [&] {
                    RANDOMS(s, m.r.data(), NDRAW);
                    PERMUT(PS, NCASE, m.r.data());
                    std::copy_n(m.P.begin(), ncase, positions(k));
                });
                if (!done) break;
            }
        });
        RAND = ahead(RAND, static_cast<std::uint64_t>(n) * NDRAW);
        // Only the shuffles before the first error stop were made: the runs
        // up to the one that holds it have a start.
        int started = 0;
        for (bool whole = true; started < runs && whole; ++started) {
            int* s0 = start.data() + static_cast<std::size_t>(started) * ncase;
            for (int I = 1; I <= NCASE; ++I) s0[I - 1] = S(I);
            whole = IRAND + run(started).second <= stops.first();
            if (!whole) continue;
            const std::uint16_t* last = positions(run(started).second - 1);
            for (int I = 1; I <= NCASE; ++I) S(I) = s0[last[I - 1]];
        }

        team.run(started, [&](int c, int member) {
            Member& m = members[static_cast<std::size_t>(member)];
            if (!m.w) m.w = std::make_unique<Allocations::Work>(stats);
            Allocations::Work& w = *m.w;
            const int k0 = run(c).first, k1 = run(c).second;
            const int* s0 = start.data() + static_cast<std::size_t>(c) * ncase;
            for (int k = k0; k < k1; k += GROUP) {
                const bool done = stops.attempt(IRAND + k, [&] {
                    // Not beyond a failed shuffle, whose positions were not made.
                    const std::int64_t made = stops.first() - (IRAND + k);
                    const int G = static_cast<int>(std::min<std::int64_t>({GROUP, k1 - k, made}));
                    if (G <= 0) return;
                    for (int g = 0; g < G; ++g) {
                        const std::uint16_t* p = positions(k + g);
                        int* a = w.allocation(g);
                        for (std::size_t I = 0; I < ncase; ++I) a[I] = s0[p[I]];
                    }
                    stats.group(w, G, results.data() + k);
                });
                if (!done) break;
            }
        });
        for (int k = 0; k < n; ++k) {
            stops.reach(IRAND + k);
            take(IRAND + k, results[static_cast<std::size_t>(k)]);
        }
    }
}

}  // namespace kx::mult
