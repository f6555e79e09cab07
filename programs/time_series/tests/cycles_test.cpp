// The periodogram, the gaps between events and the Stothers fits on small
// series, and the fast randomizations beside the plain ones.  Expected
// values come from the worked examples of the tests, from hand calculation,
// or from the independent model in reference/kxts_model.py
// (`kxts_model.py --stats period|gaps|stothers ...`).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "kxts.h"

namespace kx::ts {
namespace {

// The routines pause after their tables: with the console input at its end
// a pause returns at once.
const bool kNoInput = std::freopen("/dev/null", "r", stdin) != nullptr;

Vec<Real> values(const std::vector<float>& v, const char* name = "X") {
    Vec<Real> x(name, 5000);
    for (std::size_t i = 0; i < v.size(); ++i) x(static_cast<int>(i) + 1) = v[i];
    return x;
}

// A reproducible series of n values from the suite's own generator.
std::vector<float> noise(int n, int seed, float scale = 10.0f) {
    RandState s;
    s.seed(seed);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v) x = (RANDOM(s) * scale).f();
    return v;
}

// ---------------------------------------------------------------------------
// Periodogram

TEST(PERIOD, OrdinatesOfSmallSeries) {
    struct Case {
        std::vector<float> x, p;
        float ks;
    } cases[] = {
        // Two values: one ordinate, all of the variance, and no frequency
        // for the Kolmogorov-Smirnov statistic.
        {{2, 7}, {1.0f}, 0.0f},
        // Four values: KS = |1/1 - SZ(1)/SZ(1)| = 0 whatever the series.
        {{1, 4, 2, 8}, {0.295652151f, 0.704347789f}, 0.0f},
        // Eight values (model).
        {{3, 1, 4, 1, 5, 9, 2, 6}, {0.324897081f, 0.0614657849f, 0.592360735f, 0.0212766007f}, 0.271904707f},
    };
    for (const Case& c : cases) {
        const int N = static_cast<int>(c.x.size());
        Vec<Real> X = values(c.x), P("P", 500);
        Real KS;
        PERIOD(X, N, P, KS, 1);
        double sum = 0;
        for (int k = 1; k <= N / 2; ++k) {
            EXPECT_EQ(P(k).f(), c.p[k - 1]) << "N " << N << " k " << k;
            sum += P(k).f();
        }
        EXPECT_EQ(KS.f(), c.ks);
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

TEST(PERIOD, ProportionsOfAStandardizedSeriesSumToOne) {
    for (int N : {6, 50, 1000}) {
        Vec<Real> X = values(noise(N, 77)), P("P", 500);
        Real KS;
        PERIOD(X, N, P, KS, 1);
        double sum = 0;
        for (int k = 1; k <= N / 2; ++k) sum += P(k).f();
        EXPECT_NEAR(sum, 1.0, 1e-4) << N;
        EXPECT_GE(KS.f(), 0.0f);
        EXPECT_LE(KS.f(), 1.0f);
        // Without standardizing, the same values give the same ordinates.
        Vec<Real> P2("P", 500);
        Real KS2;
        PERIOD(X, N, P2, KS2, 0);
        for (int k = 1; k <= N / 2; ++k) EXPECT_EQ(P2(k).f(), P(k).f());
    }
}

TEST(PeriodTables, SeveralSeriesInOnePassGiveTheOrdinatesOfPeriod) {
    for (int N : {2, 4, 10, 64, 250}) {
        const PeriodTables tables(N);
        const int M = N / 2;
        std::vector<std::vector<float>> series;
        std::vector<const float*> rows;
        for (int s = 0; s < 11; ++s) {
            Vec<Real> X = values(noise(N, 100 + s));
            standardize(X, N);
            series.emplace_back(static_cast<std::size_t>(N));
            for (int I = 1; I <= N; ++I) series.back()[I - 1] = X(I).f();
        }
        for (const auto& s : series) rows.push_back(s.data());
        std::vector<Real> P(static_cast<std::size_t>(11) * M), KS(11);
        tables.ordinates(rows.data(), 11, P.data(), KS.data());
        for (int s = 0; s < 11; ++s) {
            Vec<Real> X = values(series[s]), Pw("P", 500);
            Real KSw;
            PERIOD(X, N, Pw, KSw, 0);
            for (int k = 1; k <= M; ++k) ASSERT_EQ(P[s * M + k - 1].f(), Pw(k).f()) << N << " " << s << " " << k;
            ASSERT_EQ(KS[s].f(), KSw.f());
        }
    }
}

// The whole test C both ways: the fast randomizations (draws and
// shuffles in chunks on threads, ordinates from the tables in batches)
// write exactly the text of the plain loop, leave the series in the same
// order and the generator in the same state, for any number of threads.
TEST(CYCLE1, FastPathWritesThePlainTextOnAnyNumberOfThreads) {
    struct Case {
        int N, IEQUAL, NRAND, ISKIP;
    } cases[] = {{41, 1, 300, 7}, {36, 0, 150, 10}, {2, 1, 20, 1}};
    for (const Case& c : cases) {
        const std::vector<float> x = noise(c.N, 5);
        Vec<Real> T("T", 5000);
        for (int I = 1; I <= c.N; ++I) T(I) = c.IEQUAL == 1 ? real(I) : real(I) + (noise(1, I)[0] / 20.0f);
        const auto run = [&](const Speed& speed, Vec<Real>& X, RandState& after) {
            RAND.seed(4321);
            RunFlags flags{true, true};
            testing::internal::CaptureStdout();
            CYCLE1(X, T, c.N, c.NRAND, c.IEQUAL, c.ISKIP, flags, speed);
            after = RAND;
            return testing::internal::GetCapturedStdout();
        };
        Vec<Real> Xp = values(x);
        RandState plainState;
        const std::string plain = run(Speed{true, 1}, Xp, plainState);
        EXPECT_NE(plain.find(" Irand   KS-stat"), std::string::npos);
        for (int threads : {1, 2, 3, 8}) {
            Vec<Real> Xf = values(x);
            RandState fastState;
            EXPECT_EQ(run(Speed{false, threads}, Xf, fastState), plain) << c.N << " on " << threads;
            for (int I = 1; I <= c.N; ++I) ASSERT_EQ(Xf(I).f(), Xp(I).f());
            EXPECT_EQ(fastState.word1, plainState.word1);
            EXPECT_EQ(fastState.word2, plainState.word2);
            EXPECT_EQ(fastState.word3, plainState.word3);
        }
    }
}

TEST(ShuffleChunks, TheShufflesOfPermutOneAfterTheOther) {
    const int N = 23, n = 100;
    std::vector<float> x = noise(N, 3);
    // The reference: PERMUT on the whole vector, randomization after
    // randomization.
    RAND.seed(55);
    Vec<Real> X = values(x);
    std::vector<float> want;
    for (int r = 0; r < n; ++r) {
        PERMUT(Span<Real>(X), N);
        for (int I = 1; I <= N; ++I) want.push_back(X(I).f());
    }
    const RandState after = RAND;
    for (int chunk : {1, 7, 64, 200})
        for (int threads : {1, 3, 8}) {
            RAND.seed(55);
            Vec<Real> Y = values(x);
            std::vector<float> got(want.size());
            FirstStop stops;
            shuffleChunks(Y, N, n, chunk, threads, 0, stops, [&](int first, int m, const float* rows) {
                std::copy(rows, rows + m * N, got.begin() + first * N);
            });
            ASSERT_EQ(got, want) << chunk << " " << threads;
            for (int I = 1; I <= N; ++I) ASSERT_EQ(Y(I).f(), X(I).f());
            EXPECT_EQ(RAND.word1, after.word1);
            EXPECT_EQ(RAND.word2, after.word2);
            EXPECT_EQ(RAND.word3, after.word3);
        }
}

// ---------------------------------------------------------------------------
// Times between events

TEST(ORDER, GapsOfTheWorkedExample) {
    // Events at 2, 5, 6 and 10 of times 1..10: gaps 3, 1, 4; mean 8/3;
    // SD = SQRT((26 - 64/3) / 2) = 1.5275.
    Vec<Real> E = values({0, 1, 0, 0, 1, 1, 0, 0, 0, 1}, "E"), T("T", 5000), ORD("ORD", 5000);
    for (int I = 1; I <= 10; ++I) T(I) = real(I);
    Real GAPM, GAPSD;
    ORDER(10, 4, T, E, ORD, GAPM, GAPSD);
    EXPECT_EQ(ORD(1).f(), 1.0f);
    EXPECT_EQ(ORD(2).f(), 3.0f);
    EXPECT_EQ(ORD(3).f(), 4.0f);
    EXPECT_EQ(GAPM.f(), 2.66666675f);
    EXPECT_EQ(GAPSD.f(), 1.52752519f);
}

TEST(ORDER, EqualGapsWhoseVarianceRoundsBelowZeroHaveNoSpread) {
    // Gaps of 1153434 / 2**20 (1.1000004) at times 8, 8 + g, ...: the sum
    // of squares less the square of the sum over 3 is -1.2E-7 in single
    // precision.
    const float g = 1153434.0f / 1048576.0f;
    Vec<Real> E = values({1, 1, 1, 1}, "E"), T = values({8, 8 + g, 8 + 2 * g, 8 + 3 * g}, "T"), ORD("ORD", 5000);
    Real GAPM, GAPSD;
    ORDER(4, 4, T, E, ORD, GAPM, GAPSD);
    EXPECT_EQ(GAPM.f(), g);
    EXPECT_EQ(GAPSD.f(), 0.0f);
}

TEST(ORDER, TimesThatDoNotIncreaseGiveNegativeGapsSortedFirst) {
    Vec<Real> E = values({1, 1, 1}, "E"), T = values({5, 2, 9}, "T"), ORD("ORD", 5000);
    Real GAPM, GAPSD;
    ORDER(3, 3, T, E, ORD, GAPM, GAPSD);
    EXPECT_EQ(ORD(1).f(), -3.0f);
    EXPECT_EQ(ORD(2).f(), 7.0f);
    EXPECT_EQ(GAPM.f(), 2.0f);
    EXPECT_EQ(GAPSD.f(), std::sqrt(50.0f));  // (9 + 49 - 16 / 2) / 1
}

// ---------------------------------------------------------------------------
// Stothers fits

TEST(STOTH1, BestFitsOfTheWorkedExample) {
    // Times 1..10, events at 2, 5 and 8: period 3 fits exactly from T0 = 2
    // (the starts 0 and 1 give SQRT(3/10)); period 2 gives 0.32 and 0.45.
    Vec<Real> X = values({0, 1, 0, 0, 1, 0, 0, 1, 0, 0}), T("T", 5000), SD("SD", 100);
    for (int I = 1; I <= 10; ++I) T(I) = real(I);
    for (bool plain : {true, false}) {
        RunFlags shown{true, true};
        STOTH1(X, T, 10, 2, 3, SD, shown, Speed{plain, 1});
        EXPECT_EQ(SD(1).f(), 0.316227764f);  // SQRT(1/10): start 0, one event off by 1
        EXPECT_EQ(SD(2).f(), 0.0f);
    }
    // The observed tables: every start of every period, then the best fits.
    RunFlags first;
    testing::internal::CaptureStdout();
    STOTH1(X, T, 10, 2, 3, SD, first);
    const std::string table = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(first.stothersShown);
    EXPECT_NE(table.find("         2         0      0.32\r\n         2         1      0.45\r\n"
                         "         3         0      0.55\r\n         3         1      0.55\r\n"
                         "         3         2      0.00\r\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("       2    0.3       3    0.0\r\n"), std::string::npos) << table;
    testing::internal::CaptureStdout();
    STOTH1(X, T, 10, 2, 3, SD, first);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(StothersSums, AnEventBeforeTheStartKeepsItsNegativeRemainder) {
    // An event at time 1, period 10, start 8: (1 - 8) leaves -7, counted
    // as 49, not as the 3 of the nearer expected time -2.
    const float events[] = {1.0f};
    std::vector<float> S(kStothersStarts);
    stothersSums(events, 1, 10, 0, 10, S.data());
    EXPECT_EQ(S[8], 49.0f);
    EXPECT_EQ(S[1], 0.0f);
    EXPECT_EQ(S[0], 1.0f);
    EXPECT_EQ(S[6], 25.0f);  // remainder 5 = P - 5: folded or not, 25
    EXPECT_EQ(S[7], 36.0f);
}

// The sum of squared deviations of the events X(I) = 1 from period P and
// start T0, visiting every possible time.
float sumOverEveryTime(Vec<Real>& X, Vec<Real>& T, int N, int P, int T0) {
    Real sum = 0.0f;
    for (int I = 1; I <= N; ++I) {
        if (X(I) != Real(1.0f)) continue;
        Real D = amod(T(I) - real(T0), real(P));
        if (D >= real(P) - D) D = real(P) - D;
        sum += D * D;
    }
    return sum.f();
}

// Sums over the events alone equal the sums over every possible time, for
// whole times (the fast remainders), fractional times and negative times,
// whether the starts of a period are summed in one piece or in two.
TEST(StothersSums, EventsAloneGiveTheSumsOfEveryTime) {
    struct Case {
        float offset, step;
    } cases[] = {{1000.0f, 1.0f}, {0.0f, 1.0f}, {0.25f, 0.75f}, {-30.0f, 1.0f}, {3.0f, 2.5f}};
    for (const Case& c : cases) {
        const int N = 120, L1 = 2, L2 = 40;
        Vec<Real> X("X", 5000), T("T", 5000);
        std::vector<float> u = noise(N, 31, 1.0f), events;
        for (int I = 1; I <= N; ++I) {
            T(I) = c.offset + c.step * real(I);
            X(I) = u[I - 1] < 0.3f ? 1.0f : 0.0f;
            if (X(I) == Real(1.0f)) events.push_back(T(I).f());
        }
        const int NEV = static_cast<int>(events.size());
        std::vector<float> S(kStothersStarts), lo(kStothersStarts), hi(kStothersStarts);
        for (int P = L1; P <= L2; ++P) {
            const int half = P / 2;
            stothersSums(events.data(), NEV, P, 0, P, S.data());
            stothersSums(events.data(), NEV, P, 0, half, lo.data());
            stothersSums(events.data(), NEV, P, half, P - half, hi.data());
            for (int T0 = 0; T0 < P; ++T0) {
                const float want = sumOverEveryTime(X, T, N, P, T0);
                ASSERT_EQ(S[T0], want) << c.offset << " P " << P << " T0 " << T0;
                ASSERT_EQ(T0 < half ? lo[T0] : hi[T0 - half], want) << c.offset << " P " << P << " T0 " << T0;
            }
        }
    }
}

// The last starts of the largest period an answer can give: no start or
// lane position passes the top of the integers.
TEST(StothersSums, StartsAtTheTopOfTheIntegers) {
    const int P = 2147483647, count = 37, from = P - count;
    const int N = 3;
    Vec<Real> X("X", 5000), T("T", 5000);
    const float times[N] = {1.0e9f, 3.0e9f, 4.0e9f};
    std::vector<float> events;
    for (int I = 1; I <= N; ++I) {
        T(I) = times[I - 1];
        X(I) = 1.0f;
        events.push_back(times[I - 1]);
    }
    std::vector<float> S(kStothersStarts);
    stothersSums(events.data(), N, P, from, count, S.data());
    for (int k = 0; k < count; ++k) ASSERT_EQ(S[k], sumOverEveryTime(X, T, N, P, from + k)) << k;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KX_TEST_ADDRESS_SANITIZER 1
#endif

#ifndef KX_TEST_ADDRESS_SANITIZER
// The address space the process has mapped, in bytes.
long long mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::atoll(line.c_str() + 7) * 1024LL;
    return -1;
}

// A hundred periods of about a million: the fits of the observed events
// and of a randomization are found within 128 MB more address space (the
// sums of all periods at once would take 400 MB).  Ends the process: 0 when
// the fits were made.
[[noreturn]] void fitLongPeriodsInLittleRoom() {
    const int N = 10, L2 = 1000000, L1 = L2 - 99;
    Vec<Real> X("X", 5000), T("T", 5000), SD("SD", 100);
    for (int I = 1; I <= N; ++I) {
        T(I) = real(I * 200000);
        X(I) = I % 3 == 0 ? 1.0f : 0.0f;
    }
    const long long mapped = mappedBytes();
    const rlimit room{static_cast<rlim_t>(mapped + (128LL << 20)), static_cast<rlim_t>(mapped + (128LL << 20))};
    if (mapped < 0 || setrlimit(RLIMIT_AS, &room) != 0) std::exit(3);
    RunFlags shown{true, true};
    STOTH1(X, T, N, L1, L2, SD, shown, Speed{false, 1});
    std::vector<Real> SDr;
    RAND.seed(5);
    FirstStop stops;
    stothersRandomizations(X, T, N, L1, L2, 1, SDr, Speed{false, 1}, stops);
    std::exit(SDr.size() == 100 ? 0 : 4);
}

// Without the address sanitizer, which maps its own shadow of the whole
// memory.
TEST(StothersDeathTest, LongPeriodsAreFittedInLittleRoom) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fitLongPeriodsInLittleRoom(), ::testing::ExitedWithCode(0), "");
}
#endif

// The fits of n randomizations of the 0/1 values X(1..N) from the seed;
// RX is left as the last of them.
struct Fits {
    Vec<Real> RX{"RX", 5000};
    std::vector<Real> SD;
    FirstStop stops;
    RandState after;
    Fits(const Vec<Real>& X, Vec<Real>& T, int N, int L1, int L2, int n, int seed, const Speed& speed) {
        RAND.seed(seed);
        for (int I = 1; I <= N; ++I) RX(I) = X(I);
        stothersRandomizations(RX, T, N, L1, L2, n, SD, speed, stops);
        after = RAND;
    }
};

TEST(StothersRandomizations, FastPathGivesThePlainNumbersOnAnyNumberOfThreads) {
    const int N = 300, L1 = 3, L2 = 45, n = 29, NCYC = L2 - L1 + 1;
    Vec<Real> X("X", 5000), T("T", 5000);
    std::vector<float> u = noise(N, 8, 1.0f);
    for (int I = 1; I <= N; ++I) {
        T(I) = real(1000 + I);
        X(I) = u[I - 1] < 0.15f ? 1.0f : 0.0f;
    }
    const Fits plain(X, T, N, L1, L2, n, 77, Speed{true, 1});
    for (int threads : {1, 2, 3, 8}) {
        const Fits fast(X, T, N, L1, L2, n, 77, Speed{false, threads});
        ASSERT_EQ(fast.SD.size(), static_cast<std::size_t>(n) * NCYC);
        for (std::size_t i = 0; i < plain.SD.size(); ++i)
            ASSERT_EQ(fast.SD[i].f(), plain.SD[i].f()) << threads << " " << i;
        for (int I = 1; I <= N; ++I) ASSERT_EQ(fast.RX(I).f(), plain.RX(I).f());
        EXPECT_EQ(fast.after.word1, plain.after.word1);
        EXPECT_EQ(fast.after.word2, plain.after.word2);
        EXPECT_EQ(fast.after.word3, plain.after.word3);
    }
}

// An event moved onto an infinite time makes its fits not-a-numbers, whose
// square root ends the run: the fast path records the stop against the same
// randomization as the plain loop on any number of threads, with the same
// fits before it.
TEST(StothersRandomizations, AnErrorStopIsRecordedAgainstTheFirstFailedRandomization) {
    const int N = 40, L1 = 2, L2 = 9, n = 300, NCYC = L2 - L1 + 1;
    Vec<Real> X("X", 5000), T("T", 5000);
    for (int I = 1; I <= N; ++I) {
        T(I) = real(I);
        X(I) = I % 9 == 0 ? 1.0f : 0.0f;
    }
    T(N) = Real(std::numeric_limits<float>::infinity());
    const Fits plain(X, T, N, L1, L2, n, 5, Speed{true, 1});
    // Late enough for several chunks of the fast path before it.
    ASSERT_TRUE(plain.stops.failed());
    const std::int64_t first = plain.stops.first();
    ASSERT_GT(first, 20);
    for (int threads : {1, 2, 3, 8}) {
        const Fits fast(X, T, N, L1, L2, n, 5, Speed{false, threads});
        EXPECT_EQ(fast.stops.first(), first) << threads;
        for (std::size_t i = 0; i < static_cast<std::size_t>(first) * NCYC; ++i)
            ASSERT_EQ(fast.SD[i].f(), plain.SD[i].f()) << threads << " " << i;
    }
}

}  // namespace
}  // namespace kx::ts
