// Memory that cannot be had.  The run ends with the error stop that says
// so, in the user's words and never with an abort; a helper that cannot
// have the memory for its work hands its item back to the calling thread;
// where the calling thread cannot have memory, the helpers are let go
// (their stacks given back) and the run goes on as on one core; code that
// can do with less is told instead.  And the helpers' stacks: the size of
// their work, whatever the system's default.
//
// Each case runs in a child process: a run that ends, a limit set, a crew
// let go are for good.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <latch>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "errorstop.h"
#include "in_child.h"
#include "io.h"
#include "memory.h"
#include "sanitizer.h"
#include "threads.h"

namespace kx::memorytest {

using kx::testing::Ended;
using kx::testing::inChild;
using kx::testing::kAddressSanitizer;

void line(const std::string& text) { consoleOut().write(text + "\r\n"); }

// A request that no system grants (2**60 bytes).
void* volatile kept = nullptr;
std::size_t volatile tooMuch = std::size_t{1} << 60;
[[gnu::noinline]] void askTooMuch() { kept = ::operator new(tooMuch); }

// Waits until `done` holds, a few seconds at most.
template <class Done>
bool waitUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done())
        if (std::chrono::steady_clock::now() > end) return false;
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

// ---------------------------------------------------------------------------
// The error stop: the report's one line, in the words of what the memory
// was for where the program has said so, and status 2; in an item of work
// spread over threads, in its place among the items.

TEST(Memory, ARequestNoSystemGrantsEndsTheRunWithTheReport) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator ends the process itself";
    struct Case {
        const char* what;  // MemoryFor's words, or none
        const char* report;
    } cases[] = {
        {nullptr, "*ERR* ME-01 The memory needed could not be had\r\n"},
        {"the test", "*ERR* ME-01 The memory needed for the test could not be had\r\n"},
        {"the confidence limits", "*ERR* ME-01 The memory needed for the confidence limits could not be had\r\n"},
    };
    for (const Case& c : cases) {
        const Ended e = inChild([&] {
            line("before");
            if (c.what) {
                const MemoryFor memory(c.what);
                askTooMuch();
            } else {
                askTooMuch();
            }
            line("after");
        });
        EXPECT_EQ(e.status, 2) << c.report;
        EXPECT_EQ(e.console, std::string("before\r\n") + c.report);
    }
    // A prompt left open: the report starts a line of its own.
    const Ended prompt = inChild([] {
        consoleOut().write(" How many? ");
        askTooMuch();
    });
    EXPECT_EQ(prompt.console, " How many? \r\n*ERR* ME-01 The memory needed could not be had\r\n");
}

TEST(Memory, AnItemThatCannotHaveItsMemoryEndsTheRunInItsPlace) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator ends the process itself";
    for (int threads : {1, 2, 8}) {
        const Ended e = inChild([&] {
            const MemoryFor memory("the test");
            FirstStop stops;
            onThreads(
                threads, 40, [] { return 0; },
                [&](std::int64_t k, int&) {
                    if (k == 17) askTooMuch();
                },
                stops);
            for (std::int64_t k = 0; k < 40; ++k) {
                stops.reach(k);
                line("item " + std::to_string(k));
            }
        });
        std::string want;
        for (int k = 0; k < 17; ++k) want += "item " + std::to_string(k) + "\r\n";
        want += "*ERR* ME-01 The memory needed for the test could not be had\r\n";
        EXPECT_EQ(e.status, 2) << threads;
        EXPECT_EQ(e.console, want) << threads;
    }
}

// Code that asks for more than it needs is refused instead, and work made
// for several members is made for one: the team then has one member.
TEST(Memory, CodeThatCanDoWithLessIsRefusedAndDoesWithLess) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator ends the process itself";
    const Ended e = inChild([] {
        try {
            const MemoryMayFail mayFail;
            askTooMuch();
            line("granted");
        } catch (const std::bad_alloc&) {
            line("refused");
        }
        int members = 4;
        const int made = madeForMembers(members, [](int m) {
            if (m > 1) askTooMuch();
            return m;
        });
        line("made for " + std::to_string(made) + ", members " + std::to_string(members));
        Team team(4);
        std::vector<int> scratch = team.madeForMembers([](int m) {
            if (m > 1) askTooMuch();
            return std::vector<int>(static_cast<std::size_t>(m));
        });
        std::atomic<int> done{0}, outside{0};
        team.run(100, [&](int, int member) {
            outside += member >= static_cast<int>(scratch.size());
            ++done;
        });
        line("team of " + std::to_string(team.size()) + ", " + std::to_string(done.load()) + " done, " +
             std::to_string(outside.load()) + " outside its scratch");
    });
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.console, "refused\r\nmade for 1, members 1\r\nteam of 1, 100 done, 0 outside its scratch\r\n");
}

// ---------------------------------------------------------------------------
// A helper that cannot have the memory for its work (its scratch, or what
// an item asks for) hands the item it holds back and leaves the crew; the
// calling thread works it.  Every item is worked once to its end.

TEST(Crew, AHelperThatCannotHaveMemoryHandsItsItemBack) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator ends the process itself";
    // Every item once: the first four wait until four are at work, so that
    // each helper takes one; a helper's first asks for too much.
    const Ended team = inChild([] {
        std::vector<std::atomic<int>> done(40);
        std::atomic<int> started{0}, onCaller{0};
        Team(4).run(40, [&](int task, int member) {
            if (++started <= 4) waitUntil([&] { return started.load() >= 4; });
            if (member != 0) askTooMuch();
            ++done[static_cast<std::size_t>(task)];
            onCaller += member == 0;
        });
        int once = 0;
        for (auto& d : done) once += d.load() == 1;
        // A helper that has left the work ends a moment later.
        waitUntil([] { return detail::helpersServing() == 0; });
        line(std::to_string(once) + " worked once, " + std::to_string(onCaller.load()) + " on the caller, helpers left " +
             std::to_string(detail::helpersServing()));
    });
    EXPECT_EQ(team.status, 0);
    EXPECT_EQ(team.console, "40 worked once, 40 on the caller, helpers left 0\r\n");

    // Scratch that a helper cannot have.  The calling thread makes its own
    // once, though it comes to the work again for the items handed back:
    // scratch is made once a thread at most (the programs keep a place for
    // each thread's).
    const Ended scratch = inChild([] {
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> done(40);
        std::atomic<int> started{0}, made{0};
        onThreads(
            4, 40,
            [&] {
                ++made;
                if (std::this_thread::get_id() != caller) askTooMuch();
                return 0;
            },
            [&](std::int64_t k, int&) {
                if (++started <= 1) waitUntil([] { return detail::helpersServing() == 0; });
                ++done[static_cast<std::size_t>(k)];
            });
        int once = 0;
        for (auto& d : done) once += d.load() == 1;
        line(std::to_string(once) + " worked once, scratch made " + std::to_string(made.load()) +
             " times, helpers left " + std::to_string(detail::helpersServing()));
    });
    EXPECT_EQ(scratch.status, 0);
    EXPECT_EQ(scratch.console, "40 worked once, scratch made 4 times, helpers left 0\r\n");

    // Scratch made by member number: a making that fails for want of
    // memory on the calling thread, while helpers are at work, leaves its
    // item, and the calling thread makes its scratch again (for member 0,
    // never for a number beyond the members) once they have left.
    const Ended byMember = inChild([] {
        std::vector<std::atomic<int>> done(40);
        std::atomic<int> madeFor[4] = {}, beyond{0};
        std::atomic<bool> failed{false};
        onThreads(
            4, 40,
            [&](int member) {
                if (member < 0 || member >= 4) {
                    ++beyond;
                    return 0;
                }
                ++madeFor[member];
                if (member == 0 && !failed.exchange(true)) {
                    waitUntil([] { return detail::helpersServing() > 0; });
                    throw std::bad_alloc();
                }
                return member;
            },
            [&](std::int64_t k, int&) {
                // The helpers hold their first items until the calling
                // thread has tried to make its scratch, so that it has an
                // item to take.
                waitUntil([&] { return failed.load(); });
                ++done[static_cast<std::size_t>(k)];
            });
        int once = 0;
        for (auto& d : done) once += d.load() == 1;
        line(std::to_string(once) + " worked once, member 0 made " + std::to_string(madeFor[0].load()) +
             " times, beyond the members " + std::to_string(beyond.load()));
    });
    EXPECT_EQ(byMember.status, 0);
    EXPECT_EQ(byMember.console, "40 worked once, member 0 made 2 times, beyond the members 0\r\n");

    // Work handed apart, taken by a helper.
    const Ended apart = inChild([] {
        const std::thread::id caller = std::this_thread::get_id();
        FirstStop stops;
        std::atomic<int> done{0}, tried{0};
        {
            Alongside work(stops, 0, [&] {
                if (std::this_thread::get_id() != caller) {
                    ++tried;
                    askTooMuch();
                }
                ++done;
            });
            waitUntil([&] { return tried.load() > 0; });
        }
        line(std::to_string(tried.load()) + " tried apart, worked " + std::to_string(done.load()) +
             (stops.failed() ? ", failed" : ""));
    });
    EXPECT_EQ(apart.status, 0);
    EXPECT_EQ(apart.console, "1 tried apart, worked 1\r\n");
}

// ---------------------------------------------------------------------------
// The calling thread short of memory: under a limit on the address space
// that leaves room only once the helpers' stacks are given back, the
// request is granted and the run goes on without helpers.

// The address space this process holds, in bytes.
rlim_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

bool limitAddressSpace(rlim_t bytes) {
    struct rlimit r;
    if (getrlimit(RLIMIT_AS, &r) != 0) return false;
    r.rlim_cur = bytes;
    return setrlimit(RLIMIT_AS, &r) == 0;
}

TEST(Crew, TheCallerShortOfMemoryLetsTheHelpersGo) {
    if (kAddressSanitizer) GTEST_SKIP() << "no address space limit under the address sanitizer";
    constexpr std::size_t kAsked = std::size_t{2} << 20;
    // Between pieces of work: the helpers wait for work, and end at once.
    const Ended between = inChild([&] {
        std::latch all(8);
        Team(8).run(8, [&](int, int) { all.arrive_and_wait(); });
        const int before = detail::helpersServing();
        if (!limitAddressSpace(addressSpace() + (std::size_t{1} << 20))) _exit(9);
        std::vector<char> big(kAsked, 1);
        std::atomic<int> done{0};
        onThreads(8, 1000, [&](std::int64_t) { ++done; });
        line("helpers " + std::to_string(before) + ", then " + std::to_string(detail::helpersServing()) + "; " +
             std::to_string(big.size() >> 20) + " MB granted; " + std::to_string(done.load()) + " done");
    });
    EXPECT_EQ(between.status, 0);
    EXPECT_EQ(between.console, "helpers 7, then 0; 2 MB granted; 1000 done\r\n");

    // Inside a piece of work, the helpers at work on it: the calling
    // thread leaves its item, and works it again once they have left.
    const Ended inside = inChild([&] {
        std::latch all(4);
        Team team(4);
        team.run(4, [&](int, int) { all.arrive_and_wait(); });  // the helpers started
        if (!limitAddressSpace(addressSpace() + (std::size_t{3} << 19))) _exit(9);
        std::atomic<bool> arrived[4] = {}, finished{false}, left{false};
        std::atomic<int> granted{0};
        std::latch together(4);
        team.run(4, [&](int task, int member) {
            if (!arrived[task].exchange(true)) together.arrive_and_wait();
            if (member != 0) {
                // At work until the calling thread has its memory or has
                // left its item.
                waitUntil([&] { return finished.load() || left.load(); });
                return;
            }
            struct Leaving {
                std::atomic<bool>& left;
                bool done = false;
                ~Leaving() {
                    if (!done) left = true;
                }
            } leaving{left};
            std::vector<char> big(kAsked, 1);
            granted += big.size() == kAsked;
            leaving.done = true;
            finished = true;
        });
        line(std::string(left ? "left, " : "not left, ") + std::to_string(granted.load()) + " granted, helpers " +
             std::to_string(detail::helpersServing()));
    });
    EXPECT_EQ(inside.status, 0);
    EXPECT_EQ(inside.console, "left, 1 granted, helpers 0\r\n");
}

// ---------------------------------------------------------------------------
// A helper's stack: the size of its work, not the system's default for a
// thread (the stack limit, 8 MB as a rule).  The deepest work of a helper,
// an error stop whose report reads the debug information and spells out
// the routines' names, fits a quarter of it.

TEST(Crew, AHelpersStackIsTheSizeOfItsWork) {
    std::latch together(2);
    std::size_t helperStack = 0;
    Team(2).run(2, [&](int, int member) {
        together.arrive_and_wait();
        if (member == 0) return;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
        pthread_attr_getstacksize(&attr, &helperStack);
        pthread_attr_destroy(&attr);
    });
    ASSERT_GT(helperStack, 0u);
    EXPECT_LE(helperStack, detail::helperStackBytes() + 4096);
    EXPECT_LE(helperStack, std::size_t{1} << 20);
}

[[gnu::noinline]] void failOnAHelperWithAVeryLongNameForTheReportToSpellOut(int member) {
    line("failing on member " + std::to_string(member));
    errorStop(ErrorCode::Bounds, "the item's fault");
}

TEST(Crew, TheDeepestWorkOfAHelperFitsAQuarterOfItsStack) {
    const std::size_t quarter = detail::helperStackBytes() / 4;
    const Ended e = inChild([&] {
        // The child starts a crew of its own, on stacks of a quarter.
        detail::setHelperStackBytes(quarter);
        std::atomic<bool> failed{false};
        Team(2).run(2, [&](int task, int member) {
            if (task == 0) {
                waitUntil([&] { return failed.load(); });
                return;
            }
            struct Failed {
                std::atomic<bool>& failed;
                ~Failed() { failed = true; }
            } mark{failed};
            failOnAHelperWithAVeryLongNameForTheReportToSpellOut(member);
        });
    });
    EXPECT_EQ(e.status, 2) << e.console;
    EXPECT_EQ(e.console.rfind("failing on member 1\r\n*ERR* AB-01 the item's fault\r\n", 0), 0u) << e.console;
    EXPECT_NE(e.console.find("(failOnAHelperWithAVeryLongNameForTheReportToSpellOut)"), std::string::npos)
        << e.console;
}

}  // namespace kx::memorytest
