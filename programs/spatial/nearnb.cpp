// The nearest-neighbour Monte Carlo test: the mean distances of the points
// to their first ten nearest neighbours against those of random point sets
// drawn in the study rectangle with an inhibition distance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "io.h"
#include "random.h"
#include "settings.h"
#include "sort.h"
#include "spatial.h"
#include "threads.h"
#include "user_words.h"

namespace kx::spatial {

void NEARST(int N, const Mat<Real>& DZ, Vec<Real>& Q, Real& DMIN) {
    Vec<Real> H("H", 100);
    Vec<Real> SUM("SUM", 10);
    DMIN = 1.0E30f;
    for (int I = 1; I <= N; ++I) {
        for (int J = 1; J <= N; ++J) H(J) = DZ(I, J);
        // H(1) is the point's zero distance to itself, H(2) the distance to
        // its nearest neighbour.
        SORT(H, N);
        const Real nearest = N >= 2 ? H(2) : Real(0.0f);
        if (nearest < DMIN) DMIN = nearest;
        for (int J = 1; J <= 10; ++J) SUM(J) = SUM(J) + (J + 1 <= N ? H(J + 1) : Real(0.0f));
    }
    for (int J = 1; J <= 10; ++J) Q(J) = SUM(J) / real(N);
}

namespace {

// Mean nearest-neighbour distances Q(1..10) of every set, the sums of the
// random ones and the counts in each tail.
class Tally {
public:
    explicit Tally(const Vec<Real>& Q) : Q_(Q) {
        for (int J = 1; J <= 10; ++J) {
            ZM(J) = 0.0f;
            // The observed set counts once in each tail.
            SIG1(J) = 1.0f;
            SIG2(J) = 1.0f;
        }
    }

    // Random set IRAND, taken in the order of IRAND.
    void take(int IRAND, int ISKIP, const Vec<Real>& Q1) {
        for (int J = 1; J <= 10; ++J) ZM(J) = ZM(J) + Q1(J);
        if (listed(IRAND, ISKIP)) {
            Values row;
            row << IRAND;
            for (int J = 1; J <= 10; ++J) row << Q1(J);
            out.both("(I7,10F7.2)", row);
        }
        for (int J = 1; J <= 10; ++J) {
            if (Q1(J) < Q_(J) + Real(1.0E-5f)) SIG1(J) = SIG1(J) + Real(1.0f);
            if (Q1(J) > Q_(J) - Real(1.0E-5f)) SIG2(J) = SIG2(J) + Real(1.0f);
        }
    }

    void summary(int NRAND) {
        Values rows;
        for (int J = 1; J <= 10; ++J) {
            ZM(J) = ZM(J) / (real(NRAND) - Real(1.0f));
            SIG1(J) = level(SIG1(J), NRAND, Q_(J));
            SIG2(J) = level(SIG2(J), NRAND, Q_(J));
            rows << J << Q_(J) << ZM(J) << SIG1(J) << SIG2(J);
        }
        out.both("(/,' SUMMARY OF RESULTS',/,'             Observed      Mean        % Sig Levels',/,"
                 "' Near neigh         Q  Random Q     Lower     Upper',/,"
                 "' --------------------------------------------------',/,(I11,4F10.2))",
                 rows);
    }

private:
    const Vec<Real>& Q_;
    Vec<Real> ZM{"ZM", 10};
    Vec<Real> SIG1{"SIG1", 10};
    Vec<Real> SIG2{"SIG2", 10};
};

// The rectangle of the random points and the inhibition distance.
struct Area {
    Real RXMIN, XR, RYMIN, YR, DINH;
};

// The straightforward loop: the distances of a set are worked out while
// its points are placed; a point closer than DINH to one already placed is
// drawn again, both coordinates, and checked again from the first point.
bool randomSetsPlain(int NCASE, Vec<Real>& X, Vec<Real>& Y, const Area& a, int NRAND, int ISKIP, Tally& tally) {
    Mat<Real> DZ("DZ", 100, 100);
    Vec<Real> Q1("Q1", 10);
    Real DMIN;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        for (int I = 1; I <= NCASE; ++I) {
            int redraws = 0;
            bool placed = false;
            while (!placed) {
                X(I) = a.RXMIN + RANDOM() * a.XR;
                Y(I) = a.RYMIN + RANDOM() * a.YR;
                placed = true;
                for (int J = 1; J <= I - 1; ++J) {
                    // Limits so far apart that their difference passes the
                    // largest REAL give points at infinity, whose distance
                    // is not a number.
                    DZ(I, J) = rootOf(squaredDistance(X(I), Y(I), X(J), Y(J)), [I, J] {
                        return "Distance between random points " + std::to_string(J) + " and " + std::to_string(I) +
                               " not finite: the limits of the study area are too far apart for single precision";
                    });
                    if (DZ(I, J) < a.DINH) {
                        placed = false;
                        break;
                    }
                    DZ(J, I) = DZ(I, J);
                }
                if (!placed && ++redraws > kMaxRedraws) return false;
            }
        }
        NEARST(NCASE, DZ, Q1, DMIN);
        tally.take(IRAND, ISKIP, Q1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The fast path.  The draws of a set depend on its redraws, so the points
// are drawn set after set in one thread, exactly as above; only the sums of
// the sets are worked out apart, on several threads.  Two facts keep the
// numbers the same:
//  - the square root is monotone, so a distance is below DINH exactly when
//    its square (the X term plus the Y term) is below a threshold found
//    once, and the nearest neighbours can be chosen on the squares;
//  - only the ten nearest neighbours are added up, and the smallest values
//    of a row in ascending order are the same whichever way they are
//    found, so a partial selection gives the same sums as the sort.
// Both rest on the squares being numbers (no coordinate infinite), which
// `fastPathFits` makes sure of.

// The squared distance, as `distance` forms it before the square root.
// Subtraction of equal numbers gives +0 and squares are never negative, so
// plain float arithmetic gives the same bits as REAL arithmetic here.
inline float squared(float xi, float yi, float xj, float yj) {
    const float dx = xi - xj, dy = yi - yj;
    return dx * dx + dy * dy;
}

// True when every random coordinate is a finite number well inside the
// float range, so that every squared distance is a number (+infinity at
// worst) and never the not-a-number of infinity minus infinity.
bool fastPathFits(const Area& a) {
    const double lim = 1.0e37;
    auto small = [lim](Real v) { return std::isfinite(v.f()) && std::fabs(v.f()) < lim; };
    return small(a.RXMIN) && small(a.XR) && small(a.RYMIN) && small(a.YR);
}

// The smallest square whose root is not below DINH: a squared distance is
// below it exactly when the distance is below DINH.
float inhibitionThreshold(Real DINH) {
    std::uint32_t lo = 0, hi = 0x7F800000u;  // +0 .. +infinity
    auto notBelow = [DINH](std::uint32_t bits) { return !(sqrt(Real(std::bit_cast<float>(bits))) < DINH); };
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (notBelow(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return std::bit_cast<float>(lo);
}

// Q(1..10) of one set of N points, on the squares: for each point the
// min(11, N) smallest squares of its row (its own zero first), in
// ascending order; the roots of those after the first are its nearest
// neighbours.  `row` has room for N values.
void setQ(int N, const float* x, const float* y, float* row, Real* Q) {
    Real SUM[10] = {};
    const int K = std::min(11, N);
    float best[11];
    for (int I = 0; I < N; ++I) {
        for (int J = 0; J < N; ++J) row[J] = squared(x[I], y[I], x[J], y[J]);
        int m = 0;
        for (int J = 0; J < N; ++J) {
            const float v = row[J];
            if (m == K) {
                if (!(v < best[K - 1])) continue;
                --m;
            }
            int p = m++;
            for (; p > 0 && v < best[p - 1]; --p) best[p] = best[p - 1];
            best[p] = v;
        }
        for (int J = 1; J <= 10; ++J) SUM[J - 1] = SUM[J - 1] + (J + 1 <= N ? sqrt(Real(best[J])) : Real(0.0f));
    }
    for (int J = 0; J < 10; ++J) Q[J] = SUM[J] / real(N);
}

bool randomSetsFast(int NCASE, Vec<Real>& X, Vec<Real>& Y, const Area& a, int NRAND, int ISKIP, Tally& tally,
                    const NearPlan& plan) {
    const int N = NCASE;
    const float T = inhibitionThreshold(a.DINH);
    const int wave = std::max(plan.wave, 1);
    // A set's statistics: the distances from every point to every other
    // and the ten nearest kept for each.
    const int threads = threadsPaid(plan.threads, wave * (std::int64_t{N} * N * 8), kStepsPerThread, wave);

    // The points being placed: they start as X and Y, and X and Y get them
    // back at the end, as the straightforward loop leaves them.
    std::vector<float> px(static_cast<std::size_t>(N)), py(static_cast<std::size_t>(N));
    for (int I = 0; I < N; ++I) {
        px[I] = X(I + 1).f();
        py[I] = Y(I + 1).f();
    }
    RandState s = RAND;

    // Places the N points of one set; false when a point cannot be placed.
    auto drawSet = [&]() {
        for (int I = 0; I < N; ++I) {
            for (int redraws = 0;; ++redraws) {
                if (redraws > kMaxRedraws) return false;
                const float xi = (a.RXMIN + RANDOM(s) * a.XR).f();
                const float yi = (a.RYMIN + RANDOM(s) * a.YR).f();
                px[I] = xi;
                py[I] = yi;
                int J = 0;
                while (J < I && !(squared(xi, yi, px[J], py[J]) < T)) ++J;
                if (J == I) break;
            }
        }
        return true;
    };

    std::vector<float> sx(static_cast<std::size_t>(wave) * N), sy(sx.size());
    std::vector<Real> q(static_cast<std::size_t>(wave) * 10);
    Vec<Real> Q1("Q1", 10);
    bool complete = true;
    for (int first = 2; first <= NRAND && complete; first += wave) {
        const int n = std::min(wave, NRAND - first + 1);
        int drawn = 0;
        for (; drawn < n; ++drawn) {
            if (!drawSet()) {
                complete = false;
                break;
            }
            std::copy(px.begin(), px.end(), sx.begin() + static_cast<std::ptrdiff_t>(drawn) * N);
            std::copy(py.begin(), py.end(), sy.begin() + static_cast<std::ptrdiff_t>(drawn) * N);
        }
        FirstStop stops;
        onThreads(
            threads, drawn, N,
            [&](std::int64_t k, float* row) {
                const std::size_t at = static_cast<std::size_t>(k) * N;
                setQ(N, &sx[at], &sy[at], row, &q[static_cast<std::size_t>(k) * 10]);
            },
            stops);
        for (int k = 0; k < drawn; ++k) {
            stops.reach(k);
            for (int J = 1; J <= 10; ++J) Q1(J) = q[static_cast<std::size_t>(k) * 10 + (J - 1)];
            tally.take(first + k, ISKIP, Q1);
        }
    }

    RAND = s;
    for (int I = 0; I < N; ++I) {
        X(I + 1) = px[I];
        Y(I + 1) = py[I];
    }
    return complete;
}

}  // namespace

bool NEARNB(int NCASE, Vec<Real>& X, Vec<Real>& Y, Real RXMIN, Real RXMAX, Real RYMIN, Real RYMAX, Real DINH,
            int NRAND, int ISKIP, const NearPlan& plan) {
    Mat<Real> DZ("DZ", 100, 100);
    Vec<Real> Q("Q", 10);

    // The observed distances and Q values.
    for (int I = 1; I <= NCASE; ++I) {
        DZ(I, I) = 0.0f;
        for (int J = 1; J <= I - 1; ++J) {
            DZ(I, J) = distance(X(I), Y(I), X(J), Y(J));
            DZ(J, I) = DZ(I, J);
        }
    }
    Real DMIN;
    NEARST(NCASE, DZ, Q, DMIN);
    Values observed;
    for (int J = 1; J <= 10; ++J) observed << Q(J);
    out.both("(/,' FIRST 10 MEAN NEAREST NEIGHBOUR DISTANCES FOR OBSERVED DATA',/,"
             "'     Q1     Q2     Q3     Q4     Q5     Q6     Q7','     Q8     Q9    Q10',/,' ',69('-'),/,10F7.2)",
             observed);
    pause("Press <ENTER> to continue");

    Tally tally(Q);
    const Area a{RXMIN, RXMAX - RXMIN, RYMIN, RYMAX - RYMIN, DINH};
    out.both("(/,' RANDOMIZED NEAREST NEIGHBOUR DISTANCES',/,"
             "'  Irand     Q1     Q2     Q3     Q4     Q5     Q6     Q7     Q8','     Q9    Q10',/,' ',76('-'))");

    const bool complete = plan.plain || !fastPathFits(a)
                              ? randomSetsPlain(NCASE, X, Y, a, NRAND, ISKIP, tally)
                              : randomSetsFast(NCASE, X, Y, a, NRAND, ISKIP, tally, plan);
    if (!complete) {
        out.both("(/,A,/)", " No room for the points at this inhibition distance!");
        pause("Press <ENTER> to continue");
        return false;
    }
    tally.summary(NRAND);
    pause("Press <ENTER> to continue");
    return true;
}

}  // namespace kx::spatial
