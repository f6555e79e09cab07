// Test C: the periodogram of the standardized series at the Fourier
// frequencies, as proportions that sum to one, and a Kolmogorov-Smirnov
// statistic of the cumulative proportions, against those of random
// orderings of the series.  Only the upper tail counts: large ordinates and
// a large statistic point to cycles.
#include <algorithm>
#include <memory>
#include <vector>

#include "io.h"
#include "kxts.h"
#include "memory.h"
#include "threads.h"
#include "settings.h"

namespace kx::ts {

namespace {

// The single-precision number nearest to 2 pi, for the angles of the sums.
const Real kTwoPi = 6.2831855f;

// The sums and their squares and cumulative proportions for up to 500
// ordinates.
struct Ordinates {
    Vec<Real> A{"A", 500}, B{"B", 500}, S2{"S2", 500}, SZ{"SZ", 500}, U{"U", 500};
};

// Proportions P(1..M) and KS from the cosine sums A(1..M) and the sine
// sums B(1..M-1) of a series of N values.
void proportions(int N, Ordinates& w, Span<Real> P, Real& KS) {
    const int M = N / 2, M1 = M - 1;
    Vec<Real>&A = w.A, &B = w.B, &S2 = w.S2, &SZ = w.SZ, &U = w.U;
    for (int k = 1; k <= M1; ++k) {
        S2(k) = (A(k) * A(k) + B(k) * B(k)) / real(M * M);
        P(k) = S2(k) * 0.5f;
        SZ(k) = k == 1 ? S2(1) : SZ(k - 1) + S2(k);
    }
    // The ordinate at frequency one half has no sine part.
    P(M) = A(M) * A(M) / real(N * N);
    KS = 0.0f;
    for (int k = 1; k <= M1; ++k) {
        U(k) = SZ(k) / SZ(M1);
        const Real D = abs(real(k) / real(M1) - U(k));
        if (D > KS) KS = D;
    }
}

}  // namespace

void PERIOD(Span<Real> X, int N, Span<Real> P, Real& KS, int ISTD) {
    if (ISTD == 1) standardize(X, N);
    const int M = N / 2, M1 = M - 1;
    const Real C = kTwoPi / real(N);
    Ordinates w;
    Vec<Real>&A = w.A, &B = w.B;
    for (int k = 1; k <= M; ++k) A(k) = B(k) = 0.0f;
    for (int I = 1; I <= N; ++I) {
        const Real CI = real(I) * C;
        for (int k = 1; k <= M1; ++k) {
            const Real angle = CI * real(k);
            A(k) += X(I) * cos(angle);
            B(k) += X(I) * sin(angle);
        }
        A(M) += I % 2 == 1 ? -X(I) : X(I);
    }
    proportions(N, w, P, KS);
}

// ---------------------------------------------------------------------------
// The same sums from tables, several series in one pass.

namespace {

// Frequencies of one block of the tables, times of one pass through a
// block held close to the processor, and series summed together.
constexpr int kBlock = 32;
constexpr int kTimes = 128;
constexpr int kGroup = 4;

using Vec16 = float __attribute__((vector_size(64)));

// Sixteen floats from or to memory of any alignment.
#define KX_LOAD16(v, p) __builtin_memcpy(&(v), (p), sizeof(Vec16))
#define KX_STORE16(p, v) __builtin_memcpy((p), &(v), sizeof(Vec16))

// For `groups` groups of kGroup series x[..] and every block of
// frequencies: A(k) += x(I) cos and B(k) += x(I) sin over the times I in
// increasing order, each sum on its own as in PERIOD.  acc holds, per
// series, for each block its 32 cosine sums and then its 32 sine sums.
// The sums start at +0, so they never become -0 and the products may be
// formed as plain floats.
__attribute__((target_clones("avx512f", "avx2", "default"))) void accumulate(
    const float* __restrict table, int N, int blocks, const float* const* __restrict x, int groups,
    float* __restrict acc) {
    const std::size_t perSeries = static_cast<std::size_t>(blocks) * 2 * kBlock;
    for (int kb = 0; kb < blocks; ++kb) {
        const float* tk = table + static_cast<std::size_t>(kb) * N * 2 * kBlock;
        for (int i0 = 0; i0 < N; i0 += kTimes) {
            const int i1 = std::min(N, i0 + kTimes);
            for (int g = 0; g < groups; ++g) {
                const float* const* xs = x + g * kGroup;
                Vec16 a[kGroup][2], b[kGroup][2];
                for (int j = 0; j < kGroup; ++j) {
                    float* p = acc + (static_cast<std::size_t>(g) * kGroup + j) * perSeries + kb * 2 * kBlock;
                    for (int q = 0; q < 2; ++q) {
                        a[j][q] = Vec16{};
                        b[j][q] = Vec16{};
                        if (i0 > 0) {
                            KX_LOAD16(a[j][q], p + 16 * q);
                            KX_LOAD16(b[j][q], p + kBlock + 16 * q);
                        }
                    }
                }
                for (int I = i0; I < i1; ++I) {
                    const float* row = tk + static_cast<std::size_t>(I) * 2 * kBlock;
                    Vec16 c0, c1, s0, s1;
                    KX_LOAD16(c0, row);
                    KX_LOAD16(c1, row + 16);
                    KX_LOAD16(s0, row + kBlock);
                    KX_LOAD16(s1, row + kBlock + 16);
                    for (int j = 0; j < kGroup; ++j) {
                        const float v = xs[j][I];
                        const Vec16 xv = {v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v};
                        a[j][0] = a[j][0] + xv * c0;
                        a[j][1] = a[j][1] + xv * c1;
                        b[j][0] = b[j][0] + xv * s0;
                        b[j][1] = b[j][1] + xv * s1;
                    }
                }
                for (int j = 0; j < kGroup; ++j) {
                    float* p = acc + (static_cast<std::size_t>(g) * kGroup + j) * perSeries + kb * 2 * kBlock;
                    for (int q = 0; q < 2; ++q) {
                        KX_STORE16(p + 16 * q, a[j][q]);
                        KX_STORE16(p + kBlock + 16 * q, b[j][q]);
                    }
                }
            }
        }
    }
}

// Series whose sums share one pass through the tables.
constexpr int kBatch = 64;

}  // namespace

PeriodTables::PeriodTables(int N, int threads)
    : N_(N), M_(N / 2), M1_(N / 2 - 1), blocks_(std::max(1, (N / 2 - 1 + kBlock - 1) / kBlock)) {
    table_.assign(static_cast<std::size_t>(blocks_) * N_ * 2 * kBlock, 0.0f);
    const Real C = kTwoPi / real(N_);
    // A cosine and a sine, some tens of steps each, for every value and
    // ordinate.
    const std::int64_t steps = std::int64_t{N_} * M1_ * 60;
    onThreads(threadsPaid(threads, steps, kStepsPerThread, N_), N_, [&](int i) {
        const int I = i + 1;
        const Real CI = real(I) * C;
        for (int k = 1; k <= M1_; ++k) {
            const Real angle = CI * real(k);
            const int kb = (k - 1) / kBlock, q = (k - 1) % kBlock;
            float* row = table_.data() + (static_cast<std::size_t>(kb) * N_ + (I - 1)) * 2 * kBlock;
            row[q] = cos(angle).f();
            row[kBlock + q] = sin(angle).f();
        }
    });
}

void PeriodTables::ordinates(const float* const* x, int n, Real* P, Real* KS) const {
    const std::size_t perSeries = static_cast<std::size_t>(blocks_) * 2 * kBlock;
    // Work space kept by each thread from one call to the next.
    std::vector<float>& acc = keptByThread([] { return std::vector<float>(); });
    std::vector<float>& zero = keptByThread([] { return std::vector<float>(); });
    Ordinates& w = keptByThread([] { return Ordinates(); });
    acc.resize(kBatch * perSeries);
    zero.assign(static_cast<std::size_t>(N_), 0.0f);
    for (int first = 0; first < n; first += kBatch) {
        const int nb = std::min(kBatch, n - first);
        // Groups are filled up with a series of zeros.
        const int groups = (nb + kGroup - 1) / kGroup;
        const float* rows[kBatch];
        for (int b = 0; b < groups * kGroup; ++b) rows[b] = b < nb ? x[first + b] : zero.data();
        accumulate(table_.data(), N_, blocks_, rows, groups, acc.data());
        for (int b = 0; b < nb; ++b) {
            const float* sums = acc.data() + static_cast<std::size_t>(b) * perSeries;
            for (int k = 1; k <= M1_; ++k) {
                const int kb = (k - 1) / kBlock, q = (k - 1) % kBlock;
                w.A(k) = sums[kb * 2 * kBlock + q];
                w.B(k) = sums[kb * 2 * kBlock + kBlock + q];
            }
            Real AM = 0.0f;
            for (int I = 1; I <= N_; ++I) AM += I % 2 == 1 ? -Real(rows[b][I - 1]) : Real(rows[b][I - 1]);
            w.A(M_) = AM;
            const std::size_t s = static_cast<std::size_t>(first + b);
            proportions(N_, w, Span<Real>("P1", P + s * M_, M_), KS[s]);
        }
    }
}

// ---------------------------------------------------------------------------
// The test.

namespace {

// The ordinates of the shuffled series, on all threads: the counts of the
// randomizations IRAND = first.. (n of them) above the observed P and KS
// are added to SIGP and SIGKS, and their KS values go to KS1.  An error
// stop in a randomization is recorded in `stops` against its place in the
// n (from 0); the counts then go no further than the randomization before
// the first failed one.
void fastRandomizations(Span<Real> X, Span<Real> T, int N, int IEQUAL, int n, const PeriodTables& tables,
                        Span<Real> P, Real KS, Span<Real> SIGP, Real& SIGKS, std::vector<Real>& KS1, int threads,
                        FirstStop& stops) {
    const Real TOL = 1.0E-5f;
    const int M = N / 2;
    const int chunks = (n + kBatch - 1) / kBatch;
    // Per chunk: the counts of the M ordinates, then of KS.
    std::vector<int> counts(static_cast<std::size_t>(chunks) * (M + 1), 0);
    KS1.assign(static_cast<std::size_t>(n), 0.0f);
    // A randomization's ordinates: a cosine and a sine term for every
    // value and ordinate.
    const std::int64_t steps = std::int64_t{N} * M * 4;
    shuffleChunks(X, N, n, kBatch, threads, steps, stops, [&](int first, int m, const float* rows) {
        std::vector<float>& own = keptByThread([] { return std::vector<float>(); });
        std::vector<Real>& P1 = keptByThread([] { return std::vector<Real>(); });
        if (IEQUAL != 1) {
            // Each shuffled order is interpolated and standardized afresh;
            // the orders after one that ends in the error stop are left.
            own.assign(rows, rows + static_cast<std::size_t>(m) * N);
            Vec<Real>& X1 = keptByThread([] { return Vec<Real>("X1", 5000); });
            Vec<Real>& XI = keptByThread([] { return Vec<Real>("XI", 5000); });
            for (int r = 0; r < m; ++r) {
                float* row = own.data() + static_cast<std::size_t>(r) * N;
                const bool done = stops.attempt(first + r, [&] {
                    for (int I = 1; I <= N; ++I) X1(I) = row[I - 1];
                    interpolate(N, T, X1, XI);
                    standardize(XI, N);
                    for (int I = 1; I <= N; ++I) row[I - 1] = XI(I).f();
                });
                if (!done) m = r;
            }
            rows = own.data();
        }
        const float* series[kBatch];
        for (int r = 0; r < m; ++r) series[r] = rows + static_cast<std::size_t>(r) * N;
        P1.resize(static_cast<std::size_t>(m) * M);
        tables.ordinates(series, m, P1.data(), KS1.data() + first);
        int* c = counts.data() + static_cast<std::size_t>(first / kBatch) * (M + 1);
        for (int r = 0; r < m; ++r) {
            for (int k = 1; k <= M; ++k)
                if (P1[static_cast<std::size_t>(r) * M + (k - 1)] > P(k) - TOL) ++c[k - 1];
            if (KS1[first + r] > KS - TOL) ++c[M];
        }
    });
    // Counts below 2**24 add as exactly as ones one at a time.
    for (int ch = 0; ch < chunks; ++ch) {
        const int* c = counts.data() + static_cast<std::size_t>(ch) * (M + 1);
        for (int k = 1; k <= M; ++k) SIGP(k) += real(c[k - 1]);
        SIGKS += real(c[M]);
    }
}

// Randomizations computed in one wave before their rows are listed.
constexpr int kWave = 1 << 16;

}  // namespace

void CYCLE1(Span<Real> X, Span<Real> T, int N, int NRAND, int IEQUAL, int ISKIP, RunFlags& flags,
            const Speed& speed) {
    const Real TOL = 1.0E-5f;
    int N1 = N;
    if (N % 2 == 1) {
        out.both("(/,A,/)", " Last observation dropped to make even series");
        pause("Press <ENTER> to continue");
        N1 = N - 1;
    }
    const int M = N1 / 2;
    // Counts held as REALs grow one at a time only up to 2**24.
    const bool fast = !speed.plain && NRAND < (1 << 24);
    std::unique_ptr<PeriodTables> tables;
    if (fast) tables = std::make_unique<PeriodTables>(N1, speed.threads);
    Vec<Real> P("P", 500), P1("P1", 500), SIGP("SIGP", 500), W("W", 500), CYCLE("CYCLE", 500), XI("XI", 5000);
    Real KS, KS1;
    Span<Real> observed = X;
    if (IEQUAL != 1) {
        intervalLine(N1, T);
        INTERP(N1, T, X, XI, flags);
        if (constant(XI, N1)) return refuse(" A constant series cannot be tested!");
        observed = XI;
    }
    // With equal spacing X is standardized in place and stays so for the
    // randomizations.
    if (fast) {
        standardize(observed, N1);
        std::vector<float> x(static_cast<std::size_t>(N1));
        for (int I = 1; I <= N1; ++I) x[I - 1] = observed(I).f();
        const float* row = x.data();
        tables->ordinates(&row, 1, P.data(), &KS);
    } else {
        PERIOD(observed, N1, P, KS, 1);
    }

    Real SIGKS = 1.0f;
    for (int k = 1; k <= M; ++k) SIGP(k) = 1.0f;
    for (int k = 1; k <= M; ++k) {
        W(k) = (real(k) * 6.28319f) / real(N1);
        CYCLE(k) = real(N1) / real(k);
    }

    out.con(
        "(/,' Estimates of Periodogram Proportions',/,3('    k   w(k)  Cycle   p(k)'),/,"
        "3(' ========================='))");
    out.log("(/,' Estimates of Periodogram Proportions',/,'    k   w(k)  Cycle   p(k)',/,' =========================')");
    entryTable(M, 3, 60, "(I5,F7.3,F7.1,F7.4,$)", "(I5,F7.3,F7.1,F7.4)",
               [&](Values& v, int k) { v << k << W(k) << CYCLE(k) << P(k); });
    out.both("(/,A,F10.4,/)", " Kolmogorov-Smirnov statistic =", KS);
    pause("Press <ENTER> to continue");

    out.both("(/,' Irand   KS-stat',/,' ',15('='))");
    if (fast) {
        std::vector<Real> KSs;
        for (int first = 2; first <= NRAND; first += kWave) {
            const int n = std::min(kWave, NRAND - first + 1);
            FirstStop stops;
            fastRandomizations(X, T, N1, IEQUAL, n, *tables, P, KS, SIGP, SIGKS, KSs, speed.threads, stops);
            for (int r = 0; r < n; ++r) {
                stops.reach(r);
                if (listed(first + r, ISKIP)) out.both("(I6,F10.3)", first + r, KSs[r]);
            }
        }
    } else {
        for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
            // The first N' values are shuffled again: the permutations
            // accumulate.
            PERMUT(X, N1);
            if (IEQUAL == 1) {
                PERIOD(X, N1, P1, KS1, 0);
            } else {
                INTERP(N1, T, X, XI, flags);
                PERIOD(XI, N1, P1, KS1, 1);
            }
            if (listed(IRAND, ISKIP)) out.both("(I6,F10.3)", IRAND, KS1);
            if (KS1 > KS - TOL) SIGKS += 1.0f;
            for (int k = 1; k <= M; ++k)
                if (P1(k) > P(k) - TOL) SIGP(k) += 1.0f;
        }
    }
    for (int k = 1; k <= M; ++k) SIGP(k) = level(SIGP(k), NRAND, P(k));
    SIGKS = level(SIGKS, NRAND, KS);

    out.con("(/,3('    k   w(k)  Cycle  % Sig'),/,3(' ========================='))");
    out.log("(/,'    k   w(k)  Cycle  % Sig',/,' =========================')");
    entryTable(M, 3, 60, "(I5,F7.3,F7.1,F7.2,$)", "(I5,F7.3,F7.1,F7.2)",
               [&](Values& v, int k) { v << k << W(k) << CYCLE(k) << SIGP(k); });
    out.both("(/,' % significance level for Kolmogorov-Smirnov test =',F7.2,/)", SIGKS);
    pause("Press <ENTER> to continue");
}

void PANAL(int N, Span<Real> X, Span<Real> T, int NRAND, int IEQUAL, int ISKIP, RunFlags& flags,
           const Speed& speed) {
    // The ordinates are held for at most 500 frequencies.
    if (N > 1001) return refuse(" Series longer than 1001 values cannot be analysed!");
    const int N1 = N - N % 2;
    if (constant(X, N1)) return refuse(" A constant series cannot be tested!");
    if (IEQUAL != 1 && equalBracket(N1, T)) return refuse(" Equal observation times cannot be interpolated!");

    Vec<Real> Z("Z", 5000);
    for (int I = 1; I <= N; ++I) Z(I) = X(I);
    out.both(
        "(/,' ############################################################',/,"
        "' # Test for cycles in a time series by a periodogram        #',/,"
        "' # analysis.  The test statistics used are the periodogram  #',/,"
        "' # ordinates, scaled to sum to one, and the Kolmogorov-     #',/,"
        "' # Smirnov overall test for periodicity.                    #',/,"
        "' #                                                          #',/,"
        "' # THIS OPTION WILL TAKE A LONG TIME TO COMPLETE ON A LONG  #',/,"
        "' # SERIES!                                                  #',/,"
        "' ############################################################',/)");
    out.con("(A,$)", " Continue (y/n)? ");
    if (isLetter(readAnswer1(), 'N')) stop();
    CYCLE1(X, T, N, NRAND, IEQUAL, ISKIP, flags, speed);
    // Every value comes back, the dropped last one included.
    for (int I = 1; I <= N; ++I) X(I) = Z(I);
}

}  // namespace kx::ts
