// Work spread over threads: the tests whose randomizations can be worked
// out apart hand the items to a few threads and put the results together
// in their own order afterwards, so that the output does not depend on the
// number of threads.  onThreads serves one piece of work; a Team serves
// many pieces in a row with scratch kept by its members.
//
// The threads are those of one crew of helpers for the whole run, started
// when first needed: no piece of work starts a thread.  A helper with
// nothing to do spins briefly and then sleeps until work is offered, so
// that a helper the system has put aside costs nothing; the calling thread
// works on every piece itself and never waits for a helper that has not
// come, only for one that has taken part of the work.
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
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "errorstop.h"

namespace kx {

// The cores this process may run on (its processor affinity, as `taskset`
// sets it), at least 1.
int cores();

// How many threads a piece of work pays for.  Handing work to another
// thread costs a wake-up and, on a machine busy with other work, the wait
// until that thread is given a core; both are small beside a fraction of a
// millisecond of work, so a thread is given at least that much or none at
// all.  Work is counted in units whose cost the caller knows (additions,
// draws, steps of a loop) against `perThread` units a thread.  Returns as
// many threads as asked for (asked > 0), otherwise one for every
// `perThread` units of `work`, at least one, at most one per core and
// `most`.
inline int threadsPaid(int asked, std::int64_t work, std::int64_t perThread,
                       std::int64_t most = std::numeric_limits<std::int64_t>::max()) {
    if (asked > 0) return asked;
    const std::int64_t paid = work / std::max<std::int64_t>(perThread, 1);
    const std::int64_t ceiling = std::max<std::int64_t>(std::min<std::int64_t>(cores(), most), 1);
    return static_cast<int>(std::clamp<std::int64_t>(paid, 1, ceiling));
}

// The work a thread is worth, in steps: simple operations on data at hand
// (an addition, a comparison, an element moved), of about half a
// nanosecond each, so about a tenth of a millisecond.
constexpr std::int64_t kStepsPerThread = 200000;

namespace detail {

// One piece of work shared out: its items 0..n-1 are claimed one at a
// time by the members that take part, the calling thread (member 0) and
// helpers 1 .. most-1 of the crew, each the member of its own number, so
// that scratch kept by member number stays with one thread.  A
// member gets the body only with an item in hand, so a helper that comes
// late never touches the caller's work; the caller returns once every
// member that came has left, and a helper touches nothing of the job
// after it has left, so the job may live on the caller's stack.
class Job {
public:
    using Body = std::function<void(int member, std::int64_t item, Job& job)>;
    Job(std::int64_t n, int most, const Body* body) : n_(n), most_(most), body_(body) {}

    std::int64_t size() const { return n_; }
    // The next item not yet claimed, or size() when all are.
    std::int64_t claim() { return next_.fetch_add(1, std::memory_order_relaxed); }

private:
    friend class Crew;
    const std::int64_t n_;
    const int most_;
    const Body* body_;
    std::atomic<std::int64_t> next_{0};
    std::atomic<int> working_{0};  // helpers that came and have not left
};

// Runs body(member, item, job) on the calling thread as member 0 and on
// up to most - 1 helpers of the crew, each starting with an item it has
// claimed; a member goes on claiming items with job.claim() until they are
// all taken.  Returns when every item is done and every helper has left.
void share(int most, std::int64_t n, const Job::Body& body);

// Offers `body` (one item) to a helper of the crew and returns at once;
// wait() does it on the calling thread unless a helper has taken it, then
// waits until it is done.
class Handed {
public:
    explicit Handed(Job::Body body);
    ~Handed();
    Handed(const Handed&) = delete;
    Handed& operator=(const Handed&) = delete;
    void wait();

private:
    Job::Body body_;
    Job job_;
    bool done_ = false;
};

}  // namespace detail

// Runs work(k, scratch) for the items k = 0..n-1 on up to `threads` threads
// (the calling thread among them).  Each thread makes its scratch once with
// make(), when it takes its first item, and hands it to every item it
// takes.  An error stop in item k is recorded in `stops` against k; the
// items after the first failed one may be left undone.
template <class Make, class F>
    requires std::invocable<Make>
void onThreads(int threads, std::int64_t n, Make make, F work, FirstStop& stops) {
    const detail::Job::Body body = [&](int, std::int64_t k, detail::Job& job) {
        auto scratch = make();
        for (; k < n; k = job.claim())
            if (k <= stops.first()) stops.attempt(k, [&] { work(k, scratch); });  // after a failed item: never worked
    };
    detail::share(threads, n, body);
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

// A piece of work done apart from the calling thread while that goes on
// with other work: an error stop in it is recorded in `stops` against
// `item` (work may record finer ones itself).  It is offered to a helper
// at once; join(), or the end of the object, waits until it is done, and
// does it on the calling thread if no helper has taken it by then.  Work
// too small to pay for a helper (apart false) is done at once, on the
// calling thread.
class Alongside {
public:
    template <class F>
    Alongside(FirstStop& stops, std::int64_t item, F work, bool apart = true) {
        if (apart)
            handed_ = std::make_unique<detail::Handed>(
                [&stops, item, work](int, std::int64_t, detail::Job&) mutable { stops.attempt(item, work); });
        else
            stops.attempt(item, work);
    }
    ~Alongside() { join(); }
    Alongside(const Alongside&) = delete;
    Alongside& operator=(const Alongside&) = delete;

    void join() {
        if (handed_) handed_->wait();
        handed_.reset();
    }

private:
    std::unique_ptr<detail::Handed> handed_;
};

// A team of threads for many pieces of work in a row: run(n, task) has the
// tasks 0..n-1 done between the calling thread and helpers of the crew,
// each task once, and returns when all are done.  task(k, member) is told
// which member runs it (0 for the calling thread, up to size() - 1), so that
// each member can keep scratch storage of its own.  An error stop in a task
// ends the run once all are done, as the error stop of the first failed
// task; tasks that stand for items of their own record those in a
// FirstStop of their own.
class Team {
public:
    explicit Team(int size) : size_(std::max(size, 1)) {}  // members in all, the calling thread counted
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    int size() const { return size_; }
    void run(int n, const std::function<void(int task, int member)>& task);

private:
    int size_;
};

}  // namespace kx
