// The team of threads and the randomizations spread over it: whatever the
// number of threads and the way the work is cut, every task runs once, and
// the arrangements, the order of the results and the random stream are
// those of a plain loop of PERMUT.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "expect_stop.h"
#include "in_child.h"
#include "threads.h"
#include "random.h"
#include "shuffles.h"

namespace kx {
namespace {

TEST(Team, EveryTaskRunsOnceOnSomeMember) {
    for (int size : {1, 2, 3, 8}) {
        Team team(size);
        EXPECT_EQ(team.size(), size);
        for (int n : {0, 1, 2, 7, 100, 1000}) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(n));
            std::atomic<int> badMember{0};
            team.run(n, [&](int task, int member) {
                runs[static_cast<std::size_t>(task)].fetch_add(1);
                if (member < 0 || member >= size) badMember.fetch_add(1);
            });
            for (int k = 0; k < n; ++k) ASSERT_EQ(runs[static_cast<std::size_t>(k)].load(), 1) << size << " " << n;
            EXPECT_EQ(badMember.load(), 0);
        }
    }
    EXPECT_GE(cores(), 1);
}

TEST(OnThreads, EveryItemRunsOnceWithOrWithoutScratch) {
    for (int threads : {1, 2, 3, 8}) {
        for (std::int64_t n : {0, 1, 7, 1000}) {
            std::vector<std::atomic<int>> plain(static_cast<std::size_t>(n)), scratch(static_cast<std::size_t>(n));
            onThreads(threads, n, [&](std::int64_t k) { plain[static_cast<std::size_t>(k)].fetch_add(1); });
            onThreads(threads, n, 4, [&](std::int64_t k, float* s) {
                s[3] = 1.0f;  // each thread's own four floats
                scratch[static_cast<std::size_t>(k)].fetch_add(1);
            });
            for (std::size_t k = 0; k < plain.size(); ++k) {
                ASSERT_EQ(plain[k].load(), 1) << threads << " " << n;
                ASSERT_EQ(scratch[k].load(), 1) << threads << " " << n;
            }
        }
    }
}

// The members of one piece of work have numbers of their own: two tasks
// that run at the same time never share one, so scratch kept by number is
// never used by two threads at once; and each thread of onThreads makes its
// scratch once.
TEST(Team, MembersAtWorkTogetherHaveNumbersOfTheirOwn) {
    for (int size : {2, 3, 8}) {
        Team team(size);
        std::vector<std::atomic<bool>> inUse(static_cast<std::size_t>(size));
        std::atomic<int> clashes{0};
        team.run(20000, [&](int, int member) {
            if (inUse[static_cast<std::size_t>(member)].exchange(true)) clashes.fetch_add(1);
            std::this_thread::yield();
            inUse[static_cast<std::size_t>(member)].store(false);
        });
        EXPECT_EQ(clashes.load(), 0) << size;

        std::atomic<int> made{0};
        onThreads(size, 20000, [&] { return made.fetch_add(1); }, [&](std::int64_t, int&) {});
        EXPECT_GE(made.load(), 1) << size;
        EXPECT_LE(made.load(), size) << size;
    }
}

// How many threads a piece of work pays for: what is asked for when asked,
// else one a share of work, never more than the cores or `most`.
TEST(ThreadsPaid, FollowTheWork) {
    const std::int64_t per = 1000;
    const std::int64_t many = std::int64_t{1} << 40;
    struct Case {
        int asked;
        std::int64_t work, most;
        int want;  // -1: one a core
    } cases[] = {
        {3, 0, 1, 3},        {5, many, many, 5},   {0, 0, many, 1},    {0, per - 1, many, 1},
        {0, per, many, 1},   {0, 2 * per, 1, 1},   {0, many, 1, 1},    {0, many, many, -1},
        {0, 2 * per, 2, std::min(2, coresAtHand())}, {0, 3 * per + 999, many, std::min(3, coresAtHand())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(threadsPaid(c.asked, c.work, per, c.most), c.want < 0 ? coresAtHand() : c.want)
            << c.asked << " " << c.work << " " << c.most;
}

// On a machine whose every core is busy with other work, the cores at
// hand come to one: a helper would only wait for a core.  (Asked in a
// child process, where it is first asked once the other work runs.)
TEST(ThreadsPaid, NoFurtherCoreWhereEveryCoreIsBusy) {
    const kx::testing::Ended e = kx::testing::inChild([] {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        std::atomic<bool> stop{false};
        std::atomic<long> spinning{0};
        std::vector<std::thread> others;
        for (long k = 0; k < online; ++k)
            others.emplace_back([&] {
                ++spinning;
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        while (spinning.load() < online) std::this_thread::yield();
        const int atHand = coresAtHand();
        const int paid = threadsPaid(0, std::int64_t{1} << 40, 1);
        stop = true;
        for (std::thread& t : others) t.join();
        std::printf("%d %d\n", atHand, paid);
    });
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.console, "1 1\n");
}

// The calling thread never waits for a helper that has not come: with
// every helper held by other work, a piece of work is done on the calling
// thread alone, and work handed apart is done there too if no helper takes
// it.
TEST(Crew, TheCallerGoesOnWhenEveryHelperIsBusy) {
    const int helpers = 7;
    // Another thread shares out as many items as it and every helper can
    // take, each held until released.
    std::atomic<bool> release{false};
    std::atomic<int> held{0};
    std::thread other([&] {
        onThreads(helpers + 1, helpers + 1, [&](std::int64_t) {
            held.fetch_add(1);
            while (!release.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        });
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (held.load() < helpers + 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(held.load(), helpers + 1) << "the helpers did not all take work";

    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0}, done{0};
    onThreads(helpers + 1, 5000, [&](std::int64_t) {
        if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
        done.fetch_add(1);
    });
    EXPECT_EQ(done.load(), 5000);
    EXPECT_EQ(elsewhere.load(), 0);
    FirstStop stops;
    bool ranHere = false;
    {
        Alongside apart(stops, 100, [&] { ranHere = std::this_thread::get_id() == caller; });
        apart.join();
    }
    EXPECT_TRUE(ranHere);
    release.store(true);
    other.join();
    EXPECT_FALSE(stops.failed());
}

// A child made by fork has none of its parent's threads: its work is
// shared among helpers of its own (three tasks that wait for one another
// need three threads at once), and its results are the same.
TEST(Crew, AChildProcessGetsHelpersOfItsOwn) {
    // The parent's crew, every helper at work: a helper still starting
    // when the process forks may hold locks of the runtime (the address
    // sanitizer's among them) that the child would wait for.
    std::latch all(4);
    Team(4).run(4, [&](int, int) { all.arrive_and_wait(); });
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);  // a child left without helpers would wait for ever
        std::latch together(3);
        std::atomic<int> done{0};
        Team(4).run(3, [&](int, int) {
            together.arrive_and_wait();
            done.fetch_add(1);
        });
        _exit(done.load() == 3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The threads of this process.
int threadsOfThisProcess() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory() ? 1 : 0;
    return n;
}

// A system that has no thread to spare (no memory for a thread's stack, or
// no more processes for the user): every piece of work is done whole by
// the calling thread, and a helper that could not start is not tried again
// by the pieces of work after it, even once threads could start.  The child
// made here has no helpers yet; every helper it starts asks for a stack
// larger than any address space.
TEST(Crew, WithoutAThreadToSpareTheCallerDoesAllTheWork) {
    std::latch all(4);
    Team(4).run(4, [&](int, int) { all.arrive_and_wait(); });  // see AChildProcessGetsHelpersOfItsOwn
    std::fflush(nullptr);
    const std::size_t usual = detail::helperStackBytes();
    const pid_t pid = fork();
    if (pid == 0) try {
        alarm(20);
        detail::setHelperStackBytes(std::size_t{1} << 62);
        int failures = 0;
        for (int round = 0; round < 2; ++round) {
            std::vector<std::atomic<int>> runs(1000);
            Team(4).run(1000, [&](int task, int) { runs[static_cast<std::size_t>(task)].fetch_add(1); });
            onThreads(8, 1000, [&](std::int64_t k) { runs[static_cast<std::size_t>(k)].fetch_add(1); });
            FirstStop stops;
            Alongside apart(stops, 0, [&] { runs[0].fetch_add(1); });
            apart.join();
            failures += runs[0].load() != 3;
            for (std::size_t k = 1; k < runs.size(); ++k) failures += runs[k].load() != 2;
            failures += threadsOfThisProcess() != 1;
            // A team counts only the members it has.
            failures += Team(4).size() != 1;
            // Threads could start from now on: the crew does not try again.
            detail::setHelperStackBytes(usual);
        }
        _exit(failures == 0 ? 0 : 1);
    } catch (...) {
        _exit(2);  // a thread that could not start stopped the work
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The helpers hold back the signals that end a run, for good: such a
// signal goes to a thread that lets it in only between the blocks it
// writes to the run log.  The calling thread's own mask is left as it was.
TEST(Crew, HelpersHoldBackTheSignalsThatEndARun) {
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
    std::atomic<int> helperTasks{0}, letIn{0};
    std::latch together(4);
    Team(4).run(4, [&](int, int member) {
        together.arrive_and_wait();  // four tasks at once: three on helpers
        if (member == 0) return;
        helperTasks.fetch_add(1);
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) letIn.fetch_add(sigismember(&mask, sig) ? 0 : 1);
    });
    EXPECT_EQ(helperTasks.load(), 3);
    EXPECT_EQ(letIn.load(), 0);
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &after), 0);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig));
}

// Pieces of work at once: a piece handed apart while the calling thread
// shares out another, and a piece shared out from inside a task.
TEST(Crew, PiecesOfWorkAtOnceAreEachDoneWhole) {
    for (int round = 0; round < 50; ++round) {
        FirstStop stops;
        std::atomic<int> apartDone{0}, items{0}, inner{0};
        Alongside apart(stops, 0, [&] {
            onThreads(3, 200, [&](std::int64_t) { apartDone.fetch_add(1); });
        });
        Team(4).run(40, [&](int, int) {
            items.fetch_add(1);
            onThreads(2, 10, [&](std::int64_t) { inner.fetch_add(1); });
        });
        apart.join();
        ASSERT_EQ(apartDone.load(), 200) << round;
        ASSERT_EQ(items.load(), 40) << round;
        ASSERT_EQ(inner.load(), 400) << round;
        EXPECT_FALSE(stops.failed());
    }
}

// The number of cores follows the processor affinity, as `taskset` sets it:
// a thread bound to one core sees one, and work for every core gives it one
// thread.
TEST(OnThreads, CoresFollowTheAffinity) {
    int seen = 0, every = 0, three = 0;
    std::thread bound([&] {
        cpu_set_t set;
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        seen = cores();
        every = threadsPaid(0, std::int64_t{1} << 40, 1);  // work for every core there is
        three = threadsPaid(3, 0, 1);
    });
    bound.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(every, 1);
    EXPECT_EQ(three, 3);
}

// A plain loop: PERMUT on X from `s`, then the arrangement of each
// randomization, one after the other.
template <class T>
std::vector<std::vector<T>> plainArrangements(RandState& s, Vec<T>& X, int N, int NRAND) {
    std::vector<std::vector<T>> all;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        RAND = s;
        PERMUT<T>(X, N);
        s = RAND;
        all.emplace_back(X.data(), X.data() + N);
    }
    return all;
}

template <class T>
void expectShufflesFollowPermut(int N, int NRAND, const ShufflePlan& plan) {
    const std::string where = "N " + std::to_string(N) + " NRAND " + std::to_string(NRAND) + " threads " +
                              std::to_string(plan.threads) + " wave " + std::to_string(plan.wave) + " batch " +
                              std::to_string(plan.batch);
    const int size = N > 0 ? N : 1;
    Vec<T> plainX("X", size), fastX("X", size);
    for (int I = 1; I <= N; ++I) {
        if constexpr (std::is_same_v<T, Real>) {
            plainX(I) = fastX(I) = real(3 * I + 1);
        } else {
            plainX(I) = fastX(I) = 3 * I + 1;
        }
    }
    RandState plainS, fastS;
    plainS.seed(2024);
    fastS = plainS;
    const std::vector<std::vector<T>> expected = plainArrangements(plainS, plainX, N, NRAND);

    Shuffles<T> shuffles(N, NRAND, plan);
    // What the statistics saw, by slot, and the order in which take came.
    std::vector<std::vector<T>> seen(static_cast<std::size_t>(shuffles.wave()));
    std::vector<int> seenIRAND(static_cast<std::size_t>(shuffles.wave()), 0);
    std::vector<int> taken;
    std::atomic<int> badMember{0};
    shuffles.run(
        fastS, fastX,
        [&](int member, const Arrangements<T>& b) {
            if (member < 0 || member >= shuffles.threads()) badMember.fetch_add(1);
            for (int k = 0; k < b.count; ++k) {
                seen[static_cast<std::size_t>(b.slot + k)].assign(b.at(k), b.at(k) + N);
                seenIRAND[static_cast<std::size_t>(b.slot + k)] = b.first + k;
            }
        },
        [&](int slot, int IRAND) {
            taken.push_back(IRAND);
            ASSERT_EQ(seenIRAND[static_cast<std::size_t>(slot)], IRAND) << where;
            ASSERT_EQ(seen[static_cast<std::size_t>(slot)], expected[static_cast<std::size_t>(IRAND - 2)])
                << where << " IRAND " << IRAND;
        });
    EXPECT_EQ(badMember.load(), 0);
    ASSERT_EQ(taken.size(), expected.size()) << where;
    for (std::size_t k = 0; k < taken.size(); ++k) ASSERT_EQ(taken[k], static_cast<int>(k) + 2) << where;
    for (int I = 1; I <= N; ++I) ASSERT_EQ(fastX(I), plainX(I)) << where;
    EXPECT_EQ(fastS.word1, plainS.word1) << where;
    EXPECT_EQ(fastS.word2, plainS.word2) << where;
    EXPECT_EQ(fastS.word3, plainS.word3) << where;
}

TEST(Shuffles, FollowAPlainLoopOfPermut) {
    const ShufflePlan plans[] = {{1, 0, 0}, {1, 1, 1}, {2, 3, 2}, {3, 7, 5}, {8, 0, 0}, {8, 2, 1}, {4, 1000, 64}};
    struct Size {
        int N, NRAND;
    } sizes[] = {{0, 5}, {1, 5}, {2, 9}, {3, 1}, {3, 2}, {10, 50}, {101, 40}, {5000, 12}};
    for (const ShufflePlan& plan : plans)
        for (const Size& z : sizes) {
            expectShufflesFollowPermut<int>(z.N, z.NRAND, plan);
            expectShufflesFollowPermut<Real>(z.N, z.NRAND, plan);
        }
}

TEST(Shuffles, VectorsBeyondSixteenBitPositionsGoOneByOne) {
    expectShufflesFollowPermut<int>(70000, 4, ShufflePlan{4, 0, 0});
}

TEST(ShufflesDeathTest, MoreElementsThanTheVectorHoldsStop) {
    Vec<Real> X("X", 5);
    Shuffles<Real> shuffles(6, 3, ShufflePlan{2, 0, 0});
    RandState s;
    s.seed(1);
    EXPECT_ERROR_STOP(shuffles.run(s, X, [](int, const Arrangements<Real>&) {}, [](int, int) {}), "AB-01");
}

}  // namespace
}  // namespace kx
