// Level numbers of test designs: the levels of every case, one per factor.
#pragma once

#include <vector>

namespace kx::anova {

using Levels = std::vector<std::vector<int>>;

// Every combination of the level counts, `rep` cases per cell, the last
// factor running fastest.
inline Levels crossed(std::vector<int> nl, int rep) {
    Levels out{{}};
    for (int n : nl) {
        Levels next;
        for (const auto& head : out)
            for (int l = 1; l <= n; ++l) {
                auto v = head;
                v.push_back(l);
                next.push_back(v);
            }
        out = next;
    }
    Levels withRep;
    for (const auto& cell : out)
        for (int r = 0; r < rep; ++r) withRep.push_back(cell);
    return withRep;
}

}  // namespace kx::anova
