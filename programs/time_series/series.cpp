// What the tests share: refusing a series, interpolating an unequally
// spaced series, standardizing, and sharing out the randomizations over
// threads.
#include <algorithm>
#include <atomic>
#include <thread>

#include "io.h"
#include "kxts.h"

namespace kx::ts {

void refuse(const char* message, const char* pauseText) {
    out.both("(/,A,/)", message);
    pause(pauseText);
}

bool constant(Span<Real> X, int N) {
    for (int I = 2; I <= N; ++I)
        if (X(I).f() != X(1).f()) return false;
    return true;
}

namespace {

// The first J from K on with T(J) <= TI <= T(J+1); 0 when there is none.
int bracket(int N, Span<Real> T, Real TI, int K) {
    for (int J = K; J <= N - 1; ++J)
        if (T(J) <= TI && T(J + 1) >= TI) return J;
    return 0;
}

Real interval(int N, Span<Real> T) { return (T(N) - T(1)) / real(N - 1); }

}  // namespace

bool interpolate(int N, Span<Real> T, Span<Real> X1, Span<Real> X) {
    const Real DT = interval(N, T);
    X(1) = X1(1);
    int K = 1;
    for (int I = 2; I <= N - 1; ++I) {
        const Real TI = T(1) + real(I - 1) * DT;
        const int J = bracket(N, T, TI, K);
        if (J == 0) return false;
        X(I) = X1(J) + ((X1(J + 1) - X1(J)) * (TI - T(J))) / (T(J + 1) - T(J));
        // The next search starts at the bracket just used, never before it.
        K = J;
    }
    X(N) = X1(N);
    return true;
}

bool equalBracket(int N, Span<Real> T) {
    const Real DT = interval(N, T);
    int K = 1;
    for (int I = 2; I <= N - 1; ++I) {
        const Real TI = T(1) + real(I - 1) * DT;
        const int J = bracket(N, T, TI, K);
        if (J == 0) return false;
        if ((T(J + 1) - T(J)).f() == 0.0f) return true;
        K = J;
    }
    return false;
}

void INTERP(int N, Span<Real> T, Span<Real> X1, Span<Real> X, RunFlags& flags) {
    if (!interpolate(N, T, X1, X)) {
        pause("Error in interpolation!  Press <ENTER> to quit.");
        stop();
    }
    if (flags.interpolationShown) return;
    Values v;
    for (int I = 1; I <= N; ++I) v << I << X(I);
    out.both("(/,' INTERPOLATED DATA',/,4('    Time    Value'),/,4(' ',16('=')),/,4(I8,F9.4))", v);
    pause("Press <ENTER> to continue");
    flags.interpolationShown = true;
}

void standardize(Span<Real> X, int N) {
    Real sum = 0.0f;
    for (int I = 1; I <= N; ++I) sum += X(I);
    const Real mean = sum / real(N);
    Real ss = 0.0f;
    for (int I = 1; I <= N; ++I) {
        X(I) = X(I) - mean;
        ss += X(I) * X(I);
    }
    const Real SD = sqrt(ss / real(N));
    for (int I = 1; I <= N; ++I) X(I) = X(I) / SD;
}

void shuffle(Span<Real> X, int N, std::vector<Real>& draws) {
    if (N < 2) return;
    draws.resize(static_cast<std::size_t>(N - 1));
    RANDOMS(draws.data(), draws.size());
    PERMUT(X, N, draws.data());
}

int threadCount(int threads) {
    if (threads > 0) return threads;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void onThreads(int threads, int n, const std::function<void(int)>& work) {
    const int t = std::min(threadCount(threads), n);
    if (t <= 1) {
        for (int i = 0; i < n; ++i) work(i);
        return;
    }
    std::atomic<int> next{0};
    auto worker = [&]() {
        for (int i; (i = next.fetch_add(1)) < n;) work(i);
    };
    std::vector<std::thread> pool;
    for (int k = 1; k < t; ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& th : pool) th.join();
}

void drawBlocks(const RandState& start, int per, int count, Real* r, int threads) {
    if (per <= 0 || count <= 0) return;
    // Each thread jumps to the first draw of its share of the blocks.
    const int parts = std::min(threadCount(threads), count);
    onThreads(parts, parts, [&](int p) {
        const int first = static_cast<int>(static_cast<long long>(count) * p / parts);
        const int last = static_cast<int>(static_cast<long long>(count) * (p + 1) / parts);
        RandState s = ahead(start, static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(per));
        RANDOMS(s, r + static_cast<std::size_t>(first) * per, static_cast<std::size_t>(last - first) * per);
    });
}

}  // namespace kx::ts
