#include "memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "errorstop.h"

namespace kx {

namespace {

thread_local bool helper = false;
thread_local int mayFail = 0;    // MemoryMayFail objects alive on this thread
thread_local int reporting = 0;  // ReportingMemory objects alive on this thread
thread_local bool handling = false;
thread_local int leavable = 0;  // ItemsMayBeLeft objects alive on this thread
thread_local const char* purpose = nullptr;

std::atomic<detail::Relief (*)()> relief{nullptr};

// The reserve for the error stop's report where the system has no memory
// left: what its message and its routine lines take.  Pages of its own, so
// that giving it back returns the address space to the system, where any
// request can use it.
constexpr std::size_t kReserveBytes = std::size_t{256} << 10;
std::atomic<void*> reserve{nullptr};

void* takeReserve() {
    void* p = mmap(nullptr, kReserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// The words of the report of memory that could not be had.
thread_local char words[200];

// The handler of operator new: called each time the system refuses a
// request, which is made again when it returns.
void memoryWanted() {
    if (helper) throw std::bad_alloc();
    if (reporting > 0) {
        if (detail::releaseMemoryReserve()) return;
        throw std::bad_alloc();
    }
    if (handling) {
        // Not even the report's message could be made: the report is
        // written at once, with the words alone.
        if (detail::releaseMemoryReserve()) return;
        detail::memoryReport(words);
    }
    detail::Relief (*r)() = relief.load(std::memory_order_acquire);
    const detail::Relief given = r ? r() : detail::Relief::None;
    if (given == detail::Relief::Freed) return;
    if (mayFail > 0 || (given == detail::Relief::AtWork && leavable > 0)) throw std::bad_alloc();
    struct Handling {
        Handling() { handling = true; }
        ~Handling() { handling = false; }
    } inHandler;
    detail::releaseMemoryReserve();
    if (purpose) {
        std::snprintf(words, sizeof words, "The memory needed for %s could not be had", purpose);
    } else {
        std::snprintf(words, sizeof words, "The memory needed could not be had");
    }
    detail::memoryStop(words);
}

// Before the program starts its work.
[[maybe_unused]] const bool installed = [] {
    reserve.store(takeReserve());
    std::set_new_handler(memoryWanted);
    return true;
}();

}  // namespace

MemoryMayFail::MemoryMayFail() { ++mayFail; }
MemoryMayFail::~MemoryMayFail() { --mayFail; }

MemoryFor::MemoryFor(const char* what) : outer_(purpose) { purpose = what; }
MemoryFor::~MemoryFor() { purpose = outer_; }

namespace detail {

namespace {
thread_local Kept* kept = nullptr;  // what this thread keeps, the last kept first
}  // namespace

void keep(Kept* k) {
    k->next = kept;
    kept = k;
}

void dropKept() {
    while (kept) {
        Kept* k = kept;
        kept = k->next;
        delete k;
    }
}

void markHelperThread() { helper = true; }

void setMemoryRelief(Relief (*r)()) { relief.store(r, std::memory_order_release); }

ItemsMayBeLeft::ItemsMayBeLeft() { ++leavable; }
ItemsMayBeLeft::~ItemsMayBeLeft() { --leavable; }

bool releaseMemoryReserve() {
    void* p = reserve.exchange(nullptr);
    if (!p) return false;
    munmap(p, kReserveBytes);
    return true;
}

ReportingMemory::ReportingMemory() { ++reporting; }
ReportingMemory::~ReportingMemory() { --reporting; }

}  // namespace detail

}  // namespace kx
