// The randomization test of KXChiSq: the groups and the frequency table,
// the observed chi-squared values, NRAND-1 random reallocations of the
// samples to the groups and the significance levels.
#include "habitat.h"

#include "io.h"
#include "random.h"
#include "settings.h"

namespace kx::chisq {

void refuse(const char* message) {
    out.con("(/,A,/)", message);
    pause("Press <ENTER> to continue");
    stopFailed();
}

Counters::Counters(int NGROUP, int NDVAR) {
    for (int J = 1; J <= NGROUP; ++J) PRH(J) = Real(1.0f);
    for (int J = 1; J <= NDVAR; ++J) PRT(J) = Real(1.0f);
}

void Counters::count(const ChiSquared& obs, Real CHITOT, Span<Real> CHIH, Span<Real> CHIM, int NGROUP, int NDVAR) {
    // Low values count: the randomized groups are as homogeneous as the
    // observed ones or more.
    const Real TOL = Real(1.0E-4f);
    if (CHITOT < obs.CHITOT + TOL) total += Real(1.0f);
    for (int J = 1; J <= NGROUP; ++J)
        if (CHIH(J) < obs.CHIH(J) + TOL) PRH(J) += Real(1.0f);
    for (int J = 1; J <= NDVAR; ++J)
        if (CHIM(J) < obs.CHIM(J) + TOL) PRT(J) += Real(1.0f);
}

void randomizePlain(const Table& t, const ChiSquared& obs, int NRAND, int ISKIP, Counters& c, const ListRow& row) {
    Vec<int> IA("IA", kMaxSamples);
    Mat<Int2> FREQR("FREQR", kMaxSamples, kMaxCategories);
    ChiSquared r;
    for (int I = 1; I <= t.NCASE; ++I) IA(I) = I;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        // The permutation goes on from the previous one; sample IA(I) takes
        // row position I and so belongs to the group that owns position I.
        PERMUT<int, Real>(IA, t.NCASE);
        for (int I = 1; I <= t.NCASE; ++I)
            for (int J = 1; J <= t.NDVAR; ++J) FREQR(I, J) = t.FREQ(IA(I), J);
        CHILL(r.CHITOT, r.CHIM, r.CHIH, FREQR, t.NGROUP, t.NL, t.NDVAR);
        if (listed(IRAND, ISKIP)) row(IRAND, r.CHITOT);
        c.count(obs, r.CHITOT, r.CHIH, r.CHIM, t.NGROUP, t.NDVAR);
    }
}

namespace {

// The groups from the group numbers, checked, and the table: the samples
// sorted by group, in input order within a group.
void formTable(int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, Table& t) {
    t.NCASE = NCASE;
    t.NDVAR = NDVAR;
    t.NGROUP = 0;
    for (int I = 1; I <= NCASE; ++I)
        if (S(I) > t.NGROUP) t.NGROUP = S(I);

    for (int J = 1; J <= t.NGROUP; ++J) t.NL(J) = 0;
    for (int I = 1; I <= NCASE; ++I) {
        if (S(I) < 1) refuse(" Group numbers must be 1 or more!");
        t.NL(S(I)) += 1;
    }
    for (int J = 1; J <= t.NGROUP; ++J) {
        if (t.NL(J) == 0) {
            out.con("(/,A,I4,A,/)", " No samples from habitat", J, "!");
            pause("Press <ENTER> to continue");
            stopFailed();
        }
    }
    // With one group every allocation is the observed one, and only the
    // rounding of sums taken in another order would tell them apart.
    if (t.NGROUP == 1) refuse(" There must be two or more groups!");

    t.NB(1) = 0;
    for (int J = 2; J <= t.NGROUP; ++J) t.NB(J) = static_cast<Int2>(t.NB(J - 1) + t.NL(J - 1));

    Vec<Int2> NL1("NL1", kMaxGroups);
    for (int I = 1; I <= NCASE; ++I) {
        NL1(S(I)) += 1;
        const int R = t.NB(S(I)) + NL1(S(I));
        t.S1(R) = S(I);
        for (int J = 1; J <= NDVAR; ++J) t.FREQ(R, J) = static_cast<Int2>(whole(X(I, J)));
    }
}

}  // namespace

void HABITAT(int NCASE, int NDVAR, Vec<int>& S, Mat<Real>& X, int NRAND, int ISKIP) {
    Table t;
    formTable(NCASE, NDVAR, S, X, t);
    const int NGROUP = t.NGROUP;

    out.both("(/,' DATA FREQUENCIES',/,' Group   Frequencies')");
    Values v;
    for (int R = 1; R <= NCASE; ++R) {
        v.clear();
        v << t.S1(R);
        for (int J = 1; J <= NDVAR; ++J) v << t.FREQ(R, J);
        out.both("(I6,12I6,:,/,(6X,12I6))", v);
    }

    ChiSquared obs;
    CHILL(obs.CHITOT, obs.CHIM, obs.CHIH, t.FREQ, NGROUP, t.NL, NDVAR);
    v.clear();
    for (int J = 1; J <= NGROUP; ++J) v << obs.CHIH(J);
    out.both("(/,' CHI-SQUARED VALUES FOR THE GROUPS, IN ORDER',/,(8F8.2))", v);
    v.clear();
    for (int J = 1; J <= NDVAR; ++J) v << obs.CHIM(J);
    out.both("(/,' VALUES FOR THE DIFFERENT MORPHS, IN ORDER',/,(8F8.2))", v);
    out.both("(/,' Total chi-squared =',F8.2)", obs.CHITOT);

    out.both("(/,'           Total',/,' Rand     Chi-sq',/,' ===============')");
    Counters c(NGROUP, NDVAR);
    randomizeFast(t, obs, NRAND, ISKIP, c,
                  [](int IRAND, Real CHITOT) { out.both("(I5,F10.2)", IRAND, CHITOT); }, Plan{});

    v.clear();
    v << level(c.total, NRAND, obs.CHITOT);
    for (int J = 1; J <= NGROUP; ++J) v << level(c.PRH(J), NRAND, obs.CHIH(J));
    out.both("(/,' SIGNIFICANCE LEVELS FOR CHI-SQUAREDS FROM RANDOMIZATION',2/,"
             "' % of randomizations as low or lower than observed =',F7.2,2/,"
             "' Results for Different Groups in Order (also %)',/,(10F7.2,:))",
             v);
    v.clear();
    for (int J = 1; J <= NDVAR; ++J) v << level(c.PRT(J), NRAND, obs.CHIM(J));
    out.both("(/,' Results for Different Variables in Order (also %)',/,(10F7.2,:))", v);
    pause("Press <ENTER> to continue");
    stop();
}

}  // namespace kx::chisq
