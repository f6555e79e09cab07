#include "threads.h"

#include <sched.h>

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

Team::Team(int size) {
    for (int member = 1; member < size; ++member) threads_.emplace_back([this, member] { serve(member); });
}

Team::~Team() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void Team::run(int n, const std::function<void(int, int)>& task) {
    FirstStop stops;
    if (threads_.empty() || n <= 1) {
        for (int k = 0; k < n && stops.attempt(k, [&] { task(k, 0); }); ++k) {
        }
    } else {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = &task;
            stops_ = &stops;
            n_ = n;
            next_.store(0);
            busy_ = static_cast<int>(threads_.size());
            ++generation_;
        }
        start_.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        task_ = nullptr;
        stops_ = nullptr;
    }
    if (stops.failed()) stops.stop();
}

void Team::work(int member) {
    for (int k; (k = next_.fetch_add(1)) < n_;) {
        if (k > stops_->first()) break;  // after a failed task: never taken
        stops_->attempt(k, [&] { (*task_)(k, member); });
    }
}

void Team::serve(int member) {
    long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return closing_ || generation_ != seen; });
            if (closing_) return;
            seen = generation_;
        }
        work(member);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

}  // namespace kx
