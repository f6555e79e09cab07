// What the tests share: refusing a series, interpolating an unequally
// spaced series, standardizing, and sharing out the randomizations over
// threads.
#include <algorithm>

#include "io.h"
#include "kxts.h"
#include "memory.h"
#include "threads.h"
#include "user_words.h"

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

void intervalLine(int N, Span<Real> T) {
    out.both(
        "(/,' The series is interpolated to produce equally-spaced values',/,"
        "' with a time interval between them of',F10.4)",
        interval(N, T));
}

void INTERP(int N, Span<Real> T, Span<Real> X1, Span<Real> X, RunFlags& flags) {
    if (!interpolate(N, T, X1, X)) {
        pause("Error in interpolation!  Press <ENTER> to quit.");
        stopFailed();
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
    // Interpolation between values of opposite sign near the largest REAL
    // leaves infinite values, whose deviations have no standard deviation;
    // deviations whose squares fall below the smallest leave one that the
    // values cannot be divided by.  A variance of +inf (squares beyond the
    // largest REAL, deviations that are numbers) is kept: the values
    // divided by its infinite standard deviation are 0.
    sumNotLost(ss.f(), "ss", "Variance of the series", [X, N] { return anyNonzero(X, N); });
    const Real SD = sqrt(checkedVariance(ss / real(N), "the series"));
    for (int I = 1; I <= N; ++I) X(I) = X(I) / SD;
}

void entryTable(int n, int perLine, int pauseEvery, LayoutRef con, LayoutRef log,
                const std::function<void(Values&, int)>& entry) {
    Values v;
    for (int k = 1; k <= n; ++k) {
        v.clear();
        entry(v, k);
        out.con(con, v);
        out.log(log, v);
        // A free-form blank ends the console line.
        if (k % perLine == 0) freeWriteConsole(" ");
        if (k % pauseEvery == 0) pause("Press <ENTER> to continue");
    }
}

void shuffle(Span<Real> X, int N, std::vector<Real>& draws) {
    if (N < 2) return;
    draws.resize(static_cast<std::size_t>(N - 1));
    RANDOMS(draws.data(), draws.size());
    PERMUT(X, N, draws.data());
}

void shuffleChunks(Span<Real> X, int N, int n, int chunk, int threads, std::int64_t steps, FirstStop& stops,
                   const std::function<void(int, int, const float*)>& work) {
    if (n <= 0) return;
    const RandState start = RAND;
    const int per = N - 1;
    const int chunks = (n + chunk - 1) / chunk;
    const auto firstDraw = [&](int r) {
        return ahead(start, static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(per));
    };
    const auto count = [&](int c) { return std::min(chunk, n - c * chunk); };
    const std::size_t NN = static_cast<std::size_t>(N);

    // Each chunk's shuffles applied to the positions 1..N: where every
    // value of the chunk's last order comes from in its first.
    std::vector<int> moves(static_cast<std::size_t>(chunks) * NN);
    // A shuffle: a draw and an exchange an element, a few steps each.
    const std::int64_t shuffleSteps = std::int64_t{N} * 6;
    onThreads(threadsPaid(threads, n * shuffleSteps, kStepsPerThread, chunks), chunks, [&](int c) {
        stops.attempt(c * chunk, [&] {
            // Work space kept by each thread from one chunk to the next.
            std::vector<Real>& draws = keptByThread([] { return std::vector<Real>(); });
            draws.resize(static_cast<std::size_t>(count(c)) * per);
            RandState s = firstDraw(c * chunk);
            RANDOMS(s, draws.data(), draws.size());
            Span<int> from("moves", moves.data() + c * NN, N);
            for (int I = 1; I <= N; ++I) from(I) = I;
            for (int r = 0; r < count(c); ++r) PERMUT(from, N, draws.data() + static_cast<std::size_t>(r) * per);
        });
    });
    // The order each chunk starts from, one chunk after the other, as far
    // as the moves were made.
    std::vector<float> starts(static_cast<std::size_t>(chunks + 1) * NN);
    for (int I = 1; I <= N; ++I) starts[I - 1] = X(I).f();
    int made = 0;
    for (; made < chunks && made * chunk < stops.first(); ++made) {
        const float* from = starts.data() + made * NN;
        float* to = starts.data() + (made + 1) * NN;
        for (std::size_t i = 0; i < NN; ++i) to[i] = from[moves[made * NN + i] - 1];
    }
    // The shuffles again, from each chunk's first order, on all threads.
    onThreads(threadsPaid(threads, n * (shuffleSteps + steps), kStepsPerThread, chunks), chunks, [&](int c) {
        if (c > made) return;
        stops.attempt(c * chunk, [&] {
            const int m = count(c);
            std::vector<Real>& draws = keptByThread([] { return std::vector<Real>(); });
            std::vector<float>& x = keptByThread([] { return std::vector<float>(); });
            std::vector<float>& rows = keptByThread([] { return std::vector<float>(); });
            draws.resize(static_cast<std::size_t>(m) * per);
            RandState s = firstDraw(c * chunk);
            RANDOMS(s, draws.data(), draws.size());
            x.assign(starts.begin() + c * NN, starts.begin() + (c + 1) * NN);
            rows.resize(static_cast<std::size_t>(m) * NN);
            Span<float> order("X", x.data(), N);
            for (int r = 0; r < m; ++r) {
                PERMUT(order, N, draws.data() + static_cast<std::size_t>(r) * per);
                std::copy(x.begin(), x.end(), rows.begin() + static_cast<std::ptrdiff_t>(r * NN));
            }
            work(c * chunk, m, rows.data());
        });
    });
    if (made == chunks)
        for (int I = 1; I <= N; ++I) X(I) = starts[chunks * NN + (I - 1)];
    RAND = firstDraw(n);
}

}  // namespace kx::ts
