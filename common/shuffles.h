// The randomizations of a test that shuffles one vector cumulatively (each
// PERMUT continues from the order the previous one left) and computes
// statistics of every arrangement, spread over the cores.
//
// Only the exchanges have to follow one another: the draws of later
// randomizations are made ahead on other threads (each randomization's
// place in the stream is reached at once with `ahead`), one thread applies
// the exchanges randomization after randomization and keeps a copy of each
// arrangement, and the statistics of the arrangements are computed on any
// thread.  The results are handed back in the order of the randomizations,
// so that counting and listing stay as in a loop of PERMUT and statistics;
// the draws, the arrangements and the results are the same for any number
// of threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "array.h"
#include "errorstop.h"
#include "threads.h"
#include "random.h"

namespace kx {

// How the randomizations are spread over threads.
struct ShufflePlan {
    int threads = 0;  // threads in all, the calling one counted; 0: one per core
    int wave = 0;     // randomizations drawn, shuffled and computed together; 0: from the length
    int batch = 0;    // arrangements per call of the statistics; 0: chosen from the cost
    int grain = 1;    // a batch chosen from the cost is a multiple of this
    // Steps (threads.h) of the statistics of one arrangement; 0: about one
    // an element.  With the draws and exchanges it decides how many threads
    // a wave pays for.
    std::int64_t cost = 0;
};

// A batch of consecutive arrangements: randomizations first .. first+count-1,
// at places slot .. slot+count-1 of their wave.
template <class T>
struct Arrangements {
    int first;
    int slot;
    int count;
    int N;
    // count arrangements of N elements, one after another: copies that the
    // statistics may use as they like.
    T* A;
    // Element I (1..N) of the k-th arrangement (0..count-1) is at(k)[I-1].
    T* at(int k) const { return A + static_cast<std::size_t>(k) * static_cast<std::size_t>(N); }
};

template <class T>
class Shuffles {
public:
    Shuffles(int N, int NRAND, const ShufflePlan& plan)
        : N_(N), NRAND_(NRAND), wave_(waveOf(N, NRAND, plan)),
          team_(threadsPaid(plan.threads, wave_ * arrangementSteps(N, plan), kStepsPerThread)) {
        // A batch worth a claim among threads: a few tens of microseconds
        // of statistics, while a wave still gives every member several.
        const std::int64_t grain = std::max(plan.grain, 1);
        const std::int64_t cost = plan.cost > 0 ? plan.cost : std::max(N, 1);
        const std::int64_t wanted = std::clamp<std::int64_t>(
            kStepsPerThread / 8 / cost, 1, std::max<std::int64_t>(wave_ / (4 * team_.size()), 1));
        batch_ = plan.batch > 0 ? plan.batch : static_cast<int>((wanted + grain - 1) / grain * grain);
    }

    // Members of the team: the statistics get the number of the member that
    // runs them, 0 .. threads()-1.
    int threads() const { return team_.size(); }
    // What the members need, made by make(threads()); where the memory for
    // that cannot be had, for one member, and threads() becomes 1.
    template <class Make>
    auto madeForMembers(Make make) -> decltype(make(1)) {
        return team_.madeForMembers(make);
    }
    // Randomizations of a wave: results kept by slot need this many places.
    int wave() const { return wave_; }

    // Runs IRAND = 2..NRAND: PERMUT of X(1..N) with the draws from `s`, then
    // stats(member, batch) for the arrangements of a batch, on any thread,
    // and take(slot, IRAND) on the calling thread, IRAND in increasing order,
    // once the statistics of IRAND are done.  Results go from stats to take
    // by slot: a slot is not reused before take has been called for it.  On
    // return X holds the last arrangement and `s` has moved on by
    // (NRAND-1) x (N-1) draws.  An error stop in the statistics of a batch
    // counts against its first randomization: the run ends with it when
    // take has had every randomization before that one.
    template <class Stats, class Take>
    void run(RandState& s, Span<T> X, Stats stats, Take take);

private:
    static int waveOf(int N, int NRAND, const ShufflePlan& plan) {
        const int wanted = plan.wave > 0 ? plan.wave : std::clamp((1 << 19) / std::max(N, 1), 16, 4096);
        return std::max(1, std::min(wanted, NRAND - 1));
    }
    // A randomization's draws (a few steps each), its exchanges and copy,
    // and its statistics.
    static std::int64_t arrangementSteps(int N, const ShufflePlan& plan) {
        const std::int64_t n = std::max(N, 1);
        return 6 * n + (plan.cost > 0 ? plan.cost : n);
    }

    int N_, NRAND_, wave_, batch_ = 1;
    Team team_;
};

template <class T>
template <class Stats, class Take>
void Shuffles<T>::run(RandState& s, Span<T> X, Stats stats, Take take) {
    const int N = N_;
    const int total = NRAND_ - 1;
    if (total <= 0) return;
    // Exchanges are held as 16-bit positions.  A longer vector, or one
    // shorter than N (which ends the run at its first exchange), is shuffled
    // one randomization after the other.
    if (N > 65535 || N > X.size()) {
        std::vector<Real> r(static_cast<std::size_t>(std::max(N - 1, 0)));
        std::vector<T> one(static_cast<std::size_t>(std::max(N, 0)));
        for (int IRAND = 2; IRAND <= NRAND_; ++IRAND) {
            RANDOMS(s, r.data(), r.size());
            PERMUT<T>(X, N, r.data());
            for (int I = 1; I <= N; ++I) one[static_cast<std::size_t>(I - 1)] = X(I);
            stats(0, Arrangements<T>{IRAND, 0, 1, N, one.data()});
            take(0, IRAND);
        }
        return;
    }

    const std::size_t steps = static_cast<std::size_t>(std::max(N - 1, 0));
    const std::size_t n = static_cast<std::size_t>(N);
    const int W = wave_;
    const int waves = (total + W - 1) / W;
    const RandState start = s;
    // Two waves of exchanges and of arrangements: one being made while the
    // other is used.  Every element is written before it is read.
    std::unique_ptr<std::uint16_t[]> J[2] = {
        std::make_unique_for_overwrite<std::uint16_t[]>(static_cast<std::size_t>(W) * steps),
        std::make_unique_for_overwrite<std::uint16_t[]>(static_cast<std::size_t>(W) * steps)};
    std::unique_ptr<T[]> A[2] = {std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(W) * n),
                                 std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(W) * n)};
    std::vector<T> current(n);
    for (int I = 1; I <= N; ++I) current[static_cast<std::size_t>(I - 1)] = X(I);

    auto countOf = [&](int w) { return std::min(W, total - w * W); };
    // Draws are made in pieces of about 2**16 each.
    const int perDraw = std::max(1, static_cast<int>((std::size_t{1} << 16) / std::max<std::size_t>(steps, 1)));
    // Error stops by randomization.  Nothing is made for randomizations from
    // the first failed one on: their exchanges and arrangements may be
    // missing.
    FirstStop stops;
    auto before = [&](std::int64_t IRAND, int count) {
        return static_cast<int>(std::clamp<std::int64_t>(stops.first() - IRAND, 0, count));
    };

    for (int step = -1; step <= waves; ++step) {
        // In one step: the exchanges of wave `step`, the draws of the next
        // wave and the statistics of the previous one.
        const int shuffle = step >= 0 && step < waves ? 1 : 0;
        const int drawWave = step + 1, statWave = step - 1;
        const int drawTasks = drawWave < waves ? (countOf(drawWave) + perDraw - 1) / perDraw : 0;
        const int statTasks = statWave >= 0 ? (countOf(statWave) + batch_ - 1) / batch_ : 0;
        team_.run(shuffle + drawTasks + statTasks, [&](int task, int member) {
            if (task < shuffle) {
                const int IRAND = 2 + step * W;
                stops.attempt(IRAND, [&] {
                    const std::uint16_t* j = J[step % 2].get();
                    T* a = A[step % 2].get();
                    T* x = current.data();
                    for (int k = 0, count = before(IRAND, countOf(step)); k < count; ++k) {
                        for (int K = N; K >= 2; --K, ++j) std::swap(x[K - 1], x[*j - 1]);
                        if (n != 0)
                            std::memcpy(static_cast<void*>(a + static_cast<std::size_t>(k) * n), x, n * sizeof(T));
                    }
                });
            } else if (task < shuffle + drawTasks) {
                const int first = (task - shuffle) * perDraw;
                const int count = std::min(perDraw, countOf(drawWave) - first);
                const std::uint64_t done = static_cast<std::uint64_t>(drawWave) * static_cast<std::uint64_t>(W) + first;
                stops.attempt(2 + static_cast<std::int64_t>(done), [&] {
                    RandState from = ahead(start, done * steps);
                    exchangePartners(from, N, static_cast<std::size_t>(count),
                                     J[drawWave % 2].get() + static_cast<std::size_t>(first) * steps);
                });
            } else {
                const int slot = (task - shuffle - drawTasks) * batch_;
                const int IRAND = 2 + statWave * W + slot;
                const int count = before(IRAND, std::min(batch_, countOf(statWave) - slot));
                if (count > 0)
                    stops.attempt(IRAND, [&] {
                        stats(member, Arrangements<T>{IRAND, slot, count, N,
                                                      A[statWave % 2].get() + static_cast<std::size_t>(slot) * n});
                    });
            }
        });
        if (statWave >= 0)
            for (int slot = 0, count = countOf(statWave); slot < count; ++slot) {
                stops.reach(2 + statWave * W + slot);
                take(slot, 2 + statWave * W + slot);
            }
    }
    for (int I = 1; I <= N; ++I) X(I) = current[static_cast<std::size_t>(I - 1)];
    s = ahead(start, static_cast<std::uint64_t>(total) * steps);
}

}  // namespace kx
