// Work spread over threads: the tests whose randomizations can be worked
// out apart hand the items to a few threads and put the results together
// in their own order afterwards, so that the output does not depend on the
// number of threads.  onThreads serves one piece of work; a Team keeps its
// threads for many pieces in a row.
//
// Every item is worked out inside a FirstStop's attempt (errorstop.h): an
// error stop in an item is recorded against it, never made on the thread
// that works it.  Unless the caller keeps the record (the forms that take a
// FirstStop), the run ends with the error stop of the first failed item once
// the piece of work is done; the forms that take one leave the caller to
// take the results of the items before the first failed one and then make
// its error stop (FirstStop::reach), as a loop over the items would.
#pragma once

#include <algorithm>
#include <atomic>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "errorstop.h"

namespace kx {

// The cores this process may run on (its processor affinity, as `taskset`
// sets it), at least 1.
int cores();

// The number of threads to use when `asked` were asked for: one per core
// for 0, at least one.
inline int threadsFor(int asked) { return asked > 0 ? asked : cores(); }

// Runs work(k, scratch) for the items k = 0..n-1 on up to `threads` threads
// (the calling thread among them).  Each thread makes its scratch once with
// make() and hands it to every item it takes.  An error stop in item k is
// recorded in `stops` against k; the items after the first failed one may
// be left undone.
template <class Make, class F>
    requires std::invocable<Make>
void onThreads(int threads, std::int64_t n, Make make, F work, FirstStop& stops) {
    std::atomic<std::int64_t> next{0};
    auto worker = [&]() {
        auto scratch = make();
        for (std::int64_t k; (k = next.fetch_add(1)) < n;) {
            if (k > stops.first()) break;  // after a failed item: never taken
            stops.attempt(k, [&] { work(k, scratch); });
        }
    };
    const int t = static_cast<int>(std::min<std::int64_t>(threads, n));
    std::vector<std::thread> pool;
    for (int k = 1; k < t; ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& th : pool) th.join();
}

// The same, ending the run with the error stop of the first failed item
// once all are done.
template <class Make, class F>
    requires std::invocable<Make>
void onThreads(int threads, std::int64_t n, Make make, F work) {
    FirstStop stops;
    onThreads(threads, n, make, work, stops);
    if (stops.failed()) stops.stop();
}

// The same, each thread with its own scratch of `size` floats.
template <class F>
void onThreads(int threads, std::int64_t n, int size, F work, FirstStop& stops) {
    onThreads(
        threads, n, [size] { return std::vector<float>(static_cast<std::size_t>(size)); },
        [&work](std::int64_t k, std::vector<float>& scratch) { work(k, scratch.data()); }, stops);
}
template <class F>
void onThreads(int threads, std::int64_t n, int size, F work) {
    FirstStop stops;
    onThreads(threads, n, size, work, stops);
    if (stops.failed()) stops.stop();
}

// The same without scratch: work(k) for the items k = 0..n-1.
template <class F>
    requires std::invocable<F, std::int64_t>
void onThreads(int threads, std::int64_t n, F work) {
    onThreads(threads, n, [] { return 0; }, [&work](std::int64_t k, int&) { work(k); });
}

// A piece of work done on a thread of its own while the calling thread goes
// on with other work: an error stop in it is recorded in `stops` against
// `item` (work may record finer ones itself).  The thread ends with join(),
// or with the object.
class Alongside {
public:
    template <class F>
    Alongside(FirstStop& stops, std::int64_t item, F work)
        : thread_([&stops, item, work]() mutable { stops.attempt(item, work); }) {}
    ~Alongside() {
        if (thread_.joinable()) thread_.join();
    }
    Alongside(const Alongside&) = delete;
    Alongside& operator=(const Alongside&) = delete;

    void join() { thread_.join(); }

private:
    std::thread thread_;
};

// A team of threads for many pieces of work in a row: run(n, task) has the
// tasks 0..n-1 done between the calling thread and the team's own threads,
// each task once, and returns when all are done.  task(k, member) is told
// which member runs it (0 for the calling thread, up to size() - 1), so that
// each member can keep scratch storage of its own.  The threads wait
// between calls of run and end with the team.  An error stop in a task ends
// the run once all are done, as the error stop of the first failed task;
// tasks that stand for items of their own record those in a FirstStop of
// their own.
class Team {
public:
    explicit Team(int size);  // members in all, the calling thread counted; at least 1
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    int size() const { return static_cast<int>(threads_.size()) + 1; }
    void run(int n, const std::function<void(int task, int member)>& task);

private:
    void serve(int member);
    void work(int member);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    long generation_ = 0;  // counts the calls of run
    bool closing_ = false;
    int busy_ = 0;  // team threads still working on the current call
    const std::function<void(int, int)>* task_ = nullptr;
    FirstStop* stops_ = nullptr;  // the error stops of the current call
    int n_ = 0;
    std::atomic<int> next_{0};
};

}  // namespace kx
