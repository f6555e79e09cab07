// Test E: the Stothers periodicity test.  For every integer period in the
// chosen range a regular sequence of expected times T0, T0 + P, ... is
// fitted to the events, trying every start T0 = 0..P-1, and the smallest
// root mean square deviation is kept; the observed best fits are compared
// with those of the same number of events placed at random among the same
// possible times.  Small deviations point to a cycle: the lower tail counts.
#include <algorithm>
#include <cmath>

#include "io.h"
#include "kxts.h"
#include "memory.h"
#include "moments.h"
#include "settings.h"

namespace kx::ts {

namespace {

// The deviation of an event at time t from the nearest expected time of
// period P and start T0, as the fits measure it: the truncated remainder of
// t - T0, folded to P - D when that is not larger.  An event before T0
// keeps its negative remainder (its distance to the expected time above).
Real deviation(Real t, int T0, int P) {
    const Real FP = real(P);
    Real D = amod(t - real(T0), FP);
    if (D >= FP - D) D = FP - D;
    return D;
}

}  // namespace

// ---------------------------------------------------------------------------
// The sums over the events alone.

namespace {

// Whole-number times from 0 to 2**23: every difference t - T0 and every
// remainder is an exact whole number, so the remainders of one event for
// all starts follow from the one remainder of t by P.
bool wholeTimes(const float* t, int n) {
    for (int i = 0; i < n; ++i)
        if (!(t[i] >= 0.0f && t[i] <= 8388608.0f && std::trunc(t[i]) == t[i])) return false;
    return true;
}

// The remainders r(j) of the whole times t(j) >= 0 by P, exactly: the
// quotient of a double division of such numbers truncates to the right
// whole number.
void remainders(const float* t, int NEV, int P, float* r) {
    for (int j = 0; j < NEV; ++j) {
        const double q = std::trunc(static_cast<double>(t[j]) / P);
        r[j] = static_cast<float>(static_cast<double>(t[j]) - q * P);
    }
}

using Vec16 = float __attribute__((vector_size(64)));

// B lanes of 16 starts from `start` on: for every event in order, the
// squared deviation is added to each start's sum, the sums held in
// registers until the last event.  With t - T0 >= 0 the remainder of
// t - T0 by P is r - T0, or r - T0 + P when that is negative; an event
// before T0 keeps t - T0.
template <int B>
inline __attribute__((always_inline)) void addLanes(const float* t, const float* r, int NEV, float FP,
                                                     const float* start, float* S) {
    Vec16 acc[B], s[B];
    for (int b = 0; b < B; ++b) {
        acc[b] = Vec16{};
        __builtin_memcpy(&s[b], start + 16 * b, sizeof(Vec16));
    }
    for (int j = 0; j < NEV; ++j) {
        const float tj = t[j], rj = r[j];
        for (int b = 0; b < B; ++b) {
            Vec16 D = rj - s[b];
            D = D < 0.0f ? D + FP : D;
            D = s[b] <= tj ? D : tj - s[b];
            D = D >= FP - D ? FP - D : D;
            acc[b] = acc[b] + D * D;
        }
    }
    for (int b = 0; b < B; ++b) __builtin_memcpy(S + 16 * b, &acc[b], sizeof(Vec16));
}

// S[k] = the sum of D**2 over the events at the whole times t(j) >= 0 in
// order, with r(j) their remainders by P, for the starts start[k],
// k = 0..count-1 (and on to the end of the last lane of 16, whose sums are
// not used).
__attribute__((target_clones("avx512f", "avx2", "default"))) void addEvents(
    const float* __restrict t, const float* __restrict r, int NEV, int P, const float* __restrict start,
    int count, float* __restrict S) {
    const float FP = static_cast<float>(P);
    int lanes = (count + 15) / 16, at = 0;
    for (; lanes >= 4; lanes -= 4, at += 64) addLanes<4>(t, r, NEV, FP, start + at, S + at);
    if (lanes == 3) addLanes<3>(t, r, NEV, FP, start + at, S + at);
    if (lanes == 2) addLanes<2>(t, r, NEV, FP, start + at, S + at);
    if (lanes == 1) addLanes<1>(t, r, NEV, FP, start + at, S + at);
}

}  // namespace

void stothersSums(const float* events, int NEV, int P, int from, int count, float* S) {
    // Work space kept by each thread from one call to the next.
    std::vector<float>& start = keptByThread([] { return std::vector<float>(); });
    std::vector<float>& rem = keptByThread([] { return std::vector<float>(); });
    if (wholeTimes(events, NEV)) {
        start.resize(kStothersStarts);
        rem.resize(static_cast<std::size_t>(NEV));
        // Whole lanes of 16 starts; those beyond the last repeat it.
        const int filled = (count + 15) / 16 * 16;
        for (int k = 0; k < filled; ++k) start[k] = static_cast<float>(from + std::min(k, count - 1));
        remainders(events, NEV, P, rem.data());
        addEvents(events, rem.data(), NEV, P, start.data(), count, S);
        return;
    }
    // Each sum runs over the events in series order.
    std::fill(S, S + count, 0.0f);
    for (int j = 0; j < NEV; ++j)
        for (int k = 0; k < count; ++k) {
            const Real D = deviation(events[j], from + k, P);
            S[k] = (Real(S[k]) + D * D).f();
        }
}

namespace {

// The sums S[k] of period P and the starts from + k as the fits describe
// them: every possible time visited, those with an event added in series
// order.
void plainSums(Span<Real> X, Span<Real> T, int N, int P, int from, int count, float* S) {
    for (int k = 0; k < count; ++k) {
        Real sum = 0.0f;
        for (int I = 1; I <= N; ++I) {
            if (X(I) != Real(1.0f)) continue;
            const Real D = deviation(T(I), from + k, P);
            sum += D * D;
        }
        S[k] = sum.f();
    }
}

// The event times in series order.
std::vector<float> eventTimes(Span<Real> X, Span<Real> T, int N) {
    std::vector<float> events;
    for (int I = 1; I <= N; ++I)
        if (X(I) == Real(1.0f)) events.push_back(T(I).f());
    return events;
}

}  // namespace

void STOTH1(Span<Real> X, Span<Real> T, int N, int L1, int L2, Span<Real> SD, RunFlags& flags,
            const Speed& speed) {
    const std::vector<float> events = speed.plain ? std::vector<float>() : eventTimes(X, T, N);
    std::vector<float> S(kStothersStarts);
    const bool show = !flags.stothersShown;
    if (show)
        out.both(
            "(/,' STANDARD DEVIATIONS FOR TRIAL PERIODS AND STARTING TIMES',/,'    Period  Starting',/,"
            "'       (P) time (T0)        SD',/,' =============================')");
    // The periods counted from 1, so that a last period at the top of the
    // integers ends the loop.
    for (int K = 1; K <= L2 - L1 + 1; ++K) {
        const int P = L1 + K - 1;
        Real best = 0.0f;
        for (int from = 0, count; from < P; from += count) {
            count = std::min(kStothersStarts, P - from);
            if (speed.plain) {
                plainSums(X, T, N, P, from, count, S.data());
            } else {
                stothersSums(events.data(), static_cast<int>(events.size()), P, from, count, S.data());
            }
            for (int k = 0; k < count; ++k) {
                const int T0 = from + k;
                // The divisor is the number of possible times, not of events.
                const Real dev = sqrt(Real(S[static_cast<std::size_t>(k)]) / real(N));
                if (T0 == 0 || dev < best) best = dev;
                if (show) out.both("(2I10,F10.2)", P, T0, dev);
            }
        }
        SD(K) = best;
    }
    if (show) {
        flags.stothersShown = true;
        Values v;
        for (int K = 1; K <= L2 - L1 + 1; ++K) v << L1 + K - 1 << SD(K);
        out.both(
            "(/,' STANDARD DEVIATIONS FOR BEST FITS TO REAL DATA',/,5('   Cycle     SD'),/,75('='),/,5(I8,F7.1))",
            v);
        pause("Press <ENTER> to continue");
    }
}

namespace {

// The best fits of the shuffled series, on all threads.
void fastRandomizations(Span<Real> RX, Span<Real> T, int N, int L1, int L2, int n, std::vector<Real>& SD,
                        int threads, FirstStop& stops) {
    const int NCYC = L2 - L1 + 1;
    int NEV = 0;
    for (int I = 1; I <= N; ++I)
        if (RX(I) == Real(1.0f)) ++NEV;
    SD.assign(static_cast<std::size_t>(n) * NCYC, 0.0f);
    // A randomization's fits: every event against every cycle.
    const std::int64_t steps = std::int64_t{N} + std::int64_t{NEV} * NCYC * 8;
    shuffleChunks(RX, N, n, 8, threads, steps, stops, [&](int first, int m, const float* rows) {
        // Work space kept by each thread from one chunk to the next.
        std::vector<float>& events = keptByThread([] { return std::vector<float>(); });
        std::vector<float>& S = keptByThread([] { return std::vector<float>(); });
        events.resize(static_cast<std::size_t>(NEV));
        S.resize(kStothersStarts);
        for (int r = 0; r < m; ++r) {
            // The randomizations after one that ends in the error stop are
            // left.
            const bool done = stops.attempt(first + r, [&] {
                const float* row = rows + static_cast<std::size_t>(r) * N;
                int j = 0;
                for (int I = 1; I <= N; ++I)
                    if (row[I - 1] == 1.0f) events[j++] = T(I).f();
                for (int K = 1; K <= NCYC; ++K) {
                    const int P = L1 + K - 1;
                    // The smallest sum gives the smallest deviation: the
                    // division and the square root keep the order.  The
                    // first of equal sums is kept, as in one pass over all
                    // starts.
                    float least = 0.0f;
                    const float* sums = S.data();
                    for (int from = 0, count; from < P; from += count) {
                        count = std::min(kStothersStarts, P - from);
                        stothersSums(events.data(), NEV, P, from, count, S.data());
                        for (int k = 0; k < count; ++k)
                            if (from + k == 0 || sums[k] < least) least = sums[k];
                    }
                    SD[static_cast<std::size_t>(first + r) * NCYC + (K - 1)] = sqrt(Real(least) / real(N));
                }
            });
            if (!done) break;
        }
    });
}

}  // namespace

void stothersRandomizations(Span<Real> RX, Span<Real> T, int N, int L1, int L2, int n, std::vector<Real>& SD,
                            const Speed& speed, FirstStop& stops) {
    if (!speed.plain) return fastRandomizations(RX, T, N, L1, L2, n, SD, speed.threads, stops);
    const int NCYC = L2 - L1 + 1;
    SD.assign(static_cast<std::size_t>(n) * NCYC, 0.0f);
    RunFlags shown{true, true};
    for (int r = 0; r < n; ++r) {
        // The 0/1 values are shuffled again over the fixed times; the
        // permutations accumulate.
        const bool done = stops.attempt(r, [&] {
            PERMUT(RX, N);
            STOTH1(RX, T, N, L1, L2, Span<Real>("SD", SD.data() + static_cast<std::size_t>(r) * NCYC, NCYC), shown,
                   speed);
        });
        if (!done) break;
    }
}

// ---------------------------------------------------------------------------
// The test.

namespace {

// Randomizations whose fits are held at once.
constexpr int kWave = 4096;

// The message of a refused cycle length, to the console only, and a pause.
void notAllowed(const char* message) {
    out.con("(/,A,/)", message);
    pause("Press <ENTER> to continue");
}

}  // namespace

void STOTH(int N, Span<Real> X, Span<Real> T, int NRAND, int ISKIP, RunFlags& flags, const Speed& speed) {
    const Real TOL = 1.0E-5f;
    out.both(
        "(/,' #############################################################',/,"
        "' # Stothers test for whether the times of events are regular #',/,"
        "' # within a stated period where the possible event times are #',/,"
        "' # those in the input series.  For example if the input data #',/,"
        "' # are (T(1),E(1)),(T(2),E(2)),...,(T(N),E(N)) where T(1) to #',/,"
        "' # T(N) are possible event times and E(I) = 0 for no event   #',/,"
        "' # 1 for an event then the test sees whether there is        #',/,"
        "' # evidence for a cycle given that events can only occur at  #',/,"
        "' # times T(1) to T(N).  Note that only integer cycle lengths #',/,"
        "' # are allowed.                                              #',/,"
        "' #############################################################',/)");
    pause("Press <ENTER> to Continue");

    int NEV = 0;
    for (int I = 1; I <= N; ++I) {
        if (X(I) == Real(1.0f)) {
            ++NEV;
        } else if (X(I) != Real(0.0f)) {
            return refuse(" Series to be analyzed must be 0 or 1!", "Press <ENTER> to Return to Menu");
        }
    }
    Values v;
    v << NEV;
    for (int I = 1; I <= N; ++I) v << T(I);
    out.both("(/,' Number of Events =',I5,2/,' Possible Event Times',/,(10F7.1))", v);
    pause("Press <ENTER> to continue");

    // Cycle lengths run from 2 to half the last possible time.
    const Real HALF = T(N) * 0.5f;
    if (HALF < Real(2.0f))
        return refuse(" Last possible time too small for a cycle length of 2!", "Press <ENTER> to Return to Menu");
    int L1, L2;
    Real A1 = 0.0f, A2 = 0.0f;
    while (true) {
        out.con("(/,A,$)", " 1st trial cycle length (integer)? ");
        readInto(A1);
        L1 = ifix(A1 + 0.5f);
        if (L1 < 2) {
            notAllowed(" Must be 2 or more!");
            continue;
        }
        if (real(L1) > HALF) {
            notAllowed(" Must not be more than half maximum time!");
            continue;
        }
        while (true) {
            out.con("(/,A,$)", " Last trial cycle length (integer)? ");
            readInto(A2);
            L2 = ifix(A2 + 0.5f);
            if (L2 < L1) {
                notAllowed(" Must not be less than 1st cycle length!");
            } else if (real(L2) > HALF) {
                notAllowed(" Must not be more than half maximum time!");
            } else {
                break;
            }
        }
        if (L2 - L1 + 1 > 100) {
            notAllowed(" More than 100 cycle lengths not allowed!");
            continue;
        }
        break;
    }
    const int NCYC = L2 - L1 + 1;

    Vec<Real> SD0("SD0", 100), SDLOW("SDLOW", 100), SDHIGH("SDHIGH", 100), SUM("SUM", 100), SS("SS", 100),
        P("P", 100), RX("RX", 5000);
    STOTH1(X, T, N, L1, L2, SD0, flags, speed);
    // The observed fits start every summary and count once.
    for (int I = 1; I <= NCYC; ++I) {
        SDLOW(I) = SDHIGH(I) = SUM(I) = SD0(I);
        SS(I) = SD0(I) * SD0(I);
        P(I) = 1.0f;
    }
    const int NPR = std::min(NCYC, 14);
    Values lengths;
    for (int K = 0; K < NPR; ++K) lengths << L1 + K;
    out.both(
        "(/,' RANDOMIZATIONS, WITH UP TO 14 FITTED STANDARD DEVIATIONS',/,'          Cycle lengths ',/,' Rand',14I5)",
        lengths);
    out.both("(' ',75('='))");

    for (int I = 1; I <= N; ++I) RX(I) = X(I);
    std::vector<Real> SD;
    Values row;
    for (int first = 2; first <= NRAND; first += kWave) {
        const int n = std::min(kWave, NRAND - first + 1);
        FirstStop stops;
        stothersRandomizations(RX, T, N, L1, L2, n, SD, speed, stops);
        // The fits are summed in the order of the randomizations.
        for (int r = 0; r < n; ++r) {
            stops.reach(r);
            const int IRAND = first + r;
            const Real* sd = SD.data() + static_cast<std::size_t>(r) * NCYC;
            if (listed(IRAND, ISKIP)) {
                row.clear();
                row << IRAND;
                for (int I = 1; I <= NPR; ++I) row << sd[I - 1];
                out.both("(I5,14F5.1)", row);
            }
            for (int I = 1; I <= NCYC; ++I) {
                const Real s = sd[I - 1];
                if (s < SDLOW(I)) SDLOW(I) = s;
                if (s > SDHIGH(I)) SDHIGH(I) = s;
                SUM(I) += s;
                SS(I) += s * s;
                if (s < SD0(I) + TOL) P(I) += 1.0f;
            }
        }
    }

    out.both(
        "(/,' SUMMARY OF RESULTS WITH GOODNESS OF FIT MEASURED BY THE',/,"
        "' STANDARD DEVIATION OF OBSERVED-EXPECTED EVENT TIMES',2/,"
        "'            Goodness   ----------- Randomization -----------',' % Signif.',/,"
        "'    Period    of fit      Mean        SD   Minimum   Maximum','     level',/,70('='))");
    const Real FN = real(NRAND);
    for (int I = 1; I <= NCYC; ++I) {
        P(I) = level(P(I), NRAND, SD0(I));
        const Real mean = SUM(I) / FN;
        // One data set has no spread; nor have fits that are all equal,
        // where rounding can leave the variance a little below zero.
        Real spread = 0.0f;
        if (NRAND > 1)
            spread = sqrt(checkedVariance((SS(I) - (SUM(I) * SUM(I)) / FN) / (FN - 1.0f), [&] {
                return "the randomized fits of period " + std::to_string(L1 + I - 1);
            }));
        out.both("(I10,6F10.2)", L1 + I - 1, SD0(I), mean, spread, SDLOW(I), SDHIGH(I), P(I));
        if (I == 15 || I == NCYC || (I - 15) % 20 == 0) pause("Press <ENTER> to continue");
    }
}

}  // namespace kx::ts
