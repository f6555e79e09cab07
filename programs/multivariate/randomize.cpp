#include "randomize.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "deter.h"
#include "random.h"

namespace kx::mult {

namespace {

// Four lanes of single-precision numbers: every lane is an ordinary
// single-precision operation, so a lane gives what the scalar code gives.
typedef float F4 __attribute__((vector_size(16), may_alias));

inline F4& lanes(float* p) { return *reinterpret_cast<F4*>(p); }
inline const F4& lanes(const float* p) { return *reinterpret_cast<const F4*>(p); }

// A square store of REALs indexed from 1, for DETER.
struct Square {
    int ld;
    std::vector<Real> v;
    explicit Square(int n) : ld(n), v(static_cast<std::size_t>(n) * n) {}
    Real& operator()(int i, int j) { return v[static_cast<std::size_t>(j - 1) * ld + (i - 1)]; }
};

// What the statistics of every allocation share: the data by case and by
// variable, and what the first calls of WILKS, SUMF and EVAL kept.
class Allocations {
public:
    Allocations(const MultState& st, int NCASE, int NDVAR, Mat<Real>& X)
        : NCASE_(NCASE), N_(NDVAR), P_((NDVAR + 3) / 4 * 4), NSAMP_(st.wilks.NSAMP), st_(st) {
        rows_.assign(static_cast<std::size_t>(NCASE) * P_, 0.0f);
        cols_.assign(static_cast<std::size_t>(NCASE) * N_, 0.0f);
        for (int I = 1; I <= NCASE; ++I)
            for (int J = 1; J <= N_; ++J) {
                rows_[static_cast<std::size_t>(I - 1) * P_ + (J - 1)] = X(I, J).f();
                cols_[static_cast<std::size_t>(J - 1) * NCASE + (I - 1)] = X(I, J).f();
            }
        for (int K = 1; K <= NSAMP_; ++K) n_.push_back(real(st.wilks.NCLAS(K)));
    }

    // Work storage of one thread.
    struct Work {
        std::vector<float> acc;   // cross-products by sample, row by row
        std::vector<float> sums;  // sums by sample
        std::vector<float> mean;  // means by sample of one variable
        Square cov;
        explicit Work(const Allocations& a)
            : acc(static_cast<std::size_t>(a.NSAMP_) * a.N_ * a.P_),
              sums(static_cast<std::size_t>(a.NSAMP_) * a.P_),
              mean(static_cast<std::size_t>(a.NSAMP_)),
              cov(a.N_) {}
    };

    Stats operator()(const std::uint8_t* S, Work& w) const {
        sampleSums(S, w);
        Stats r;
        r.WLAM = lambda(w);
        r.SUMLF = sumlf(w);
        r.E = e(S, w);
        return r;
    }

private:
    // For each sample, in case order: the sum of each variable and the
    // sums of products of every pair (I, J >= I), as WILKS forms them;
    // the sums serve SUMF and EVAL as well, which add the same values in
    // the same order.  A row of products starts at the lane group holding
    // its diagonal element.
    void sampleSums(const std::uint8_t* S, Work& w) const {
        std::fill(w.acc.begin(), w.acc.end(), 0.0f);
        std::fill(w.sums.begin(), w.sums.end(), 0.0f);
        const std::size_t block = static_cast<std::size_t>(N_) * P_;
        for (int L = 0; L < NCASE_; ++L) {
            const int k = S[L] - 1;
            const float* r = rows_.data() + static_cast<std::size_t>(L) * P_;
            float* sk = w.sums.data() + static_cast<std::size_t>(k) * P_;
            for (int p = 0; p < P_; p += 4) lanes(sk + p) += lanes(r + p);
            float* ak = w.acc.data() + k * block;
            for (int I = 0; I < N_; ++I) {
                const float a = r[I];
                const F4 av = {a, a, a, a};
                float* row = ak + static_cast<std::size_t>(I) * P_;
                for (int p = I / 4 * 4; p < P_; p += 4) lanes(row + p) += av * lanes(r + p);
            }
        }
    }

    float sum(const Work& w, int K, int J) const { return w.sums[static_cast<std::size_t>(K - 1) * P_ + (J - 1)]; }

    Real lambda(Work& w) const {
        Square& COV = w.cov;
        const std::size_t block = static_cast<std::size_t>(N_) * P_;
        for (int I = 1; I <= N_; ++I)
            for (int J = I; J <= N_; ++J) COV(I, J) = Real(0.0f);
        for (int K = 1; K <= NSAMP_; ++K) {
            const float* ak = w.acc.data() + (K - 1) * block;
            for (int I = 1; I <= N_; ++I)
                for (int J = I; J <= N_; ++J) {
                    const Real TEMP(ak[static_cast<std::size_t>(I - 1) * P_ + (J - 1)]);
                    COV(I, J) = (COV(I, J) + TEMP) - Real(sum(w, K, I)) * Real(sum(w, K, J)) / n_[K - 1];
                    COV(J, I) = COV(I, J);
                }
        }
        return Real::fromDouble(deter(N_, COV) / st_.wilks.TDET);
    }

    Real sumlf(const Work& w) const {
        const SumfState& f = st_.sumf;
        Real SUMLF = Real(0.0f);
        for (int J = 1; J <= N_; ++J) {
            Real between = -f.S1(J);
            for (int K = 1; K <= NSAMP_; ++K) {
                const Real S3(sum(w, K, J));
                between = between + S3 * S3 / n_[K - 1];
            }
            const Real within = f.S2(J) - between;
            const Real F = (f.DFRAT * between) / within;
            SUMLF = SUMLF + (F > Real(0.0f) ? log(F) : Real(-50.0f));
        }
        return SUMLF;
    }

    // The squares of the deviations from the sample means, added one after
    // the other, variable by variable and case by case.  No term is -0 and
    // the sum starts at +0, so plain single-precision operations give the
    // REAL ones.
    Real e(const std::uint8_t* S, Work& w) const {
        float E = 0.0f;
        for (int J = 1; J <= N_; ++J) {
            for (int K = 1; K <= NSAMP_; ++K) w.mean[K - 1] = (Real(sum(w, K, J)) / n_[K - 1]).f();
            const float* col = cols_.data() + static_cast<std::size_t>(J - 1) * NCASE_;
            for (int I = 0; I < NCASE_; ++I) {
                const float D = col[I] - w.mean[S[I] - 1];
                E = E + D * D;
            }
        }
        return Real(E);
    }

    int NCASE_, N_, P_, NSAMP_;
    const MultState& st_;
    std::vector<float> rows_;  // the data case by case, P_ lanes a case
    std::vector<float> cols_;  // the data variable by variable
    std::vector<Real> n_;      // sample sizes as REALs
};

// Runs work(k, W) for k = 0..n-1 on `threads` threads, each with its own W.
template <class W, class Make, class F>
void onThreads(int threads, int n, Make make, F work) {
    std::atomic<int> next{0};
    auto worker = [&] {
        W w = make();
        for (int k; (k = next.fetch_add(1)) < n;) work(k, w);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::min(threads, n); ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& th : pool) th.join();
}

}  // namespace

void randomize(const MultState& st, int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, int NRAND,
               const RandPlan& plan, const std::function<void(int, const Stats&)>& take) {
    if (NRAND < 2) return;
    const Allocations stats(st, NCASE, NDVAR, X);
    int threads = plan.threads > 0 ? plan.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(threads, 1);
    const int wave = std::max(plan.wave, 1);

    std::vector<Real> draws(static_cast<std::size_t>(NCASE));
    std::vector<std::uint8_t> alloc(static_cast<std::size_t>(wave) * NCASE);
    std::vector<Stats> results(static_cast<std::size_t>(wave));
    for (int first = 2; first <= NRAND; first += wave) {
        const int n = std::min(wave, NRAND - first + 1);
        // The shuffles in order, each continuing from the one before.
        for (int k = 0; k < n; ++k) {
            RANDOMS(draws.data(), static_cast<std::size_t>(NCASE - 1));
            PERMUT<int, Real>(S, NCASE, draws.data());
            std::uint8_t* a = alloc.data() + static_cast<std::size_t>(k) * NCASE;
            for (int I = 1; I <= NCASE; ++I) a[I - 1] = static_cast<std::uint8_t>(S(I));
        }
        onThreads<Allocations::Work>(
            threads, n, [&] { return Allocations::Work(stats); },
            [&](int k, Allocations::Work& w) {
                results[static_cast<std::size_t>(k)] = stats(alloc.data() + static_cast<std::size_t>(k) * NCASE, w);
            });
        for (int k = 0; k < n; ++k) take(first + k, results[static_cast<std::size_t>(k)]);
    }
}

}  // namespace kx::mult
