// Work spread over threads: the tests whose randomizations can be worked
// out apart hand the items to a few threads and put the results together
// in their own order afterwards, so that the output does not depend on the
// number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <thread>
#include <vector>

namespace kx {

// The number of threads to use when `asked` were asked for: one per core
// for 0, at least one.
inline int threadsFor(int asked) {
    const int t = asked > 0 ? asked : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(t, 1);
}

// Runs work(k, scratch) for the items k = 0..n-1 on up to `threads` threads
// (the calling thread among them).  Each thread makes its scratch once with
// make() and hands it to every item it takes.
template <class Make, class F>
    requires std::invocable<Make>
void onThreads(int threads, std::int64_t n, Make make, F work) {
    std::atomic<std::int64_t> next{0};
    auto worker = [&]() {
        auto scratch = make();
        for (std::int64_t k; (k = next.fetch_add(1)) < n;) work(k, scratch);
    };
    const int t = static_cast<int>(std::min<std::int64_t>(threads, n));
    std::vector<std::thread> pool;
    for (int k = 1; k < t; ++k) pool.emplace_back(worker);
    worker();
    for (std::thread& th : pool) th.join();
}

// The same, each thread with its own scratch of `size` floats.
template <class F>
void onThreads(int threads, std::int64_t n, int size, F work) {
    onThreads(
        threads, n, [size] { return std::vector<float>(static_cast<std::size_t>(size)); },
        [&work](std::int64_t k, std::vector<float>& scratch) { work(k, scratch.data()); });
}

}  // namespace kx
