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
// A helper takes only the memory its work needs: a stack of its own size
// (not the system's default of several MB), and no memory pool of its own.
// Where the system has no thread or no memory for another helper, the crew
// works on with those it has; where the run cannot have the memory it
// needs while helpers hold theirs, the helpers are let go (memory.h), and
// the run goes on as on one core, with the same output.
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
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "errorstop.h"
#include "memory.h"

namespace kx {

// The cores this process may run on (its processor affinity, as `taskset`
// sets it), at least 1.
int cores();

// The cores at hand: those of cores() less their share of the threads
// that other work keeps running on the machine as the run starts, at
// least 1.  On a machine busy with other work a helper would wait for a
// core, and the calling thread for the helper, at every piece of work.
int coresAtHand();

// How many threads a piece of work pays for.  Handing work to another
// thread costs a wake-up and, where a core is free, little else; that is
// small beside a fraction of a millisecond of work, so a thread is given
// at least that much or none at all.  Work is counted in units whose cost
// the caller knows (additions, draws, steps of a loop) against `perThread`
// units a thread.  Returns as many threads as asked for (asked > 0),
// otherwise one for every `perThread` units of `work`, at least one, at
// most one per core at hand and `most`.
inline int threadsPaid(int asked, std::int64_t work, std::int64_t perThread,
                       std::int64_t most = std::numeric_limits<std::int64_t>::max()) {
    if (asked > 0) return asked;
    const std::int64_t paid = work / std::max<std::int64_t>(perThread, 1);
    const std::int64_t ceiling = std::max<std::int64_t>(std::min<std::int64_t>(coresAtHand(), most), 1);
    return static_cast<int>(std::clamp<std::int64_t>(paid, 1, ceiling));
}

// The work a thread is worth, in steps: simple operations on data at hand
// (an addition, a comparison, an element moved), of about half a
// nanosecond each, so about a tenth of a millisecond.
constexpr std::int64_t kStepsPerThread = 200000;

namespace detail {

class Job;

// The items that one member takes from a piece of work, one at a time.
class Items {
public:
    // The next item for this member; false when none is left.
    bool next(std::int64_t& k);

private:
    friend class Job;
    Items(Job& job, std::int64_t first, bool handedBack) : job_(job), held_(first), handedBack_(handedBack) {}
    Job& job_;
    std::int64_t held_;  // the item in hand: claimed, not yet done
    bool started_ = false;
    bool handedBack_;  // takes the items handed back, then any left unclaimed
    std::size_t backAt_ = 0;
};

// One piece of work shared out: its items 0..n-1 are claimed one at a
// time by the members that take part, the calling thread (member 0) and
// helpers 1 .. most-1 of the crew, each the member of its own number, so
// that scratch kept by member number stays with one thread.  A
// member gets the body only with an item in hand, so a helper that comes
// late never touches the caller's work; the caller returns once every
// member that came has left, and a helper touches nothing of the job
// after it has left, so the job may live on the caller's stack.
//
// A helper that cannot have the memory that its work asks for (the body
// throws std::bad_alloc, memory.h) hands the item it holds back and
// leaves the crew; so does the calling thread with its item where the
// memory it asks for cannot be had while helpers are at work.  The calling
// thread works the items handed back (and any left unclaimed) once the
// helpers have left, each from its start.  So work that takes memory in
// an item takes it before it changes anything beyond the item's own
// results.
class Job {
public:
    using Body = std::function<void(int member, Items& items)>;
    Job(std::int64_t n, int most, const Body* body);

    std::int64_t size() const { return n_; }
    // The next item not yet claimed, or size() when all are.
    std::int64_t claim() { return next_.fetch_add(1, std::memory_order_relaxed); }

    // The calling thread's part: the items it claims, then (once the
    // helpers have left) those handed back and any left unclaimed.
    void workHere();
    void workHandedBack();

private:
    friend class Crew;
    friend class Items;
    // A helper's part; false when it could not have the memory for it.
    bool workAsHelper(int helper);
    // Item k is to be worked again by the calling thread.
    void handBack(std::int64_t k);

    const std::int64_t n_;
    const int most_;
    const Body* body_;
    // The counters every member changes, each on a cache line of its own:
    // sharing one with each other or with what the members only read would
    // send the line from core to core at every item.
    alignas(64) std::atomic<std::int64_t> next_{0};
    alignas(64) std::atomic<int> working_{0};  // helpers that came and have not left
    std::mutex backLock_;
    std::vector<std::int64_t> back_;  // items handed back, room for one a member
    Job* nextOpen_ = nullptr;         // the crew's list of open jobs
};

// Runs body(member, items) on the calling thread as member 0 and on up to
// most - 1 helpers of the crew, each starting with an item it has claimed;
// a member goes on taking items with items.next() until they are all
// taken.  Returns when every item is done and every helper has left.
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

// The helpers of the crew that serve now.
int helpersServing();

// The stack each helper is given: room for the deepest work of a helper
// (an error stop's report read from the debug information, with the
// names of the routines), with a margin.  A test may ask for another.
std::size_t helperStackBytes();
void setHelperStackBytes(std::size_t bytes);

}  // namespace detail

// What makes a thread's scratch: make(), or make(member) with the number
// of the member that will use it (0 .. threads-1, the calling thread 0).
template <class Make>
concept ScratchMaker = std::invocable<Make> || std::invocable<Make, int>;

namespace detail {

template <class Make>
auto makeScratch(Make& make, int member) {
    if constexpr (std::invocable<Make, int>) {
        return make(member);
    } else {
        return make();
    }
}

}  // namespace detail

// Runs work(k, scratch) for the items k = 0..n-1 on up to `threads` threads
// (the calling thread among them).  Each thread makes its scratch with
// make() or make(member) when it takes its first item, and hands it to
// every item it takes.  A make() that fails for want of memory may be
// called again for the same member (for the items handed back): scratch
// kept from one piece of work to the next is best kept by member number,
// and made whole before it is kept.  An error stop in item k is recorded
// in `stops` against k; the items after the first failed one may be left
// undone.
template <class Make, class F>
    requires ScratchMaker<Make>
void onThreads(int threads, std::int64_t n, Make make, F work, FirstStop& stops) {
    // The calling thread may come to the work twice, the second time for
    // the items that helpers short of memory handed back: its scratch is
    // kept for that.
    using Scratch = decltype(detail::makeScratch(make, 0));
    std::optional<Scratch> callers;
    const detail::Job::Body body = [&](int member, detail::Items& items) {
        std::int64_t k;
        if (!items.next(k)) return;
        std::optional<Scratch> helpers;
        std::optional<Scratch>& made = member == 0 ? callers : helpers;
        if (!made) made.emplace(detail::makeScratch(make, member));
        Scratch& scratch = *made;
        do {
            if (k <= stops.first()) stops.attempt(k, [&] { work(k, scratch); });  // after a failed item: never worked
        } while (items.next(k));
    };
    detail::share(threads, n, body);
}

// The same, ending the run with the error stop of the first failed item
// once all are done.
template <class Make, class F>
    requires ScratchMaker<Make>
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
            handed_ = std::make_unique<detail::Handed>([&stops, item, work](int, detail::Items& items) mutable {
                for (std::int64_t k; items.next(k);) stops.attempt(item, work);
            });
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
    // Members in all, the calling thread counted: as many as asked for
    // where the crew has (or can start) the helpers, otherwise fewer.
    explicit Team(int size);
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    int size() const { return size_; }
    void run(int n, const std::function<void(int task, int member)>& task);
    // What the team's members need, made by make(size()); where the memory
    // for that cannot be had, the team goes on as one member
    // (madeForMembers, below).
    template <class Make>
    auto madeForMembers(Make make) -> decltype(make(1));

private:
    int size_;
};

// What a piece of work on `members` members needs (scratch for each, or
// buffers whose size follows the members), made by make(members); where
// the memory for that cannot be had, make(1) once the helpers have been
// let go (memory.h), and `members` becomes 1: a run short of memory goes
// on as on one core.
template <class Make>
auto madeForMembers(int& members, Make make) -> decltype(make(1)) {
    if (members > 1) {
        try {
            const MemoryMayFail mayFail;
            return make(members);
        } catch (const std::bad_alloc&) {
            members = 1;
        }
    }
    return make(1);
}

template <class Make>
auto Team::madeForMembers(Make make) -> decltype(make(1)) {
    return kx::madeForMembers(size_, make);
}

}  // namespace kx
