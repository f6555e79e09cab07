#include "threads.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <mutex>
#include <new>
#include <system_error>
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
    // The crew of this process, with at least `helpers` helpers.
    static Crew& at(int helpers);

    // Opens a job to the helpers numbered below its members.
    void offer(Job* job);
    // Closes a job to helpers that have not come yet.
    void withdraw(const Job* job);
    // Waits until every helper that came to the job has left it.
    void waitForHelpers(const Job& job) {
        waitFor(departures_, [&] { return job.working_.load(std::memory_order_acquire) == 0; });
    }

private:
    void grow(int helpers);
    void serve(int helper);
    // A job open to helper number `helper`, with that helper counted in;
    // null when there is none.
    Job* pick(int helper);

    std::mutex mutex_;
    std::vector<Job*> open_;
    int helpers_ = 0;
    // A helper could not be started (the system had no thread or no memory
    // for one): the crew works on with those it has and tries no more.
    bool full_ = false;
    std::atomic<int> started_{0};          // helpers that have started
    std::atomic<unsigned> offers_{0};      // counts the jobs offered
    std::atomic<unsigned> departures_{0};  // counts the helpers that left a job: the crew's, not the job's,
                                           // since the job may be gone once the last helper has left it
};

namespace {

// The crew is kept for the life of the process and never taken down, so
// that helpers asleep when the process ends cost nothing.  A child made by
// fork has none of its parent's threads: it starts a crew of its own.
std::atomic<Crew*> theCrew{nullptr};
std::mutex making;

void forgetCrewInChild() { theCrew.store(nullptr); }

}  // namespace

Crew& Crew::at(int helpers) {
    Crew* crew = theCrew.load(std::memory_order_acquire);
    if (!crew) {
        std::lock_guard<std::mutex> lock(making);
        crew = theCrew.load(std::memory_order_acquire);
        if (!crew) {
            static const bool once = pthread_atfork(nullptr, nullptr, forgetCrewInChild) == 0;
            (void)once;
            crew = new Crew;  // kept for the life of the process
            theCrew.store(crew, std::memory_order_release);
        }
    }
    crew->grow(helpers);
    return *crew;
}

void Crew::grow(int helpers) {
    int started;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!full_ && helpers_ < helpers) {
            // A helper starts with the signals that end a run held back
            // and keeps them so: they go to the thread that writes the run
            // log (run_log.h).
            const EndingSignalsHeld held;
            for (; helpers_ < helpers; ++helpers_) {
                try {
                    std::thread([this, helper = helpers_ + 1] { serve(helper); }).detach();
                } catch (const std::system_error&) {
                    full_ = true;
                    break;
                } catch (const std::bad_alloc&) {
                    full_ = true;
                    break;
                }
            }
        }
        started = helpers_;
    }
    // Every helper has started before work is offered, once in a run: a
    // thread still starting may hold locks of the runtime that a process
    // forked meanwhile would wait for.
    while (started_.load(std::memory_order_acquire) < started) std::this_thread::yield();
}

void Crew::offer(Job* job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.push_back(job);
    }
    // Every helper is woken: only those numbered below the job's members
    // may take part.
    offers_.fetch_add(1, std::memory_order_release);
    offers_.notify_all();
}

void Crew::withdraw(const Job* job) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = open_.begin(); it != open_.end(); ++it)
        if (*it == job) {
            open_.erase(it);
            return;
        }
}

Job* Crew::pick(int helper) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A helper leaves a job only when every item is claimed, so it never
    // comes to one job twice.
    for (Job* job : open_)
        if (helper < job->most_ && job->next_.load(std::memory_order_relaxed) < job->n_) {
            // Counted in before it claims an item: the caller, once every
            // item is claimed, waits only for helpers counted in.
            job->working_.fetch_add(1, std::memory_order_acq_rel);
            return job;
        }
    return nullptr;
}

void Crew::serve(int helper) {
    started_.fetch_add(1, std::memory_order_release);
    for (;;) {
        const unsigned seen = offers_.load(std::memory_order_acquire);
        if (Job* job = pick(helper)) {
            const std::int64_t k = job->claim();
            if (k < job->n_) (*job->body_)(helper, k, *job);
            job->working_.fetch_sub(1, std::memory_order_acq_rel);  // the last touch of the job
            departures_.fetch_add(1, std::memory_order_release);
            departures_.notify_all();
            continue;
        }
        waitFor(offers_, [&] { return offers_.load(std::memory_order_acquire) != seen; });
    }
}

void share(int most, std::int64_t n, const Job::Body& body) {
    const int helpers = static_cast<int>(std::min<std::int64_t>(most, n)) - 1;
    if (helpers <= 0) {
        // One thread: the items in order, without the crew.
        Job job(n, 1, &body);
        if (const std::int64_t k = job.claim(); k < n) body(0, k, job);
        return;
    }
    Crew& crew = Crew::at(helpers);
    Job job(n, helpers + 1, &body);
    crew.offer(&job);
    if (const std::int64_t k = job.claim(); k < n) body(0, k, job);
    crew.withdraw(&job);
    crew.waitForHelpers(job);
}

Handed::Handed(Job::Body body) : body_(std::move(body)), job_(1, 2, &body_) { Crew::at(1).offer(&job_); }

Handed::~Handed() { wait(); }

void Handed::wait() {
    if (done_) return;
    if (job_.claim() < job_.size()) body_(0, 0, job_);
    Crew& crew = Crew::at(1);
    crew.withdraw(&job_);
    crew.waitForHelpers(job_);
    done_ = true;
}

}  // namespace detail

void Team::run(int n, const std::function<void(int, int)>& task) {
    FirstStop stops;
    const detail::Job::Body body = [&](int member, std::int64_t k, detail::Job& job) {
        for (; k < n; k = job.claim())
            if (k <= stops.first()) stops.attempt(k, [&] { task(static_cast<int>(k), member); });
    };
    detail::share(size_, n, body);
    if (stops.failed()) stops.stop();
}

}  // namespace kx
