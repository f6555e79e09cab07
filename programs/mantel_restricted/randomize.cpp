// The randomizations worked out fast: for each one the restricted
// permutation from its own draws, then the fit, with the work that MR1
// spends on the group columns cut to what it amounts to.
//
// Every row of the design has exactly one 1.0 among its group columns and
// 0.0 in the others.  With finite values, a product with 0.0 is 0.0 and
// adding or subtracting 0.0 leaves a sum as it is, and a product with 1.0
// is the other factor: so X'Y of a group column is the sum of Y over its
// rows in row order, and a residual starts as Y(K) less the coefficient of
// the row's group column.  Everything else is MR1's own arithmetic in its
// own order.  The sums are made on plain floats: they start at +0 and
// never become -0, so they take the same values as REAL sums, whose only
// difference is that a zero result is +0.  A fit that meets a value that
// is not finite is left to MR1.
#include "randomize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <immintrin.h>
#include <vector>

#include "random.h"
#include "threads.h"

namespace kx::mant1 {

namespace {

bool finite(float v) { return std::isfinite(v); }

// The randomizations go through the fits in blocks, one in each lane of a
// vector; every lane does exactly the operations of MR1 in its order.
// The lanes live in float arrays, kLanes values a place, and are loaded
// into vectors and stored back without assumptions on alignment.
constexpr int kLanes = 8;
typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));
// (Vectors go by reference: a vector wider than the build's own registers
// changes the calling convention.)
[[gnu::always_inline]] inline void load(Lanes& v, const float* p) { __builtin_memcpy(&v, p, sizeof v); }
[[gnu::always_inline]] inline void store(float* p, const Lanes& v) { __builtin_memcpy(p, &v, sizeof v); }

// Consecutive randomizations worked out by one thread in one go.
constexpr int kChunk = 2 * kLanes;

// What one thread works with.
struct Work {
    std::vector<Real> r;  // the draws of one randomization
    std::vector<int> IZ1, IZ2;
    std::vector<int> map;  // map[I * kLanes + l]: the object whose distances stand for I in lane l
    std::vector<float> Y;  // Y[(K - 1) * kLanes + l]: distance K of lane l
    float XDY[MAXCOL * kLanes];
    float B[MAXMODEL][MAXCOL * kLanes];  // B[m][I * kLanes + l]: coefficient of column I+1 in model m of lane l
    float S[MAXMODEL * kLanes];
};

// y[(K - 1) * kLanes + l] = D[map_l(I) * stride + map_l(J)] for the pairs
// (I, J) in distance order, map_l(I) = map[I * kLanes + l]: one copied
// value after the other, or eight at a time where the processor gathers.
void gatherLanes(const float* D, int stride, const int* map, int NPOINT, float* y) {
    for (int I = 2; I <= NPOINT; ++I) {
        int base[kLanes];
        for (int l = 0; l < kLanes; ++l) base[l] = map[I * kLanes + l] * stride;
        for (int J = 1; J < I; ++J, y += kLanes)
            for (int l = 0; l < kLanes; ++l) y[l] = D[base[l] + map[J * kLanes + l]];
    }
}

static_assert(kLanes == 8, "one gather of eight lanes");
__attribute__((target("avx2"))) void gatherLanesAvx2(const float* D, int stride, const int* map, int NPOINT,
                                                     float* y) {
    const __m256i s = _mm256_set1_epi32(stride);
    for (int I = 2; I <= NPOINT; ++I) {
        const __m256i base =
            _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + I * kLanes)), s);
        for (int J = 1; J < I; ++J, y += kLanes) {
            const __m256i at =
                _mm256_add_epi32(base, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + J * kLanes)));
            _mm256_storeu_ps(y, _mm256_i32gather_ps(D, at, 4));
        }
    }
}

// What the sums of the fits need to know of the design.
struct Kernel {
    int NDIST, NGVAR;
    const int* group;          // the group column of each row, from 0
    const float* xr;           // regressor c of row K at (K - 1) * NX + c
    const float* xinv;         // model m: XINV(I, J) at off[m] + (J-1) * M + (I-1)
    const std::size_t* off;
};

// X'Y, the coefficients of every model and the residual sums of squares of
// every model, for each lane of w.Y, with NX regressor columns.
template <int NX>
[[gnu::always_inline]] inline void fitSums(const Kernel& k, Work& w) {
    const float* y = w.Y.data();
    Lanes acc[NX] = {};
    if (k.NGVAR == 1) {
        // One group column, the constant: its sum stays in a register.
        Lanes sum = {};
        for (int K = 0; K < k.NDIST; ++K) {
            Lanes yk;
            load(yk, y + K * kLanes);
            const float* x = k.xr + K * NX;
            sum += yk;
            for (int c = 0; c < NX; ++c) acc[c] += x[c] * yk;
        }
        store(w.XDY, sum);
    } else {
        for (int I = 0; I < k.NGVAR; ++I) store(w.XDY + I * kLanes, Lanes{});
        for (int K = 0; K < k.NDIST; ++K) {
            Lanes yk, sum;
            load(yk, y + K * kLanes);
            const float* x = k.xr + K * NX;
            float* g = w.XDY + k.group[K] * kLanes;
            load(sum, g);
            store(g, sum + yk);
            for (int c = 0; c < NX; ++c) acc[c] += x[c] * yk;
        }
    }
    for (int c = 0; c < NX; ++c) store(w.XDY + (k.NGVAR + c) * kLanes, acc[c]);

    for (int m = 0; m <= NX; ++m) {
        const int M = k.NGVAR + m;
        float* b = w.B[m];
        const float* inv = k.xinv + k.off[m];
        for (int I = 0; I < M; ++I) store(b + I * kLanes, Lanes{});
        for (int J = 0; J < M; ++J) {
            Lanes x, sum;
            load(x, w.XDY + J * kLanes);
            const float* col = inv + J * M;
            for (int I = 0; I < M; ++I) {
                load(sum, b + I * kLanes);
                store(b + I * kLanes, sum + col[I] * x);
            }
        }
    }

    Lanes S[NX + 1] = {};
    for (int K = 0; K < k.NDIST; ++K) {
        Lanes yk, bg, bc;
        load(yk, y + K * kLanes);
        const int g = k.group[K] * kLanes;
        const float* x = k.xr + K * NX;
#pragma GCC unroll 6
        for (int m = 0; m <= NX; ++m) {
            const float* b = w.B[m];
            load(bg, b + g);
            Lanes R = yk - bg;
#pragma GCC unroll 5
            for (int c = 0; c < m; ++c) {
                load(bc, b + (k.NGVAR + c) * kLanes);
                R -= x[c] * bc;
            }
            S[m] += R * R;
        }
    }
    for (int m = 0; m <= NX; ++m) store(w.S + m * kLanes, S[m]);
}

using FitSums = void (*)(const Kernel&, Work&);
using Gather = void (*)(const float*, int, const int*, int, float*);

// One function for each number of regressors, built for the build's own
// instructions and for AVX2.
#define KX_FIT_SUMS(NX)                                                                                       \
    void fitSums##NX(const Kernel& k, Work& w) { fitSums<NX>(k, w); }                                          \
    __attribute__((target("avx2"))) void fitSumsAvx2_##NX(const Kernel& k, Work& w) { fitSums<NX>(k, w); }
KX_FIT_SUMS(1)
KX_FIT_SUMS(2)
KX_FIT_SUMS(3)
KX_FIT_SUMS(4)
KX_FIT_SUMS(5)
#undef KX_FIT_SUMS

// The kernels of one kind of instructions.
struct Kernels {
    Gather gather;
    FitSums fit[MAXX + 1];
};
const Kernels kBase{gatherLanes, {nullptr, fitSums1, fitSums2, fitSums3, fitSums4, fitSums5}};
const Kernels kAvx2{gatherLanesAvx2, {nullptr, fitSumsAvx2_1, fitSumsAvx2_2, fitSumsAvx2_3, fitSumsAvx2_4, fitSumsAvx2_5}};

const Kernels& kernelsFor(const RandPlan& plan) {
    __builtin_cpu_init();
    return !plan.buildInstructionsOnly && __builtin_cpu_supports("avx2") ? kAvx2 : kBase;
}

// The restricted permutations from draws made beforehand: MPERMR's
// shuffles of the sorted member lists, group by group.
class Arrangements {
public:
    Arrangements(const MpermrState& st, int NPOINT, int NGROUP)
        : NPOINT_(NPOINT), stride_(NPOINT + 1), draws_(drawsPerCall(st, NGROUP)) {
        for (int I = 1; I <= NPOINT; ++I) IZ_.push_back(st.IZ(I));
        for (int G = 1; G <= NGROUP; ++G) {
            const int first = G == 1 ? 1 : st.IGS(G - 1) + 1;
            const int last = st.IGS(G);
            if (first <= last) groups_.push_back({first, last});
        }
        D_.assign(static_cast<std::size_t>(stride_ * stride_), 0.0f);
        for (int I = 1; I <= NPOINT; ++I) {
            for (int J = 1; J <= NPOINT; ++J) {
                if (I == J) continue;
                const float d = st.D(I, J).f();
                finite_ = finite_ && finite(d);
                D_[static_cast<std::size_t>(I * stride_ + J)] = d;
            }
        }
    }
    bool usable() const { return finite_; }
    int draws() const { return draws_; }

    void prepare(Work& w) const {
        w.r.resize(static_cast<std::size_t>(std::max(draws_, 1)));
        w.IZ1.resize(static_cast<std::size_t>(NPOINT_));
        w.IZ2.resize(static_cast<std::size_t>(NPOINT_));
        w.map.resize(static_cast<std::size_t>(stride_ * kLanes));
        w.Y.resize(static_cast<std::size_t>(NPOINT_ * (NPOINT_ - 1) / 2 * kLanes));
    }

    // The object map of lane l from the draws w.r.
    void arrange(Work& w, int l) const {
        const Real* r = w.r.data();
        for (const auto& [first, last] : groups_) {
            const int n = last - first + 1;
            if (n >= 2) {
                Span<int> Z("IZ1", w.IZ1.data(), n);
                for (int L = 1; L <= n; ++L) Z(L) = IZ_[static_cast<std::size_t>(first + L - 2)];
                PERMUT<int>(Z, n, r);
                r += n - 1;
                for (int L = 1; L <= n; ++L) w.IZ2[static_cast<std::size_t>(first + L - 2)] = Z(L);
            } else {
                w.IZ2[static_cast<std::size_t>(first - 1)] = IZ_[static_cast<std::size_t>(first - 1)];
            }
        }
        for (int I = 0; I < NPOINT_; ++I)
            w.map[static_cast<std::size_t>(IZ_[static_cast<std::size_t>(I)] * kLanes + l)] = w.IZ2[static_cast<std::size_t>(I)];
    }

    // w.Y: the distances of every lane in the arrangement of its map.
    void gather(const Kernels& kernels, Work& w) const {
        kernels.gather(D_.data(), stride_, w.map.data(), NPOINT_, w.Y.data());
    }

private:
    int NPOINT_, stride_, draws_;
    std::vector<int> IZ_;
    std::vector<std::pair<int, int>> groups_;
    std::vector<float> D_;  // D_[I * stride_ + J] = D(I, J)
    bool finite_ = true;
};

// The design as the fits see it.
class Design {
public:
    Design(const Mr1State& fit, Mat<Real>& X, int NDIST, int NGVAR, int NDCOL)
        : NDIST_(NDIST), NGVAR_(NGVAR), NDCOL_(NDCOL), NX_(NDCOL - NGVAR) {
        group_.resize(static_cast<std::size_t>(NDIST));
        for (int K = 1; K <= NDIST && usable_; ++K) {
            int one = -1;
            for (int I = 1; I <= NGVAR; ++I) {
                const float v = X(K, I).f();
                if (v == 0.0f) continue;
                if (v != 1.0f || one >= 0) usable_ = false;
                one = I - 1;
            }
            usable_ = usable_ && one >= 0;
            group_[static_cast<std::size_t>(K - 1)] = one;
        }
        xr_.resize(static_cast<std::size_t>(NX_) * static_cast<std::size_t>(NDIST));
        for (int K = 1; K <= NDIST; ++K) {
            for (int c = 0; c < NX_; ++c) {
                const float v = X(K, NGVAR + 1 + c).f();
                usable_ = usable_ && finite(v);
                xr_[static_cast<std::size_t>((K - 1) * NX_ + c)] = v;
            }
        }
        // Each stored inverse column by column, so that the coefficients
        // of a model are built up together, every one in MR1's order.
        for (int m = 0; m <= NX_; ++m) {
            const int M = NGVAR + m;
            off_[m] = xinv_.size();
            for (int J = 1; J <= M; ++J)
                for (int I = 1; I <= M; ++I) xinv_.push_back(fit.XINV(I, J, m + 1).f());
        }
        for (int c = 0; c < NX_; ++c) diag_[c] = fit.XINV(NGVAR + 1 + c, NGVAR + 1 + c, NX_ + 1);
    }
    bool usable() const { return usable_; }

    // The fits of the `lanes` first lanes of w.Y into f[0..lanes-1];
    // done[l] false when lane l must be left to MR1.
    void fit(const Kernels& kernels, Work& w, int lanes, Fit* f, char* done) const {
        const Kernel k{NDIST_, NGVAR_, group_.data(), xr_.data(), xinv_.data(), off_};
        kernels.fit[NX_](k, w);
        for (int l = 0; l < lanes; ++l) done[l] = finish(w, l, f[l]);
    }

private:
    // Lane l's results; false when a value is not finite or a standard
    // error would be the square root of a value with a minus sign.
    bool finish(const Work& w, int l, Fit& f) const {
        for (int I = 0; I < NDCOL_; ++I)
            if (!finite(w.XDY[I * kLanes + l])) return false;
        for (int m = 0; m <= NX_; ++m) {
            for (int I = 0; I < NGVAR_ + m; ++I)
                if (!finite(w.B[m][I * kLanes + l])) return false;
            if (!finite(w.S[m * kLanes + l])) return false;
        }
        for (int I = 0; I < NDCOL_; ++I) f.BETA[I] = Real(w.B[NX_][I * kLanes + l]);
        for (int c = 0; c < NX_; ++c) f.SS[c] = Real(w.S[c * kLanes + l]) - Real(w.S[(c + 1) * kLanes + l]);
        f.RSS = Real(w.S[NX_ * kLanes + l]);
        for (int c = 0; c < NX_; ++c) {
            const Real v = f.RSS / real(NDIST_ - NDCOL_) * diag_[c];
            if (hasMinus(v) || !finite(v.f())) return false;
            f.SEB[c] = sqrt(v);
        }
        return true;
    }

    int NDIST_, NGVAR_, NDCOL_, NX_;
    bool usable_ = true;
    std::vector<int> group_;   // the group column of each row, from 0
    std::vector<float> xr_;    // regressor c of row K at (K - 1) * NX + c
    std::vector<float> xinv_;  // model m: XINV(I, J) at off_[m] + (J-1) * M + (I-1)
    std::size_t off_[MAXMODEL] = {};
    Real diag_[MAXX];          // XINV(M, M) of the full model for the regressor columns
};

}  // namespace

int randomizeFast(const MpermrState& perm, int NPOINT, int NGROUP, const Mr1State& fit, Mat<Real>& X, int NDIST,
                  int NGVAR, int NDCOL, int NRAND, const RandPlan& plan,
                  const std::function<void(int, const Fit&)>& take) {
    if (NRAND < 2) return 2;
    const Design design(fit, X, NDIST, NGVAR, NDCOL);
    const Arrangements arrangements(perm, NPOINT, NGROUP);
    if (!design.usable() || !arrangements.usable()) return 2;

    // Randomization IRAND takes the draws from (IRAND - 2) x ND on.
    const RandState start = RAND;
    const std::uint64_t ND = static_cast<std::uint64_t>(arrangements.draws());
    auto drawsBefore = [&](int IRAND) { return static_cast<std::uint64_t>(IRAND - 2) * ND; };

    const Kernels& kernels = kernelsFor(plan);
    const int wave = std::max(plan.wave, 1);
    std::vector<Fit> fits(static_cast<std::size_t>(wave));
    std::vector<char> done(static_cast<std::size_t>(wave));
    // The work arrays of each thread, kept from wave to wave.  A
    // randomization: its draws and arrangement, then for every distance a
    // gather and the sums of every model's fit.
    const std::int64_t fitSteps =
        static_cast<std::int64_t>(ND) * 4 + std::int64_t{NPOINT} + std::int64_t{NDIST} * (3 * NDCOL + 4);
    const int threads = threadsPaid(plan.threads, wave * fitSteps, kStepsPerThread, (wave + kChunk - 1) / kChunk);
    std::vector<std::unique_ptr<Work>> pool(static_cast<std::size_t>(threads));
    for (int IRAND = 2; IRAND <= NRAND;) {
        const int n = std::min(wave, NRAND - IRAND + 1);
        const int chunks = (n + kChunk - 1) / kChunk;
        // An error stop in a chunk leaves its randomizations, like those
        // whose values are not finite, to the plain loop, which makes the
        // stop where it arises.
        FirstStop stops;
        onThreads(
            threads, chunks,
            [&](int member) {
                // Kept only once it is whole: making it may fail for want
                // of memory, and be tried again.
                std::unique_ptr<Work>& w = pool[static_cast<std::size_t>(member)];
                if (!w) {
                    auto made = std::make_unique<Work>();
                    arrangements.prepare(*made);
                    w = std::move(made);
                }
                return w.get();
            },
            [&](std::int64_t c, Work* wp) {
                Work& w = *wp;
                const int k0 = static_cast<int>(c) * kChunk, k1 = std::min(n, k0 + kChunk);
                RandState s = ahead(start, drawsBefore(IRAND + k0));
                for (int k = k0; k < k1; k += kLanes) {
                    const int lanes = std::min(kLanes, k1 - k);
                    for (int l = 0; l < kLanes; ++l) {
                        // Lanes past the last randomization repeat it; their fits are not used.
                        if (l < lanes) RANDOMS(s, w.r.data(), ND);
                        arrangements.arrange(w, l);
                    }
                    arrangements.gather(kernels, w);
                    design.fit(kernels, w, lanes, fits.data() + k, done.data() + k);
                }
            },
            stops);
        for (int k = 0; k < n; ++k, ++IRAND) {
            if (k / kChunk >= stops.first() || !done[static_cast<std::size_t>(k)]) {
                RAND = ahead(start, drawsBefore(IRAND));
                return IRAND;
            }
            take(IRAND, fits[static_cast<std::size_t>(k)]);
        }
    }
    RAND = ahead(start, drawsBefore(NRAND + 1));
    return NRAND + 1;
}

}  // namespace kx::mant1
