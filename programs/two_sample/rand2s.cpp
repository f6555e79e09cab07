#include "rand2s.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "io.h"
#include "random.h"
#include "settings.h"

namespace kx2samp {

using namespace kx;

namespace {

// The sums of the values of sample 1 and of sample 2, each in index order.
void sampleSums(Span<int> IG, Span<Real> X1, int NCASE, Real& SUM1, Real& SUM2) {
    SUM1 = 0.0f;
    SUM2 = 0.0f;
    for (int I = 1; I <= NCASE; ++I) {
        if (IG(I) <= 1) {
            SUM1 += X1(I);
        } else {
            SUM2 += X1(I);
        }
    }
}

// The mean difference of samples of NS1 and NS2 cases from their sums.
Real meanDifference(Real SUM1, int NS1, Real SUM2, int NS2) { return SUM1 / real(NS1) - SUM2 / real(NS2); }

// What the reallocations of one data set are compared with.
struct Observed {
    int NS1 = 0, NS2 = 0;
    Real D0, AD0;
    // A difference within TOL of the observed one counts as equal to it:
    // LOW = D0 + TOL, HIGH = D0 - TOL, FAR = AD0 - TOL.
    Real LOW, HIGH, FAR;
};

// Centres the values X(1..NCASE) on their grand mean into X1, counts the
// cases of the two samples and forms the observed difference.  An empty
// sample ends the run.
Observed observe(Span<int> IG, Span<Real> X, int NCASE, Span<Real> X1) {
    Real GMEAN = 0.0f;
    for (int I = 1; I <= NCASE; ++I) GMEAN += X(I);
    GMEAN = GMEAN / real(NCASE);
    for (int I = 1; I <= NCASE; ++I) X1(I) = X(I) - GMEAN;

    Observed t;
    for (int I = 1; I <= NCASE; ++I) {
        if (IG(I) <= 1) {
            ++t.NS1;
        } else {
            ++t.NS2;
        }
    }
    Real SUM1, SUM2;
    sampleSums(IG, X1, NCASE, SUM1, SUM2);
    if (t.NS1 <= 0 || t.NS2 <= 0) {
        out.con("(/,A,/)", " No values in one sample!");
        pause("Press <ENTER> to Continue");
        stopFailed();
    }
    t.D0 = meanDifference(SUM1, t.NS1, SUM2, t.NS2);
    t.AD0 = abs(t.D0);
    Real TOL = abs(t.D0 * Real(1.0E-6f));
    if (TOL < Real(1.0E-6f)) TOL = 1.0E-6f;
    t.LOW = t.D0 + TOL;
    t.HIGH = t.D0 - TOL;
    t.FAR = t.AD0 - TOL;
    return t;
}

// The three counters of one data set.  The observed data set is one of the
// NRAND: every count starts at 1.
struct Counters {
    Real P[3] = {1.0f, 1.0f, 1.0f};
    // Which of the three a mean difference counts in.
    static void hits(const Observed& t, Real DR, bool (&hit)[3]) {
        hit[0] = DR <= t.LOW;
        hit[1] = DR >= t.HIGH;
        hit[2] = abs(DR) >= t.FAR;
    }
    void count(const Observed& t, Real DR) {
        bool hit[3];
        hits(t, DR, hit);
        for (int j = 0; j < 3; ++j)
            if (hit[j]) P[j] += 1.0f;
    }
    // Counts made apart, in whole numbers.  A count stays below 2**24 (the
    // most randomizations there can be), where every whole number is a
    // REAL, so adding them at once gives what adding ones gives.
    void add(const std::int64_t (&n)[3]) {
        for (int j = 0; j < 3; ++j) P[j] += Real(static_cast<float>(n[j]));
    }
    void percentages(Span<Real> out, int NRAND, const Observed& t) const {
        for (int J = 1; J <= 3; ++J) out(J) = level(P[J - 1], NRAND, t.D0);
    }
};

void writeObserved(Real D0) {
    out.both("(/,' Mean difference (sample 1 - sample 2) =',F10.4,/)", D0);
    pause("Press <ENTER> to continue");
    out.both("(/,'                Mean',/,'      Rand      diff',/,' ===================')");
}

void writeResults(Span<Real> P) {
    out.both(
        "(/,' Results of Randomization Testing of the Mean Difference',/,"
        "'   Less than or equal to observed = ',F6.2,'%',/,"
        "'   Greater than or equal to observed = ',F6.2,'%',/,"
        "'   As far as or further from zero than observed = ',F6.2,'%',/)",
        P(1), P(2), P(3));
    pause("Press <ENTER> to continue");
}

// The data set of trial shift DELTA: X(I) - DELTA in sample 1, X(I) in
// sample 2.
void shifted(Span<int> IG, Span<Real> X, Span<Real> X1, int NCASE, Real DELTA) {
    for (int I = 1; I <= NCASE; ++I) {
        if (IG(I) == 1) X1(I) = X(I) - DELTA;
        if (IG(I) == 2) X1(I) = X(I);
    }
}

// The mean differences of R data sets of the same cases under the same
// reallocations.  The exchanges do not depend on the values, so they are
// made once, on the positions 1..NCASE, and every data set is summed through
// the arrangement of positions, in index order as the test sums.
class MeanDifferences {
public:
    MeanDifferences(Span<int> IG, int NCASE, int R) : N_(NCASE), R_(R), width_(R == 1 ? 1 : (R + 3) / 4 * 4) {
        for (int I = 1; I <= NCASE; ++I) (IG(I) <= 1 ? in1_ : in2_).push_back(I - 1);
        NS1_ = static_cast<int>(in1_.size());
        NS2_ = static_cast<int>(in2_.size());
        V_.assign(static_cast<std::size_t>(NCASE) * static_cast<std::size_t>(width_), 0.0f);
    }

    // The centred values X1(1..NCASE) of data set k (0..R-1).
    void values(int k, Span<Real> X1) {
        for (int I = 1; I <= N_; ++I)
            V_[static_cast<std::size_t>(I - 1) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(k)] =
                X1(I).f();
    }

    // The reallocations as run() makes them, without a listing: each data
    // set's mean differences counted into c[k] against t[k] by the member
    // of the team that works them out, the counts added at the end.
    void count(RandState& s, int NRAND, ShufflePlan plan, const std::vector<Observed>& t, std::vector<Counters>& c) {
        using Tally = std::int64_t[3];
        std::vector<std::vector<std::int64_t>> tallies;
        run(s, NRAND, plan, nullptr, [&](int members) {
            tallies.assign(static_cast<std::size_t>(members), std::vector<std::int64_t>(static_cast<std::size_t>(R_) * 3, 0));
        }, [&](int member, int count, const Real* DR) {
            std::int64_t* n = tallies[static_cast<std::size_t>(member)].data();
            for (int k = 0; k < count; ++k)
                for (int r = 0; r < R_; ++r) {
                    bool hit[3];
                    Counters::hits(t[static_cast<std::size_t>(r)], DR[k * R_ + r], hit);
                    for (int j = 0; j < 3; ++j) n[r * 3 + j] += hit[j];
                }
        });
        for (int r = 0; r < R_; ++r) {
            Tally sum = {0, 0, 0};
            for (const std::vector<std::int64_t>& n : tallies)
                for (int j = 0; j < 3; ++j) sum[j] += n[static_cast<std::size_t>(r) * 3 + j];
            c[static_cast<std::size_t>(r)].add(sum);
        }
    }

    // The reallocations IRAND = 2..NRAND, drawn from `s`: each(IRAND, DR)
    // receives DR[k], the mean difference of data set k, in the order of
    // IRAND.
    void run(RandState& s, int NRAND, ShufflePlan plan, const std::function<void(int, const Real*)>& each) {
        run(s, NRAND, plan, each, nullptr, nullptr);
    }

private:
    // run(), with the mean differences of a batch of `count` arrangements
    // handed also to counted(member, count, DR) on the member that works
    // them out, once members(team size) has been told how many there are.
    void run(RandState& s, int NRAND, ShufflePlan plan, const std::function<void(int, const Real*)>& each,
             const std::function<void(int)>& members, const std::function<void(int, int, const Real*)>& counted) {
        if (plan.batch <= 0) plan.grain = R_ == 1 ? kLanes : 1;
        // The sum of the first sample in each data set.
        if (plan.cost == 0) plan.cost = std::int64_t{N_} * R_;
        Shuffles<std::uint16_t> shuffles(N_, NRAND, plan);
        if (members) shuffles.madeForMembers(members);
        std::vector<Real> DR(static_cast<std::size_t>(shuffles.wave()) * static_cast<std::size_t>(R_));
        Vec<std::uint16_t> positions("positions", N_);
        for (int I = 1; I <= N_; ++I) positions(I) = static_cast<std::uint16_t>(I);
        shuffles.run(
            s, positions,
            [&](int member, const Arrangements<std::uint16_t>& b) {
                Real* dr = DR.data() + static_cast<std::size_t>(b.slot) * static_cast<std::size_t>(R_);
                if (R_ == 1) {
                    oneSet(b, dr);
                } else {
                    manySets(b, dr);
                }
                if (counted) counted(member, b.count, dr);
            },
            [&](int slot, int IRAND) {
                if (each) each(IRAND, DR.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(R_));
            });
    }

    using F4 = detail::F4;
    static constexpr int kLanes = 8;

    // One data set: the sums of kLanes arrangements side by side, each sum
    // in index order.  Sums that start at +0 never become -0, so plain
    // single-precision additions are the REAL ones.
    void oneSet(const Arrangements<std::uint16_t>& b, Real* DR) const {
        const float* v = V_.data();
        for (int k0 = 0; k0 < b.count; k0 += kLanes) {
            const std::uint16_t* a[kLanes];
            for (int g = 0; g < kLanes; ++g) a[g] = b.at(std::min(k0 + g, b.count - 1));
            auto sum = [&](const std::vector<int>& cases, F4& lo, F4& hi) {
                lo = F4{};
                hi = F4{};
                for (int i : cases) {
                    lo += F4{v[a[0][i] - 1], v[a[1][i] - 1], v[a[2][i] - 1], v[a[3][i] - 1]};
                    hi += F4{v[a[4][i] - 1], v[a[5][i] - 1], v[a[6][i] - 1], v[a[7][i] - 1]};
                }
            };
            F4 s1[2], s2[2];
            sum(in1_, s1[0], s1[1]);
            sum(in2_, s2[0], s2[1]);
            for (int g = 0; g < kLanes && k0 + g < b.count; ++g)
                DR[k0 + g] = meanDifference(Real(s1[g / 4][g % 4]), NS1_, Real(s2[g / 4][g % 4]), NS2_);
        }
    }

    // Several data sets: four at a time side by side, in groups of at most
    // eight fours (so that the sums stay in registers), one arrangement
    // after the other.
    void manySets(const Arrangements<std::uint16_t>& b, Real* DR) const {
        const int quads = width_ / 4;
        const int groups = (quads + kMaxQuads - 1) / kMaxQuads;
        std::vector<F4> s1(static_cast<std::size_t>(quads)), s2(static_cast<std::size_t>(quads));
        for (int k = 0; k < b.count; ++k) {
            for (int g = 0, q0 = 0; g < groups; ++g) {
                const int q = (quads - q0) / (groups - g);
                kRows[q](V_.data(), width_, b.at(k), in1_, q0, s1.data());
                kRows[q](V_.data(), width_, b.at(k), in2_, q0, s2.data());
                q0 += q;
            }
            for (int r = 0; r < R_; ++r)
                DR[k * R_ + r] = meanDifference(Real(s1[static_cast<std::size_t>(r / 4)][r % 4]), NS1_,
                                                Real(s2[static_cast<std::size_t>(r / 4)][r % 4]), NS2_);
        }
    }

    // s[q0..q0+Q-1] = the sums over `cases` of fours q0..q0+Q-1 of the rows
    // of the arrangement a.
    template <int Q>
    static void rows(const float* V, int width, const std::uint16_t* a, const std::vector<int>& cases, int q0, F4* s) {
        F4 sum[Q] = {};
        for (int i : cases) {
            const float* row = V + static_cast<std::size_t>(a[i] - 1) * static_cast<std::size_t>(width) + 4 * q0;
#pragma GCC unroll 8
            for (int q = 0; q < Q; ++q) sum[q] += detail::load4(row + 4 * q);
        }
        for (int q = 0; q < Q; ++q) s[q0 + q] = sum[q];
    }
    static constexpr int kMaxQuads = 8;
    using RowSums = void (*)(const float*, int, const std::uint16_t*, const std::vector<int>&, int, F4*);
    static constexpr RowSums kRows[kMaxQuads + 1] = {nullptr,  &rows<1>, &rows<2>, &rows<3>, &rows<4>,
                                                     &rows<5>, &rows<6>, &rows<7>, &rows<8>};

    int N_, R_, width_;
    std::vector<int> in1_, in2_;  // the cases (from 0) of sample 1 and of sample 2
    int NS1_, NS2_;
    std::vector<float> V_;      // V_[p*width_ + k]: value of data set k at position p+1
};

}  // namespace

void rand2sPlain(Span<int> IG, Span<Real> X, int NCASE, int NRAND, Span<Real> P, int ICALL, int ISKIP) {
    // The values centred on their grand mean; reallocated in place.
    Vec<Real> X1("X1", 5000);
    const Observed t = observe(IG, X, NCASE, X1);
    if (ICALL == 1) writeObserved(t.D0);
    Counters c;
    Real SUM1, SUM2;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        // Each reallocation shuffles the previous one further.
        PERMUT<Real>(X1, NCASE);
        sampleSums(IG, X1, NCASE, SUM1, SUM2);
        const Real DR = meanDifference(SUM1, t.NS1, SUM2, t.NS2);
        if (ICALL == 1 && listed(IRAND, ISKIP)) out.both("(I10,F10.4)", IRAND, DR);
        c.count(t, DR);
    }
    c.percentages(P, NRAND, t);
    if (ICALL == 1) writeResults(P);
}

void RAND2S(Span<int> IG, Span<Real> X, int NCASE, int NRAND, Span<Real> P, int ICALL, int ISKIP,
            const ShufflePlan& plan) {
    Vec<Real> X1("X1", 5000);
    const Observed t = observe(IG, X, NCASE, X1);
    if (ICALL == 1) writeObserved(t.D0);
    Counters c;
    MeanDifferences differences(IG, NCASE, 1);
    differences.values(0, X1);
    differences.run(RAND, NRAND, plan, [&](int IRAND, const Real* DR) {
        if (ICALL == 1 && listed(IRAND, ISKIP)) out.both("(I10,F10.4)", IRAND, DR[0]);
        c.count(t, DR[0]);
    });
    c.percentages(P, NRAND, t);
    if (ICALL == 1) writeResults(P);
}

void retestsPlain(Span<int> IG, Span<Real> X, Span<Real> X1, Span<Real> DELTA, int NDELTA, Mat<Real>& Q,
                  Span<Real> P1, int NCASE, int NRAND, int ISEED) {
    for (int K = 1; K <= NDELTA; ++K) {
        shifted(IG, X, X1, NCASE, DELTA(K));
        // Every retest goes through the same reallocations as the test.
        RAND.seed(ISEED);
        rand2sPlain(IG, X1, NCASE, NRAND, P1, 0, 1);
        Q(K, 1) = P1(1);
        Q(K, 2) = P1(2);
    }
}

void retests(Span<int> IG, Span<Real> X, Span<Real> X1, Span<Real> DELTA, int NDELTA, Mat<Real>& Q, Span<Real> P1,
             int NCASE, int NRAND, int ISEED, const ShufflePlan& plan) {
    if (NDELTA < 1) return;
    std::vector<Observed> t;
    Vec<Real> centred("X1", 5000);
    MeanDifferences differences(IG, NCASE, NDELTA);
    for (int K = 1; K <= NDELTA; ++K) {
        shifted(IG, X, X1, NCASE, DELTA(K));
        t.push_back(observe(IG, X1, NCASE, centred));
        differences.values(K - 1, centred);
    }
    std::vector<Counters> c(static_cast<std::size_t>(NDELTA));
    RAND.seed(ISEED);
    differences.count(RAND, NRAND, plan, t, c);
    for (int K = 1; K <= NDELTA; ++K) {
        c[K - 1].percentages(P1, NRAND, t[K - 1]);
        Q(K, 1) = P1(1);
        Q(K, 2) = P1(2);
    }
}

}  // namespace kx2samp
