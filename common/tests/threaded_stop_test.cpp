// The error stop inside work spread over threads: whatever the number of
// threads and the order in which items fail, the run writes what a loop
// over the items one after the other writes (every result before the first
// failed item, nothing after it) and then the report of that item, exit
// status 2.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "errorstop.h"
#include "in_child.h"
#include "io.h"
#include "shuffles.h"
#include "threads.h"

namespace kx::threadedstop {

using kx::testing::Ended;
using kx::testing::inChild;

void line(const std::string& text) { consoleOut().write(text + "\r\n"); }

std::string lines(const char* what, int from, int to) {
    std::string text;
    for (int k = from; k <= to; ++k) text += std::string(what) + " " + std::to_string(k) + "\r\n";
    return text;
}

// The routine an item fails in, and the routine that takes the results.
[[gnu::noinline]] void failItem(std::int64_t k) { errorStop(ErrorCode::Bounds, "item " + std::to_string(k)); }

// Items 5, 6 and 7 of 64 fail together, the later ones first; the results
// are taken in order.
[[gnu::noinline]] void takeItemsInOrder(int threads) {
    const std::int64_t n = 64;
    std::latch together(3);
    FirstStop stops;
    onThreads(
        threads, n, [] { return 0; },
        [&](std::int64_t k, int&) {
            if (k >= 5 && k <= 7) {
                together.arrive_and_wait();
                std::this_thread::sleep_for(std::chrono::milliseconds(30 * (7 - k)));
                failItem(k);
            }
        },
        stops);
    for (std::int64_t k = 0; k < n; ++k) {
        stops.reach(k);
        line("item " + std::to_string(k));
    }
}

// The report's routine lines: those of the failed work, then those of the
// thread that took the results, each once.
void expectRoutines(const std::string& console, const std::string& worker, const std::string& taker) {
    const std::size_t w = console.find("(" + worker + ")"), t = console.find("(" + taker + ")");
    ASSERT_NE(w, std::string::npos) << console;
    ASSERT_NE(t, std::string::npos) << console;
    EXPECT_LT(w, t) << console;
    EXPECT_EQ(console.find("(" + taker + ")", t + 1), std::string::npos) << console;
}

TEST(ThreadedStop, SeveralItemsFailAtOnceAndTheFirstInOrderEndsTheRun) {
    for (int threads : {4, 8}) {
        const Ended e = inChild([&] { takeItemsInOrder(threads); });
        EXPECT_EQ(e.status, 2) << threads;
        const std::string want = lines("item", 0, 4) + "*ERR* AB-01 item 5\r\n";
        ASSERT_EQ(e.console.substr(0, want.size()), want) << threads << "\n" << e.console;
        // Only routine lines after the report line.
        for (std::size_t at = want.size(); at < e.console.size(); at = e.console.find('\n', at) + 1)
            ASSERT_EQ(e.console.compare(at, 14, "      at line "), 0) << e.console;
        expectRoutines(e.console, "failItem", "takeItemsInOrder");
    }
}

// The statistics of randomizations 37, 45 and 120 fail; take lists each
// randomization it receives.
[[gnu::noinline]] void takeRandomizationsInOrder(int threads) {
    const int N = 10, NRAND = 200;
    Vec<Real> X("X", N);
    for (int I = 1; I <= N; ++I) X(I) = real(I);
    RandState s;
    s.seed(99);
    Shuffles<Real> shuffles(N, NRAND, ShufflePlan{threads, 16, 1});
    shuffles.run(
        s, X,
        [&](int, const Arrangements<Real>& b) {
            if (b.first == 37 || b.first == 45 || b.first == 120) failItem(b.first);
        },
        [&](int, int IRAND) { line("IRAND " + std::to_string(IRAND)); });
}

TEST(ThreadedStop, ShufflesTakeEveryRandomizationBeforeTheFirstFailedOne) {
    for (int threads : {1, 2, 8}) {
        const Ended e = inChild([&] { takeRandomizationsInOrder(threads); });
        EXPECT_EQ(e.status, 2) << threads;
        const std::string want = lines("IRAND", 2, 36) + "*ERR* AB-01 item 37\r\n";
        ASSERT_EQ(e.console.substr(0, want.size()), want) << threads << "\n" << e.console;
        expectRoutines(e.console, "failItem", "takeRandomizationsInOrder");
    }
}

// Without a record of its own, work spread over threads ends the run once
// every item is done, with the report of the first failed item, although
// the later ones fail first: a Team, and the forms of onThreads without a
// record.
void failTogether(std::latch& together, std::int64_t k, std::int64_t last) {
    together.arrive_and_wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(30 * (last - k)));
    failItem(k);
}

TEST(ThreadedStop, WorkWithoutARecordEndsWithTheFirstFailedItem) {
    for (int threads : {4, 8}) {
        const Ended team = inChild([&] {
            line("before");
            Team t(threads);
            std::latch together(3);
            t.run(50, [&](int task, int) {
                if (task == 10 || task == 30 || task == 49) failTogether(together, task, 49);
            });
            line("after");
        });
        EXPECT_EQ(team.status, 2) << threads;
        EXPECT_EQ(team.console.rfind("before\r\n*ERR* AB-01 item 10\r\n", 0), 0u) << team.console;
        EXPECT_EQ(team.console.find("after"), std::string::npos) << team.console;

        const Ended items = inChild([&] {
            std::latch together(3);
            onThreads(threads, 100, 4, [&](std::int64_t k, float*) {
                if (k == 13 || k == 14 || k == 15) failTogether(together, k, 15);
            });
            line("after");
        });
        EXPECT_EQ(items.status, 2) << threads;
        EXPECT_EQ(items.console.rfind("*ERR* AB-01 item 13\r\n", 0), 0u) << items.console;
        EXPECT_EQ(items.console.find("after"), std::string::npos) << items.console;
    }
}

// The record itself: the least item wins whatever the order the failures
// come in; items after a known failure are not worked, those before it are.
TEST(FirstStop, KeepsTheLeastFailedItemAndSkipsTheItemsAfterIt) {
    FirstStop stops;
    EXPECT_FALSE(stops.failed());
    bool ran = false;
    EXPECT_TRUE(stops.attempt(3, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(stops.attempt(40, [] { failItem(40); }));
    EXPECT_EQ(stops.first(), 40);
    EXPECT_FALSE(stops.attempt(12, [] { failItem(12); }));
    EXPECT_EQ(stops.first(), 12);
    ran = false;
    EXPECT_FALSE(stops.attempt(20, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(stops.attempt(11, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    // A failure caught inside an attempt of another record stays there.
    FirstStop inner;
    EXPECT_TRUE(stops.attempt(5, [&] { inner.attempt(1, [] { failItem(1); }); }));
    EXPECT_EQ(inner.first(), 1);
    EXPECT_EQ(stops.first(), 12);
    stops.reach(11);  // before the failed item: the run goes on
    const Ended e = inChild([&] { stops.reach(12); });
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.console.rfind("*ERR* AB-01 item 12\r\n", 0), 0u) << e.console;
}

}  // namespace kx::threadedstop
