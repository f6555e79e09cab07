// Sums of squares for one, two or three crossed factors.  The first call of
// an analysis works out the design (levels, cell counts, replication) and
// the degrees of freedom; every call forms the Levene groups and the sums of
// squares of the values in their present order.  Each number of factors has
// its own formulas, whose subtractions are made in the order written here.
#include <limits>
#include <string>

#include "anova.h"
#include "io.h"
#include "user_words.h"

namespace kx::anova {

namespace {

Int2 inc(Int2 n) { return static_cast<Int2>(n + 1); }

[[noreturn]] void refuse(const char* message, const char* pauseText) {
    out.con("(/,A,/)", message);
    pause(pauseText);
    stopFailed();
}

// The words of level L of factor J at case I, outside 1 to 20: the factor,
// the variable that holds it and the case.  The 16-bit store holds a level
// beyond it as +-32767.
std::string levelOutside(const TestState& S, int L, int J, int I) {
    std::string where = "case " + std::to_string(I);
    if (S.levelVariable(J) > 0) where = "variable " + std::to_string(S.levelVariable(J)) + ", " + where;
    std::string level = std::to_string(L);
    const int most = std::numeric_limits<Int2>::max();
    if (L == most) level += " or more";
    if (L == -most) level += " or less";
    return "Level " + level + " of factor " + std::to_string(J) + " (" + where + ") is outside 1 to " +
           std::to_string(S.IC1.size());
}

// Counts the cases of every level and cell, and fixes NREP, IDF and NT.
void analyseDesign(TestState& S, Mat<Int2>& IG, int NCASE, int NF, Vec<Int2>& IDF, int& NT) {
    Vec<Int2>& NL = S.NL;
    for (int I = 1; I <= NCASE; ++I) {
        // A level outside 1 to 20 ends the run before the case is counted,
        // at the count it would index: IC1 for factor 1, the table of the
        // design for the others.
        for (int J = 1; J <= NF; ++J) {
            if (IG(I, J) >= 1 && IG(I, J) <= S.IC1.size()) continue;
            const char* count = J == 1 ? S.IC1.name() : NF == 2 ? S.IC2.name() : S.IC3.name();
            outOfBounds(levelOutside(S, IG(I, J), J, I), count, IG(I, J), 1, S.IC1.size());
        }
        S.IC1(IG(I, 1)) = inc(S.IC1(IG(I, 1)));
        for (int J = 1; J <= NF; ++J)
            if (IG(I, J) > NL(J)) NL(J) = IG(I, J);
        if (NF == 2) S.IC2(IG(I, 1), IG(I, 2)) = inc(S.IC2(IG(I, 1), IG(I, 2)));
        if (NF == 3) S.IC3(IG(I, 1), IG(I, 2), IG(I, 3)) = inc(S.IC3(IG(I, 1), IG(I, 2), IG(I, 3)));
    }

    if (NF == 1) {
        NT = 2;
        IDF(1) = static_cast<Int2>(NL(1) - 1);
        IDF(2) = static_cast<Int2>(NCASE - NL(1));
        if (NL(1) == NCASE) refuse(" No replicates with 1 factor ANOVA!", "Press <ENTER> to continue");
        S.NREP = 1;
        for (int J = 1; J <= NL(1); ++J)
            if (S.IC1(J) > S.NREP) S.NREP = S.IC1(J);
    } else if (NF == 2) {
        S.NREP = S.IC2(1, 1);
        for (int I = 1; I <= NL(1); ++I)
            for (int J = 1; J <= NL(2); ++J)
                if (S.IC2(I, J) != S.NREP)
                    refuse(" Unequal numbers of replicates not allowed!", "Press <ENTER> to continue!");
        IDF(1) = static_cast<Int2>(NL(1) - 1);
        IDF(2) = static_cast<Int2>(NL(2) - 1);
        IDF(3) = static_cast<Int2>(IDF(1) * IDF(2));
        IDF(4) = static_cast<Int2>(NL(1) * NL(2) * (S.NREP - 1));
        NT = S.NREP == 1 ? 3 : 4;
    } else {
        S.NREP = S.IC3(1, 1, 1);
        for (int I = 1; I <= NL(1); ++I)
            for (int J = 1; J <= NL(2); ++J)
                for (int K = 1; K <= NL(3); ++K)
                    if (S.IC3(I, J, K) != S.NREP)
                        refuse(" Unequal numbers of replicates not allowed!", "Press <ENTER> to continue!");
        IDF(1) = static_cast<Int2>(NL(1) - 1);
        IDF(2) = static_cast<Int2>(NL(2) - 1);
        IDF(4) = static_cast<Int2>(NL(3) - 1);
        IDF(3) = static_cast<Int2>(IDF(1) * IDF(2));
        IDF(5) = static_cast<Int2>(IDF(1) * IDF(4));
        IDF(6) = static_cast<Int2>(IDF(2) * IDF(4));
        IDF(7) = static_cast<Int2>(IDF(3) * IDF(4));
        IDF(8) = static_cast<Int2>(NL(1) * NL(2) * NL(3) * (S.NREP - 1));
        NT = S.NREP == 1 ? 7 : 8;
    }
}

// The factor combination of every case, and the Levene statistic when the
// design allows it (more than two replicates, at most 100 combinations).
void leveneGroups(TestState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, int NF, Real& FLEV, int& LEV) {
    if (S.NREP <= 2) {
        FLEV = Real(0.0f);
        LEV = 0;
        return;
    }
    Vec<Int2>& NL = S.NL;
    int NC;
    if (NF == 1) {
        for (int I = 1; I <= NCASE; ++I) S.LEVEL(I) = IG(I, 1);
        NC = NL(1);
    } else if (NF == 2) {
        for (int I = 1; I <= NCASE; ++I) S.LEVEL(I) = static_cast<Int2>((IG(I, 1) - 1) * NL(2) + IG(I, 2));
        NC = NL(1) * NL(2);
    } else {
        for (int I = 1; I <= NCASE; ++I)
            S.LEVEL(I) =
                static_cast<Int2>((IG(I, 1) - 1) * NL(2) * NL(3) + (IG(I, 2) - 1) * NL(3) + IG(I, 3));
        NC = NL(1) * NL(2) * NL(3);
    }
    if (NC > 100) {
        FLEV = Real(0.0f);
        LEV = 0;
        return;
    }
    int NDFB = 0, NDFW = 0;
    LEVENE(S.levene, NCASE, NC, X, S.LEVEL, FLEV, NDFB, NDFW, LEV);
}

// The sum of the squared totals of a term (the level totals of a factor,
// the totals of the cells of two or three factors) on the observed data:
// within the range of a REAL.  A level without cases leaves the 0/0 of the
// degenerate design, which is no sum beyond the range.
void checkTotals(bool observed, Real T, const char* term) {
    if (observed && !isNaN(T))
        finiteSum(T.f(), "T", [term] { return std::string("Sum of squares for ") + term; });
}

void oneFactor(TestState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, Real CF, Real SSTOT, Vec<Real>& SS,
               Vec<Real>& MS, Vec<Int2>& IDF, bool observed) {
    Vec<Int2>& NL = S.NL;
    Vec<Real>& SUM1 = S.SUM1;
    for (int J = 1; J <= NL(1); ++J) SUM1(J) = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I) SUM1(IG(I, 1)) += X(I);
    Real T = Real(0.0f);
    for (int J = 1; J <= NL(1); ++J) T = T + SUM1(J) * SUM1(J) / real(S.IC1(J));
    checkTotals(observed, T, "A");
    SS(1) = T - CF;
    SS(2) = SSTOT - SS(1);
    MS(1) = SS(1) / real(IDF(1));
    MS(2) = SS(2) / real(IDF(2));
}

// Sums of squares of the main effects 1 to NF from the level totals:
// (sum of the squared totals) / (cases per level) - CF.
void mainEffects(TestState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, int NF, Real CF, Vec<Real>& SS,
                 bool observed) {
    Vec<Int2>& NL = S.NL;
    Mat<Real>& SUM2 = S.SUM2;
    for (int J = 1; J <= NF; ++J)
        for (int I = 1; I <= NL(J); ++I) SUM2(I, J) = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I)
        for (int J = 1; J <= NF; ++J) SUM2(IG(I, J), J) += X(I);
    for (int J = 1; J <= NF; ++J) {
        Real T = Real(0.0f);
        for (int I = 1; I <= NL(J); ++I) T = T + SUM2(I, J) * SUM2(I, J);
        checkTotals(observed, T, J == 1 ? "A" : J == 2 ? "B" : "C");
        SS(J) = T / real(NCASE / NL(J)) - CF;
    }
}

void twoFactors(TestState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, int NT, Real CF, Real SSTOT, Vec<Real>& SS,
                Vec<Real>& MS, Vec<Int2>& IDF, bool observed) {
    Vec<Int2>& NL = S.NL;
    Mat<Real>& SUM2 = S.SUM2;
    mainEffects(S, IG, X, NCASE, 2, CF, SS, observed);

    // Cell totals.
    for (int I = 1; I <= NL(1); ++I)
        for (int J = 1; J <= NL(2); ++J) SUM2(I, J) = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I) SUM2(IG(I, 1), IG(I, 2)) += X(I);
    Real T = Real(0.0f);
    for (int I = 1; I <= NL(1); ++I)
        for (int J = 1; J <= NL(2); ++J) T = T + SUM2(I, J) * SUM2(I, J);
    checkTotals(observed, T, "AB");
    SS(3) = T / real(S.NREP) - CF - SS(1) - SS(2);
    SS(4) = SSTOT - SS(1) - SS(2) - SS(3);

    MS(4) = NT == 4 ? SS(4) / real(IDF(4)) : Real(0.0f);
    for (int I = 1; I <= 3; ++I) MS(I) = SS(I) / real(IDF(I));
}

void threeFactors(TestState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, Real CF, Real SSTOT, Vec<Real>& SS,
                  Vec<Real>& MS, Vec<Int2>& IDF, bool observed) {
    Vec<Int2>& NL = S.NL;
    Cube<Real>& SUM3 = S.SUM3;
    int NREP = S.NREP;
    mainEffects(S, IG, X, NCASE, 3, CF, SS, observed);
    SS(4) = SS(3);  // factor C moves to row 4

    // The three two-way tables.
    int MAXL = NL(1);
    if (NL(2) > MAXL) MAXL = NL(2);
    if (NL(3) > MAXL) MAXL = NL(3);
    for (int K = 1; K <= 3; ++K)
        for (int J = 1; J <= MAXL; ++J)
            for (int I = 1; I <= MAXL; ++I) SUM3(I, J, K) = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I) {
        SUM3(IG(I, 1), IG(I, 2), 1) += X(I);
        SUM3(IG(I, 1), IG(I, 3), 2) += X(I);
        SUM3(IG(I, 2), IG(I, 3), 3) += X(I);
    }

    Real T = Real(0.0f);
    for (int I = 1; I <= NL(1); ++I)
        for (int J = 1; J <= NL(2); ++J) T = T + SUM3(I, J, 1) * SUM3(I, J, 1);
    checkTotals(observed, T, "AB");
    SS(3) = T / real(NREP * NL(3)) - SS(1) - SS(2) - CF;

    T = Real(0.0f);
    for (int I = 1; I <= NL(1); ++I)
        for (int K = 1; K <= NL(3); ++K) T = T + SUM3(I, K, 2) * SUM3(I, K, 2);
    checkTotals(observed, T, "AC");
    SS(5) = T / real(NREP * NL(2)) - SS(1) - SS(4) - CF;

    T = Real(0.0f);
    for (int J = 1; J <= NL(2); ++J)
        for (int K = 1; K <= NL(3); ++K) T = T + SUM3(J, K, 3) * SUM3(J, K, 3);
    checkTotals(observed, T, "BC");
    SS(6) = T / real(NREP * NL(1)) - SS(2) - SS(4) - CF;

    if (NREP == 1) {
        SS(7) = SSTOT - SS(1) - SS(2) - SS(3) - SS(4) - SS(5) - SS(6);
        SS(8) = Real(0.0f);
    } else {
        for (int I = 1; I <= NL(1); ++I)
            for (int J = 1; J <= NL(2); ++J)
                for (int K = 1; K <= NL(3); ++K) SUM3(I, J, K) = Real(0.0f);
        for (int I = 1; I <= NCASE; ++I) SUM3(IG(I, 1), IG(I, 2), IG(I, 3)) += X(I);
        T = Real(0.0f);
        for (int I = 1; I <= NL(1); ++I)
            for (int J = 1; J <= NL(2); ++J)
                for (int K = 1; K <= NL(3); ++K) T = T + SUM3(I, J, K) * SUM3(I, J, K);
        checkTotals(observed, T, "ABC");
        SS(7) = T / real(NREP) - SS(1) - SS(2) - SS(3) - SS(4) - SS(5) - SS(6) - CF;
        SS(8) = SSTOT - SS(1) - SS(2) - SS(3) - SS(4) - SS(5) - SS(6) - SS(7);
        MS(8) = SS(8) / real(IDF(8));
    }
    for (int I = 1; I <= 7; ++I) MS(I) = SS(I) / real(IDF(I));
}

}  // namespace

void TEST(TestState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, int NF, Vec<Real>& SS, Vec<Real>& MS, Vec<Int2>& IDF,
          Real& FLEV, int& NT, int& LEV, int IFIRST) {
    Real SX = Real(0.0f), SXX = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I) {
        SX = SX + X(I);
        SXX = SXX + X(I) * X(I);
    }
    Real CF = SX * SX / real(NCASE);
    Real SSTOT = SXX - CF;

    if (IFIRST != 0) analyseDesign(S, IG, NCASE, NF, IDF, NT);

    leveneGroups(S, IG, X, NCASE, NF, FLEV, LEV);

    // The observed statistics are built on these sums, which must lie
    // within the range of a REAL: every mean square, the error's included,
    // is a share of the sum of squares of X, and the Levene statistic
    // divides by the within-groups sum of squares of the deviations.
    const bool observed = IFIRST != 0;
    if (observed) {
        sumInRange(SXX.f(), "SXX", "Sum of squares of X", [X, NCASE] { return anyNonzero(X, NCASE); });
        finiteSum(CF.f(), "CF", "Square of the sum of X");
        if (LEV == 1) {
            LeveneWork& W = S.levene;
            const char* deviations = "Sum of squares of the deviations from the medians";
            finiteSum(W.WSS.f(), "WSS", deviations);
            finiteSum(W.BMS.f(), "BMS", deviations);
            sumNotLost(W.squares, "TSSD", deviations, [&W, NCASE] { return anyNonzero(W.XD, NCASE); });
        }
    }

    if (NF == 1) {
        oneFactor(S, IG, X, NCASE, CF, SSTOT, SS, MS, IDF, observed);
    } else if (NF == 2) {
        twoFactors(S, IG, X, NCASE, NT, CF, SSTOT, SS, MS, IDF, observed);
    } else {
        threeFactors(S, IG, X, NCASE, CF, SSTOT, SS, MS, IDF, observed);
    }
}

}  // namespace kx::anova
