// Work spread over the cores: the number of cores a run may use, and a
// team of threads that share the tasks of one piece of work.  What a team
// computes never depends on how many members it has or which member runs
// which task; only the time does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kx {

// The cores this process may run on (its processor affinity, as `taskset`
// sets it), at least 1.
int cores();

// run(n, task) has the tasks 0..n-1 done between the calling thread and the
// team's own threads, each task once, and returns when all are done.
// task(k, member) is told which member runs it (0 for the calling thread,
// up to size() - 1), so that each member can keep scratch storage of its
// own.  The threads wait between calls of run and end with the team.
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
    int n_ = 0;
    std::atomic<int> next_{0};
};

}  // namespace kx
