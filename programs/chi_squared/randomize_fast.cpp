// The randomizations of the test, worked out fast.  The permutations are
// drawn in order, as the straightforward loop draws them; the chi-squared
// values of a batch of randomizations are then worked out on several
// threads, each randomization on its own, and counted and listed in order.
// Every value is formed by the same single-precision operations in the same
// order as CHILL forms it, so the output is the same on any number of
// threads:
//  - a sample's row total and a group's category totals are the same sums
//    whichever row position the sample takes;
//  - the counts are whole numbers from 0 up (the set-up refuses others), so
//    no operation meets a -0 or a 0/0, and plain float arithmetic gives
//    what REAL arithmetic gives; a table with a negative count goes the
//    straightforward way;
//  - when all counts together stay below 2**24 every partial sum of them is
//    exact, and a group total may be summed in integers.
#include <algorithm>
#include <new>
#include <vector>

#include "habitat.h"
#include "threads.h"
#include "random.h"
#include "settings.h"

namespace kx::chisq {

namespace {

// Eight floats side by side: one operation on a vector is the same
// single-precision operation on each of its elements.
using v8 = float __attribute__((vector_size(32)));

// Storage of vectors aligned to their size, as the wide instructions want
// them whether or not the build itself targets those instructions.
template <class T>
struct Aligned {
    using value_type = T;
    Aligned() = default;
    template <class U>
    Aligned(const Aligned<U>&) {}  // NOLINT
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{32})); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{32}); }
    bool operator==(const Aligned&) const { return true; }
};
using Vectors = std::vector<v8, Aligned<v8>>;

// The observed table laid out for the computation: the counts of each
// sample in V vectors (categories beyond NDVAR are 0), its row total, and
// the row positions of each group; samples and positions are numbered from
// 0.
struct Rows {
    int N = 0, ND = 0, V = 0, G = 0;
    Vectors count;
    std::vector<float> total;         // summed in category order, as CHILL does
    std::vector<std::int32_t> whole;  // the same totals as integers
    std::vector<int> first, size;
    bool exact = true;   // every partial sum of counts is exact
    bool usable = true;  // no negative count

    explicit Rows(const Table& t) : N(t.NCASE), ND(t.NDVAR), V((t.NDVAR + 7) / 8), G(t.NGROUP) {
        count.assign(static_cast<std::size_t>(N) * V, v8{});
        total.assign(N, 0.0f);
        whole.assign(N, 0);
        std::int64_t all = 0;
        for (int R = 1; R <= N; ++R) {
            float sum = 0.0f;
            for (int J = 1; J <= ND; ++J) {
                const int v = t.FREQ(R, J);
                if (v < 0) usable = false;
                set(R - 1, J - 1, static_cast<float>(v));
                sum += static_cast<float>(v);
                whole[R - 1] += v;
            }
            total[R - 1] = sum;
            all += whole[R - 1];
        }
        exact = all <= (std::int64_t{1} << 24);
        for (int K = 1; K <= G; ++K) {
            first.push_back(t.NB(K));
            size.push_back(t.NL(K));
        }
    }
    const v8* row(int sample) const { return &count[static_cast<std::size_t>(sample) * V]; }
    // An element of a vector is set through the vector (no reference binds to it).
    void set(int sample, int j, float x) { count[static_cast<std::size_t>(sample) * V + j / 8][j % 8] = x; }
    float at(int sample, int j) const { return count[static_cast<std::size_t>(sample) * V + j / 8][j % 8]; }
};

// Work storage of one thread.
struct Work {
    Vectors C;        // category totals of the group at hand
    Vectors chim;     // category sums over the groups
    Vectors contrib;  // every cell's contribution, by row position
    explicit Work(const Rows& r) : C(r.V), chim(r.V), contrib(static_cast<std::size_t>(r.N) * r.V) {}
    float cell(const Rows& r, int position, int j) const {
        return contrib[static_cast<std::size_t>(position) * r.V + j / 8][j % 8];
    }
};

// The chi-squared values when row position p holds sample at[p]: out[0] =
// CHITOT, out[1..G] = CHIH, out[G+1..G+ND] = CHIM.  The divisions bound the
// time, so a form for processors with wide vector instructions is built
// beside the plain one and chosen when the program starts; both perform the
// same single-precision operations.
__attribute__((target_clones("avx2", "default"))) void chiSquared(const Rows& r, const int* at, Work& w, Real* out) {
    const int V = r.V, ND = r.ND, G = r.G;
    v8* chim = w.chim.data();
    v8* C = w.C.data();
    const v8 zero{};
    std::fill(chim, chim + V, zero);

    for (int K = 0; K < G; ++K) {
        const int b = r.first[K], e = b + r.size[K];
        std::fill(C, C + V, zero);
        for (int p = b; p < e; ++p) {
            const v8* f = r.row(at[p]);
            for (int v = 0; v < V; ++v) C[v] += f[v];
        }
        float total = 0.0f;
        if (r.exact) {
            std::int32_t sum = 0;
            for (int p = b; p < e; ++p) sum += r.whole[at[p]];
            total = static_cast<float>(sum);
        } else {
            for (int p = b; p < e; ++p)
                for (int j = 0; j < ND; ++j) total += r.at(at[p], j);
        }
        v8* o = &w.contrib[static_cast<std::size_t>(b) * V];
        if (!(total > 0.0f)) {
            // Every expected value is 0: nothing contributes.
            std::fill(o, o + static_cast<std::size_t>(e - b) * V, zero);
            continue;
        }
        for (int p = b; p < e; ++p, o += V) {
            const v8* f = r.row(at[p]);
            const float R = r.total[at[p]];
            for (int v = 0; v < V; ++v) {
                const v8 E = (R * C[v]) / total;
                const v8 d = f[v] - E;
                const v8 q = (d * d) / E;
                const v8 c = E > 1.0E-6f ? q : zero;
                chim[v] += c;
                o[v] = c;
            }
        }
    }

    // Each group's value adds its contributions row by row in category
    // order; eight groups go side by side, each along its own sum in its
    // own element of `acc`.
    auto rowsOf = [&](int K, int from, float acc) {
        for (int row = from; row < r.size[K]; ++row)
            for (int j = 0; j < ND; ++j) acc += w.cell(r, r.first[K] + row, j);
        return acc;
    };
    const float* cells = reinterpret_cast<const float*>(w.contrib.data());
    const std::size_t width = static_cast<std::size_t>(V) * 8;
    int K = 0;
    for (; K + 8 <= G; K += 8) {
        int common = r.size[K];
        const float* g[8];
        for (int q = 0; q < 8; ++q) {
            common = std::min(common, r.size[K + q]);
            g[q] = cells + static_cast<std::size_t>(r.first[K + q]) * width;
        }
        v8 acc{};
        for (int row = 0; row < common; ++row)
            for (std::size_t i = row * width, end = i + ND; i < end; ++i)
                acc += v8{g[0][i], g[1][i], g[2][i], g[3][i], g[4][i], g[5][i], g[6][i], g[7][i]};
        for (int q = 0; q < 8; ++q) out[1 + K + q] = Real(rowsOf(K + q, common, acc[q]));
    }
    for (; K < G; ++K) out[1 + K] = Real(rowsOf(K, 0, 0.0f));

    float CHITOT = 0.0f;
    for (int j = 0; j < ND; ++j) {
        const float m = chim[j / 8][j % 8];
        CHITOT += m;
        out[1 + G + j] = Real(m);
    }
    out[0] = Real(CHITOT);
}

}  // namespace

void randomizeFast(const Table& t, const ChiSquared& obs, int NRAND, int ISKIP, Counters& c, const ListRow& row,
                   const Plan& plan) {
    const Rows r(t);
    if (!r.usable) {
        randomizePlain(t, obs, NRAND, ISKIP, c, row);
        return;
    }
    const int N = t.NCASE, G = t.NGROUP, ND = t.NDVAR;
    // While the statistics of one batch are worked out, the permutations
    // of the next are drawn apart, where a batch's draws pay for a thread.
    const int size = std::max(plan.batch, 1);
    // A randomization's statistics: every cell's contribution, a few steps
    // each, and the sums over groups and categories; its draws: a draw, an
    // exchange and a copy a sample.
    const std::int64_t statSteps = std::int64_t{N} * (8 * r.V * 6 + 4) + std::int64_t{G} * ND;
    const std::int64_t drawSteps = std::int64_t{N} * 8;
    int threads = plan.threads > 0 ? std::max(plan.threads - 1, 1)
                                   : threadsPaid(0, size * statSteps, kStepsPerThread, std::max(coresAtHand() - 1, 1));
    const bool apart = plan.threads > 1 || (plan.threads == 0 && coresAtHand() > 1 && size * drawSteps >= kStepsPerThread);
    const std::size_t stride = static_cast<std::size_t>(1 + G + ND);

    // Randomizations first .. first+n-1: the sample at each row position.
    struct Batch {
        std::int64_t first = 2;
        int n = 0;
        std::vector<int> at;
    };
    Batch batches[2];
    Vec<int> IA("IA", kMaxSamples);
    for (int I = 1; I <= N; ++I) IA(I) = I;
    std::vector<Real> draws(static_cast<std::size_t>(std::max(N - 1, 0)));
    // Error stops by randomization: a batch is drawn up to the first one.
    FirstStop stops;
    auto draw = [&](Batch& b, std::int64_t first) {
        b.first = first;
        b.n = first < stops.first() ? static_cast<int>(std::clamp<std::int64_t>(NRAND - first + 1, 0, size)) : 0;
        b.at.resize(static_cast<std::size_t>(b.n) * N);
        for (int k = 0; k < b.n; ++k) {
            const bool done = stops.attempt(first + k, [&] {
                RANDOMS(draws.data(), draws.size());
                PERMUT<int, Real>(IA, N, draws.data());
                for (int I = 1; I <= N; ++I) b.at[static_cast<std::size_t>(k) * N + (I - 1)] = IA(I) - 1;
            });
            if (!done) b.n = k;
        }
    };

    std::vector<Real> values(static_cast<std::size_t>(size) * stride);
    std::vector<Work> pool =
        madeForMembers(threads, [&](int members) { return std::vector<Work>(static_cast<std::size_t>(members), Work(r)); });
    draw(batches[0], 2);
    for (int i = 0; batches[i % 2].n > 0; ++i) {
        const Batch& now = batches[i % 2];
        Alongside next(
            stops, now.first + now.n, [&, i] { draw(batches[(i + 1) % 2], now.first + now.n); }, apart);
        onThreads(
            threads, now.n, [&](int member) { return &pool[static_cast<std::size_t>(member)]; },
            [&](std::int64_t k, Work* w) {
                stops.attempt(now.first + k, [&] {
                    chiSquared(r, &now.at[static_cast<std::size_t>(k) * N], *w,
                               &values[static_cast<std::size_t>(k) * stride]);
                });
            });
        for (int k = 0; k < now.n; ++k) {
            const int IRAND = static_cast<int>(now.first) + k;
            stops.reach(IRAND);
            Real* v = &values[static_cast<std::size_t>(k) * stride];
            if (listed(IRAND, ISKIP)) row(IRAND, v[0]);
            c.count(obs, v[0], Span<Real>("CHIH", v + 1, G), Span<Real>("CHIM", v + 1 + G, ND), G, ND);
        }
        next.join();
    }
    // A batch that ended at its first draw.
    if (stops.failed()) stops.stop();
}

}  // namespace kx::chisq
