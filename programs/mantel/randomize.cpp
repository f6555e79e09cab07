// The randomizations of the matrix regression test, one after the other or
// in batches.
//
// Batched, the permutations of a wave of randomizations are drawn first, in
// order, exactly as MPERM draws them.  Their fits are then made sixteen at
// a time, one randomization in each lane of a vector: X'Y, the coefficients
// of the nested models and one pass over the distances for the residual
// sums of squares of every model.  The batches of a wave go to several
// threads; the fits are then handed on in the order of the randomizations.
//
// Each lane does exactly what MR1 does for its randomization: every sum
// runs over the distances in order, every product is formed in single
// precision and added in double precision in the same order of operands,
// and each residual subtracts its products one after another.  The plain
// float operations of the lanes skip the +0 rule of REAL products, which
// changes nothing here: a product that IEEE makes -0 is added to a double
// sum or subtracted from a residual, and neither x + (-0) nor x - (-0)
// differs from the same with +0 (the sums start at +0, and a residual,
// starting from a distance that is never -0, never becomes -0).
#include <immintrin.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "distance_order.h"
#include "mantel.h"
#include "random.h"
#include "threads.h"

namespace kx {

namespace {

constexpr int kLanes = 16;

using CrossFn = void (*)(int, int, const float*, const float*, double*);
using ResidualFn = void (*)(int, const float*, const float*, const float*, double*);

namespace base {
#include "lanes.inc"
}  // namespace base

// Every function of the next two inclusions is compiled for the instructions
// named (GCC and clang say so in their own words).
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define KX_LANES_AVX2
namespace avx2 {
#include "lanes.inc"
}  // namespace avx2
#undef KX_LANES_AVX2
#ifdef __clang__
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl")
#endif
#define KX_LANES_AVX512
namespace avx512 {
#include "lanes.inc"
}  // namespace avx512
#undef KX_LANES_AVX512
#ifdef __clang__
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

using GatherFn = void (*)(const float*, const int*, const int*, int, float*);
const GatherFn kGather[3] = {base::gatherRows, avx2::gatherRows, avx512::gatherRows};
const CrossFn* const kCross[3] = {base::crossProducts, avx2::crossProducts, avx512::crossProducts};
const ResidualFn* const kResidual[3] = {base::residualSums, avx2::residualSums, avx512::residualSums};

int widestLanes() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return 2;
    if (__builtin_cpu_supports("avx2")) return 1;
    return 0;
}

// What a thread needs for the fits of one batch.
struct BatchScratch {
    // The dependent distances of the lanes, left unset until the thread
    // that uses them writes them (the memory is then its own from the start).
    std::unique_ptr<float[]> Yb;
    std::vector<double> XDY = std::vector<double>(9 * kLanes), S = std::vector<double>(9 * kLanes);
    std::vector<float> b = std::vector<float>(81 * kLanes);
    std::vector<int> row = std::vector<int>(250 * kLanes);
    Vec<double> xdy{"XDY", 9};
    Mat<Real> B{"B", 9, 9};
};

void randomizePlain(MR1Store& fits, MPERMStore& perm, int NDIST, int NX, int NPOINT, Mat<Real>& X, Vec<Real>& Y,
                    int NRAND, const Fitted& fitted) {
    Vec<Real> BETA("BETA", 9), SEB("SEB", 9), SS("SS", 9);
    Real RSS;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        MPERM(perm, Y, NPOINT);
        MR1(fits, NDIST, NX, X, Y, BETA, SEB, SS, RSS);
        fitted(IRAND, BETA, SEB, SS, RSS);
    }
}

void randomizeBatched(MR1Store& fits, MPERMStore& perm, int NDIST, int NX, int NPOINT, Mat<Real>& X, Vec<Real>& Y,
                      int NRAND, const RandPlan& plan, const Fitted& fitted) {
    if (NRAND < 2) return;
    // The lanes read the regressors and the kept matrix without subscript
    // checks: everything they read must lie inside the stores.
    if (NX < 1 || NX > 9 || NX > X.cols()) outOfBounds(X.name(), NX, 1, std::min(9, X.cols()));
    if (NDIST > X.rows()) outOfBounds(X.name(), NDIST, 1, X.rows());
    if (NPOINT > perm.D.rows()) outOfBounds(perm.D.name(), NPOINT, 1, perm.D.rows());
    if (NDIST > Y.size()) outOfBounds(Y.name(), NDIST, 1, Y.size());
    if (perm.IFIRST == 0) keepObserved(perm, Y, NPOINT);

    std::vector<float> Xr(static_cast<std::size_t>(NDIST) * NX);
    for (int K = 1; K <= NDIST; ++K)
        for (int J = 1; J <= NX; ++J) Xr[static_cast<std::size_t>(K - 1) * NX + (J - 1)] = X(K, J).f();
    const int kind = plan.lanes < 0 ? widestLanes() : plan.lanes;
    const CrossFn cross = kCross[kind][NX - 1];
    const ResidualFn residual = kResidual[kind][NX - 1];
    const GatherFn gather = kGather[kind];
    const int wave = std::max(kLanes, plan.wave / kLanes * kLanes);
    // A randomization's fit: a gather and the cross products for every
    // distance, the coefficients, then the residuals.
    const std::int64_t fitSteps = std::int64_t{NDIST} * (2 * NX + 4) + std::int64_t{NX} * NX * 4;
    const int threads = threadsPaid(plan.threads, wave * fitSteps, kStepsPerThread, wave / kLanes);
    const int ROWS = perm.D.rows();
    // The kept matrix as floats: a REAL is a float and nothing else.
    static_assert(sizeof(Real) == sizeof(float));
    const float* D = reinterpret_cast<const float*>(perm.D.data());

    std::vector<int> orders(static_cast<std::size_t>(wave) * NPOINT);
    std::vector<float> betas(static_cast<std::size_t>(wave) * NX);
    std::vector<double> sums(static_cast<std::size_t>(wave) * NX);
    std::vector<Real> draws(static_cast<std::size_t>(NPOINT));
    Vec<Real> BETA("BETA", 9), SEB("SEB", 9), SS("SS", 9);
    Vec<double> S("S", 9);
    Real RSS;

    for (int first = 2; first <= NRAND; first += wave) {
        const int n = std::min(wave, NRAND - first + 1);
        // The orders of the objects, drawn as MPERM draws them.
        for (int r = 0; r < n; ++r) {
            RANDOMS(draws.data(), static_cast<std::size_t>(NPOINT - 1));
            shuffleObjects(perm, NPOINT, draws.data());
            std::copy(perm.IA.data(), perm.IA.data() + NPOINT, orders.begin() + std::ptrdiff_t(r) * NPOINT);
        }

        const auto made = [] { return BatchScratch(); };
        // An error stop in a batch counts against its first randomization.
        FirstStop stops;
        onThreads(threads, (n + kLanes - 1) / kLanes, made, [&](std::int64_t item, BatchScratch& w) {
            const int batch = static_cast<int>(item);
            // Lane l fits randomization first + batch x 16 + l; lanes past
            // the end of the wave repeat its last one.  row[(J-1) x 16 + l]
            // holds IA(J) - 1 of lane l.
            for (int l = 0; l < kLanes; ++l) {
                const int* IA = orders.data() + std::ptrdiff_t(std::min(batch * kLanes + l, n - 1)) * NPOINT;
                for (int J = 1; J <= NPOINT; ++J) w.row[std::size_t(J - 1) * kLanes + l] = IA[J - 1] - 1;
            }
            if (!w.Yb) w.Yb.reset(new float[std::size_t(NDIST) * kLanes]);
            float* Yb = w.Yb.get();
            std::fill(w.XDY.begin(), w.XDY.end(), 0.0);
            // The rows of object I, pairs (I,1) to (I,I-1), for every lane,
            // and their cross products while they are at hand.  Row K of
            // pair (I,J) takes D(IA(J), IA(I)), which the kept matrix holds
            // as D(IA(I), IA(J)) as well.
            int K0 = 0;
            for (int I = 2; I <= NPOINT; ++I) {
                int column[kLanes];
                for (int l = 0; l < kLanes; ++l) column[l] = w.row[std::size_t(I - 1) * kLanes + l] * ROWS;
                gather(D, column, w.row.data(), I - 1, Yb + std::ptrdiff_t(K0) * kLanes);
                cross(K0, K0 + I - 1, Xr.data(), Yb, w.XDY.data());
                K0 += I - 1;
            }
            // Rows past the pairs of the objects are not permuted.
            for (int K = K0 + 1; K <= NDIST; ++K)
                for (int l = 0; l < kLanes; ++l) Yb[std::ptrdiff_t(K - 1) * kLanes + l] = Y(K).f();
            cross(K0, NDIST, Xr.data(), Yb, w.XDY.data());

            for (int l = 0; l < kLanes; ++l) {
                for (int J = 1; J <= NX; ++J) w.xdy(J) = w.XDY[(J - 1) * kLanes + l];
                coefficients(fits, NX, w.xdy, w.B);
                for (int M = 1; M <= NX; ++M)
                    for (int J = 1; J <= M; ++J) w.b[((M - 1) * 9 + (J - 1)) * kLanes + l] = w.B(J, M).f();
                const int r = batch * kLanes + l;
                if (r < n)
                    for (int I = 1; I <= NX; ++I) betas[std::size_t(r) * NX + (I - 1)] = w.B(I, NX).f();
            }
            residual(NDIST, Xr.data(), Yb, w.b.data(), w.S.data());
            for (int l = 0; l < kLanes; ++l) {
                const int r = batch * kLanes + l;
                if (r < n)
                    for (int M = 1; M <= NX; ++M) sums[std::size_t(r) * NX + (M - 1)] = w.S[(M - 1) * kLanes + l];
            }
        }, stops);

        for (int r = 0; r < n; ++r) {
            stops.reach(r / kLanes);
            for (int I = 1; I <= NX; ++I) {
                BETA(I) = betas[std::size_t(r) * NX + (I - 1)];
                S(I) = sums[std::size_t(r) * NX + (I - 1)];
            }
            finish(fits, NDIST, NX, S, SEB, SS, RSS);
            fitted(first + r, BETA, SEB, SS, RSS);
        }
    }
    // Y as the last permutation leaves it.
    fromSquare(perm.D, Span<int>(perm.IA), NPOINT, Y);
}

}  // namespace

std::vector<int> laneKinds() {
    std::vector<int> kinds;
    for (int k = 0; k <= widestLanes(); ++k) kinds.push_back(k);
    return kinds;
}

void randomize(MR1Store& fits, MPERMStore& perm, int NDIST, int NX, int NPOINT, Mat<Real>& X, Vec<Real>& Y,
               int NRAND, const RandPlan& plan, const Fitted& fitted) {
    // The batches hold the rows of the pairs of the objects and any rows
    // after them; fewer rows than pairs are left to the plain loop.
    if (plan.batched && NPOINT * (NPOINT - 1) / 2 <= NDIST) {
        randomizeBatched(fits, perm, NDIST, NX, NPOINT, X, Y, NRAND, plan, fitted);
    } else {
        randomizePlain(fits, perm, NDIST, NX, NPOINT, X, Y, NRAND, fitted);
    }
}

}  // namespace kx
