#include "threads.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "run_log.h"

namespace kx {

int cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

namespace {

// The threads that other work keeps running on the whole machine, counted
// once a run when first asked: the runnable threads the system counts
// (in /proc/loadavg), less the one asking.  0 where the count cannot be
// read.
int othersRunning() {
    static const int others = [] {
        int running = 0, total = 0;
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(f, "%*s %*s %*s %d/%d", &running, &total) != 2) running = 0;
            std::fclose(f);
        }
        return std::max(running - 1, 0);
    }();
    return others;
}

}  // namespace

int coresAtHand() {
    const int mine = cores();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1) return mine;
    // The other work spread evenly over the machine: its share of our cores.
    const long busy = static_cast<long>(othersRunning()) * mine / online;
    return static_cast<int>(std::clamp<long>(mine - busy, 1, mine));
}

namespace detail {

namespace {

// A pause in a loop that waits for another thread.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until `until()` holds: spins for a few microseconds, in which a
// busy partner usually answers, then sleeps on `word` (which changes, with
// a notify, whenever until() may have come to hold).
template <class Word, class Until>
void waitFor(std::atomic<Word>& word, Until until) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(30);
    for (int spin = 0; !until(); ++spin) {
        relax();
        if (spin % 64 == 63 && Clock::now() > end) {
            for (Word seen = word.load(std::memory_order_acquire); !until(); seen = word.load(std::memory_order_acquire))
                word.wait(seen, std::memory_order_acquire);
            return;
        }
    }
}

}  // namespace

// The helpers of the run and the pieces of work open to them.
class Crew {
public:
    // The crew of this process, with at least `helpers` helpers where the
    // system lets them start.
    static Crew& at(int helpers);
    // The crew, if one has been made.
    static Crew* existing();

    // Opens a job to the helpers numbered below its members.
    void offer(Job* job);
    // Closes a job to helpers that have not come yet.
    void withdraw(const Job* job);
    // Waits until every helper that came to the job has left it.
    void waitForHelpers(const Job& job) {
        waitFor(departures_, [&] { return job.working_.load(std::memory_order_acquire) == 0; });
    }
    // The helpers that serve now.
    int serving() const { return serving_.load(std::memory_order_acquire); }
    // Lets the helpers go, and starts none from now on.  Those without
    // work end at once: this returns when they have ended and their stacks
    // are given back.  Those at work on a job leave once its items are all
    // taken; they are not waited for, since one may be waiting for what the
    // caller holds (a lock, a static being made).  Not called by a helper.
    Relief letGo();

private:
    // A helper: its thread and the stack it runs on (with a guard page
    // below it).
    struct Helper {
        pthread_t thread;
        void* mapped;
        std::size_t bytes;
        int number;
        Crew* crew;
        Helper* next;
        std::atomic<bool> atWork{false};  // on a job (set under the crew's lock as it takes one)
    };

    void grow(int helpers);
    // Starts helper number `number`; false when the system has no thread
    // or no memory for it.
    bool start(int number);
    static void* begin(void* helper);
    void serve(Helper& h);
    // A job open to helper number `helper`, with that helper counted in;
    // null when there is none.  Under the crew's lock.
    Job* pick(int helper);

    // Nothing under this lock takes memory through operator new: the
    // handler of a failed request may have to let the helpers go.
    std::mutex mutex_;
    Job* open_ = nullptr;        // the open jobs, through Job::nextOpen_
    Helper* started_ = nullptr;  // every helper started, through Helper::next
    int helpers_ = 0;            // helpers numbered so far
    // A helper could not be started (the system had no thread or no memory
    // for one), or could not have the memory for its work, or the helpers
    // were let go: the crew works on with those it has and tries no more.
    bool full_ = false;
    std::atomic<bool> leaving_{false};
    std::atomic<int> began_{0};            // helpers whose threads have begun
    std::atomic<int> serving_{0};          // helpers started that have not ended
    // The counters the helpers wait on, each on a cache line of its own.
    alignas(64) std::atomic<unsigned> offers_{0};  // counts the jobs offered
    // Counts the helpers that left a job: the crew's, not the job's, since
    // the job may be gone once the last helper has left it.
    alignas(64) std::atomic<unsigned> departures_{0};
};

namespace {

// The crew is kept for the life of the process and never taken down, so
// that helpers asleep when the process ends cost nothing.  A child made by
// fork has none of its parent's threads: it starts a crew of its own.
std::atomic<Crew*> theCrew{nullptr};
std::mutex making;

void forgetCrewInChild() { theCrew.store(nullptr); }

// The memory relief of memory.h: the crew's helpers let go.
Relief letHelpersGo() {
    Crew* crew = Crew::existing();
    return crew ? crew->letGo() : Relief::None;
}

// A helper's stack.  Its deepest work is an error stop's report made on it
// (errorstop.cpp): the debug information read and the routines' names
// spelled out, under 30 KB (under 40 KB with the sanitizers' checks, which
// make every frame larger); the randomizations take a few KB.  A quarter
// of the stack is enough for it (a test shows it).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kHelperStack = std::size_t{1} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kHelperStack = std::size_t{1} << 20;
#else
constexpr std::size_t kHelperStack = std::size_t{256} << 10;
#endif
#else
constexpr std::size_t kHelperStack = std::size_t{256} << 10;
#endif
std::atomic<std::size_t> helperStack{kHelperStack};

}  // namespace

Crew* Crew::existing() { return theCrew.load(std::memory_order_acquire); }

Crew& Crew::at(int helpers) {
    Crew* crew = theCrew.load(std::memory_order_acquire);
    if (!crew) {
        std::lock_guard<std::mutex> lock(making);
        crew = theCrew.load(std::memory_order_acquire);
        if (!crew) {
            static const bool once = [] {
                pthread_atfork(nullptr, nullptr, forgetCrewInChild);
                // Under a limit on the address space the helpers take
                // their memory from the run's one pool: a pool of a
                // thread's own reserves 64 MB of address space, which the
                // limit counts.  (Without one, pools of their own cost
                // nothing and spare the threads waiting for each other.)
                struct rlimit space;
                if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
                setMemoryRelief(letHelpersGo);
                return true;
            }();
            (void)once;
            crew = new Crew;  // kept for the life of the process
            theCrew.store(crew, std::memory_order_release);
        }
    }
    crew->grow(helpers);
    return *crew;
}

bool Crew::start(int number) {
    // Its record from the C library's memory: a refusal there is a helper
    // not started, never the handler of operator new (which may have to let
    // the helpers go, and this thread holds the crew's lock).
    void* record = std::malloc(sizeof(Helper));
    if (!record) return false;
    Helper* h = new (record) Helper{};
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t wanted = helperStack.load(std::memory_order_relaxed);
    h->bytes = wanted / page * page + (wanted % page != 0 ? page : 0) + page;
    h->mapped = mmap(nullptr, h->bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    pthread_attr_t attr;
    bool started = false;
    if (h->mapped != MAP_FAILED && mprotect(h->mapped, page, PROT_NONE) == 0 && pthread_attr_init(&attr) == 0) {
        h->number = number;
        h->crew = this;
        started = pthread_attr_setstack(&attr, static_cast<char*>(h->mapped) + page, h->bytes - page) == 0 &&
                  pthread_create(&h->thread, &attr, begin, h) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        if (h->mapped != MAP_FAILED) munmap(h->mapped, h->bytes);
        h->~Helper();
        std::free(h);
        return false;
    }
    h->next = started_;
    started_ = h;
    serving_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void* Crew::begin(void* helper) {
    auto* h = static_cast<Helper*>(helper);
    markHelperThread();
    h->crew->serve(*h);
    dropKept();
    return nullptr;
}

void Crew::grow(int helpers) {
    int numbered;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!full_ && helpers_ < helpers) {
            // A helper starts with the signals that end a run held back
            // and keeps them so: they go to the thread that writes the run
            // log (run_log.h).
            const EndingSignalsHeld held;
            for (; helpers_ < helpers; ++helpers_) {
                if (!start(helpers_ + 1)) {
                    full_ = true;
                    break;
                }
            }
        }
        numbered = helpers_;
    }
    // Every helper has begun before work is offered, once in a run: a
    // thread still starting may hold locks of the runtime that a process
    // forked meanwhile would wait for.
    while (began_.load(std::memory_order_acquire) < numbered) std::this_thread::yield();
}

Relief Crew::letGo() {
    // The helpers not at work (those that have ended among them) are
    // taken off the list; those at work stay on it, to be taken by a later
    // call once they have ended.
    Helper* idle = nullptr;
    bool atWork = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        full_ = true;
        leaving_.store(true, std::memory_order_release);
        for (Helper** at = &started_; *at;) {
            Helper* h = *at;
            if (h->atWork.load(std::memory_order_acquire)) {
                atWork = true;
                at = &h->next;
                continue;
            }
            *at = h->next;
            h->next = idle;
            idle = h;
        }
    }
    if (!idle) return atWork ? Relief::AtWork : Relief::None;
    offers_.fetch_add(1, std::memory_order_release);
    offers_.notify_all();
    while (idle) {
        Helper* h = idle;
        idle = h->next;
        pthread_join(h->thread, nullptr);
        munmap(h->mapped, h->bytes);
        h->~Helper();
        std::free(h);
    }
    return Relief::Freed;
}

void Crew::offer(Job* job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job->nextOpen_ = open_;
        open_ = job;
    }
    // Every helper is woken: only those numbered below the job's members
    // may take part.
    offers_.fetch_add(1, std::memory_order_release);
    offers_.notify_all();
}

void Crew::withdraw(const Job* job) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Job** at = &open_; *at; at = &(*at)->nextOpen_)
        if (*at == job) {
            *at = job->nextOpen_;
            return;
        }
}

Job* Crew::pick(int helper) {
    // A helper leaves a job only when every item is claimed, so it never
    // comes to one job twice.
    for (Job* job = open_; job; job = job->nextOpen_)
        if (helper < job->most_ && job->next_.load(std::memory_order_relaxed) < job->n_) {
            // Counted in before it claims an item: the caller, once every
            // item is claimed, waits only for helpers counted in.
            job->working_.fetch_add(1, std::memory_order_acq_rel);
            return job;
        }
    return nullptr;
}

void Crew::serve(Helper& h) {
    began_.fetch_add(1, std::memory_order_release);
    for (;;) {
        const unsigned seen = offers_.load(std::memory_order_acquire);
        Job* job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (leaving_.load(std::memory_order_acquire)) break;
            job = pick(h.number);
            h.atWork.store(job != nullptr, std::memory_order_release);
        }
        if (job) {
            const bool fed = job->workAsHelper(h.number);
            job->working_.fetch_sub(1, std::memory_order_acq_rel);  // the last touch of the job
            departures_.fetch_add(1, std::memory_order_release);
            departures_.notify_all();
            // Without work: a helper let go from now on is waited for (it
            // sees that it is let go when it next looks for work).
            h.atWork.store(false, std::memory_order_release);
            if (fed) continue;
            // Short of memory: this helper leaves the crew, and no other
            // is started in its place.
            std::lock_guard<std::mutex> lock(mutex_);
            full_ = true;
            break;
        }
        waitFor(offers_, [&] { return offers_.load(std::memory_order_acquire) != seen; });
    }
    serving_.fetch_sub(1, std::memory_order_acq_rel);
}

bool Items::next(std::int64_t& k) {
    if (handedBack_ && backAt_ < job_.back_.size()) {
        k = job_.back_[backAt_++];
        return true;
    }
    if (started_ || handedBack_) held_ = job_.claim();
    started_ = true;
    if (held_ >= job_.size()) return false;
    k = held_;
    return true;
}

Job::Job(std::int64_t n, int most, const Body* body) : n_(n), most_(most), body_(body) {
    // Room for an item from each member: a member that hands one back
    // takes no more.
    back_.reserve(static_cast<std::size_t>(std::max(most, 1)));
}

void Job::workHere() {
    const std::int64_t k = claim();
    if (k >= n_) return;
    Items items(*this, k, false);
    try {
        const ItemsMayBeLeft mayBeLeft;
        (*body_)(0, items);
    } catch (const std::bad_alloc&) {
        // Short of memory while helpers are at work: the item in hand is
        // worked again once they have left.
        if (items.held_ < n_) handBack(items.held_);
    }
}

void Job::workHandedBack() {
    // Once every helper has left: the items handed back, then any that
    // nobody claimed (the calling thread left its part early).
    if (back_.empty() && next_.load(std::memory_order_relaxed) >= n_) return;
    Items items(*this, -1, true);
    (*body_)(0, items);
}

bool Job::workAsHelper(int helper) {
    const std::int64_t k = claim();
    if (k >= n_) return true;
    Items items(*this, k, false);
    try {
        (*body_)(helper, items);
    } catch (const std::bad_alloc&) {
        // The item in hand goes back to the calling thread, and the helper
        // leaves the crew.
        if (items.held_ < n_) handBack(items.held_);
        return false;
    }
    return true;
}

void Job::handBack(std::int64_t k) {
    // Room was made with the job: a member hands back one item at most.
    std::lock_guard<std::mutex> lock(backLock_);
    back_.push_back(k);
}

namespace {

// The calling thread's part of a job offered to the crew: the items it
// claims; then, once the job is closed and every helper that came has left
// (also when its part ends with an exception), the items handed back.
void workOffered(Crew& crew, Job& job) {
    {
        struct Closing {
            Crew& crew;
            Job& job;
            ~Closing() {
                crew.withdraw(&job);
                crew.waitForHelpers(job);
            }
        } closing{crew, job};
        job.workHere();
    }
    job.workHandedBack();
}

}  // namespace

void share(int most, std::int64_t n, const Job::Body& body) {
    const int helpers = static_cast<int>(std::min<std::int64_t>(most, n)) - 1;
    if (helpers <= 0) {
        // One thread: the items in order, without the crew.
        Job job(n, 1, &body);
        job.workHere();
        job.workHandedBack();
        return;
    }
    Crew& crew = Crew::at(helpers);
    Job job(n, helpers + 1, &body);
    crew.offer(&job);
    workOffered(crew, job);
}

Handed::Handed(Job::Body body) : body_(std::move(body)), job_(1, 2, &body_) { Crew::at(1).offer(&job_); }

Handed::~Handed() { wait(); }

void Handed::wait() {
    if (done_) return;
    workOffered(*Crew::existing(), job_);
    done_ = true;
}

int helpersServing() {
    const Crew* crew = Crew::existing();
    return crew ? crew->serving() : 0;
}

std::size_t helperStackBytes() { return helperStack.load(); }
void setHelperStackBytes(std::size_t bytes) { helperStack.store(bytes); }

}  // namespace detail

Team::Team(int size) : size_(std::max(size, 1)) {
    if (size_ > 1) size_ = std::min(size_, 1 + detail::Crew::at(size_ - 1).serving());
}

void Team::run(int n, const std::function<void(int, int)>& task) {
    FirstStop stops;
    const detail::Job::Body body = [&](int member, detail::Items& items) {
        for (std::int64_t k; items.next(k);)
            if (k <= stops.first()) stops.attempt(k, [&] { task(static_cast<int>(k), member); });
    };
    detail::share(size_, n, body);
    if (stops.failed()) stops.stop();
}

}  // namespace kx
