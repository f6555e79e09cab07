// How many threads a piece of work pays for.  A thread of its own costs
// its start and, on a machine busy with other work, the wait until it is
// given a core; both are small beside a couple of milliseconds of work, so
// a thread is given about that much or none at all.  Work is counted in
// units whose cost the caller knows (additions, draws, steps) against the
// units of about two milliseconds on one core.
#pragma once

#include <algorithm>
#include <cstdint>

#include "threads.h"

namespace kx {

// As many threads as asked for (asked > 0), otherwise one for every
// `perThread` units of `work`, at least one, at most one per core and `most`.
inline int threadsPaid(int asked, std::int64_t work, std::int64_t perThread, std::int64_t most) {
    if (asked > 0) return asked;
    const std::int64_t paid = work / std::max<std::int64_t>(perThread, 1);
    const std::int64_t ceiling = std::max<std::int64_t>(std::min<std::int64_t>(cores(), most), 1);
    return static_cast<int>(std::clamp<std::int64_t>(paid, 1, ceiling));
}

}  // namespace kx
