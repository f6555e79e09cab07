// Memory that cannot be had.  A run never ends in an abort for want of
// memory: every request the system refuses comes to one handler (the
// handler of operator new), which
//   - on a helper thread (threads.h), throws std::bad_alloc: the crew takes
//     that as the helper's own want, gives the item it held back to the
//     calling thread and lets the helper go;
//   - elsewhere, first lets the crew's helpers go (their stacks and what
//     they held), so that the run goes on as it would on one core, and has
//     the request made again; where helpers are still at work, an item of
//     shared work that the asking thread works on is left (with
//     std::bad_alloc) and worked again once they have left;
//   - where that is not enough, ends the run with the error stop
//     "The memory needed ... could not be had" (ME-01), written with a
//     reserve of memory kept for it from the start of the run.
// A request made under MemoryMayFail is refused with std::bad_alloc
// instead, for code that can do with less.
#pragma once

#include <cstddef>

namespace kx {

// While it lives, memory that cannot be had on this thread (once the
// helpers are let go) is refused with std::bad_alloc instead of ending the
// run: for code that asks for more than it needs (buffers for several
// threads) and can do with less.
class MemoryMayFail {
public:
    MemoryMayFail();
    ~MemoryMayFail();
    MemoryMayFail(const MemoryMayFail&) = delete;
    MemoryMayFail& operator=(const MemoryMayFail&) = delete;
};

// While it lives, the error stop for memory that cannot be had on this
// thread says what the memory was for: "the test" gives "The memory needed
// for the test could not be had".  The calling thread's words hold for the
// items of work it shares out as well (a helper's want is never reported:
// its item is worked again by the calling thread).
class MemoryFor {
public:
    explicit MemoryFor(const char* what);
    ~MemoryFor();
    MemoryFor(const MemoryFor&) = delete;
    MemoryFor& operator=(const MemoryFor&) = delete;

private:
    const char* outer_;
};

namespace detail {

// An object that a thread keeps (keptByThread), ended with the thread.
struct Kept {
    Kept* next = nullptr;
    virtual ~Kept() = default;
};
// Notes `kept` as the calling thread's.
void keep(Kept* kept);
// Ends what the calling thread keeps: a helper calls it as it ends.
void dropKept();

}  // namespace detail

// Scratch that the calling thread keeps from one use to the next: the
// object make() returns, made on its first use on each thread, one for
// every call site (every lambda `make`).  It stands in for a thread_local
// object with a destructor, whose end the C library notes in memory of its
// own and, where it has none, ends the process for.  A helper's objects end
// with the helper, the calling thread's with the process.
template <class Make>
auto& keptByThread(Make make) {
    using T = decltype(make());
    struct Held final : detail::Kept {
        explicit Held(Make& m) : value(m()) {}
        T value;
    };
    thread_local Held* held = nullptr;  // nothing for the C library to note
    if (!held) {
        Held* h = new Held(make);
        detail::keep(h);
        held = h;
    }
    return held->value;
}

namespace detail {

// Marks the calling thread as a helper of the crew, for good.
void markHelperThread();

// What letting the helpers go gave: memory (some helpers ended), nothing
// (there were none), or nothing yet (helpers at work, which are not waited
// for: one may be waiting for what the asking thread holds).
enum class Relief { Freed, None, AtWork };
// What frees memory held by helpers: the crew (threads.cpp) sets it.
void setMemoryRelief(Relief (*relief)());

// While it lives, the calling thread works items of shared work that it
// may leave (threads.h): memory that cannot be had while helpers are at
// work is refused with std::bad_alloc, and the item is worked again once
// they have left.
class ItemsMayBeLeft {
public:
    ItemsMayBeLeft();
    ~ItemsMayBeLeft();
    ItemsMayBeLeft(const ItemsMayBeLeft&) = delete;
    ItemsMayBeLeft& operator=(const ItemsMayBeLeft&) = delete;
};

// Gives the reserve kept for the error stop's report back to the system;
// false when it was given back before.
bool releaseMemoryReserve();

// While it lives, this thread writes an error stop's report (or reads the
// routines for one): memory that cannot be had comes from the reserve, and
// where none is left the request is refused with std::bad_alloc, which the
// report does without (its routine lines).  The helpers are not let go
// meanwhile: they may be waiting for what this thread holds.
class ReportingMemory {
public:
    ReportingMemory();
    ~ReportingMemory();
    ReportingMemory(const ReportingMemory&) = delete;
    ReportingMemory& operator=(const ReportingMemory&) = delete;
};

}  // namespace detail

}  // namespace kx
