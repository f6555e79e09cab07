/*
 * Builds one new distance column of D from the data matrix X through a console exchange: the
 * distance type, the reciprocal and cap options, then the chosen variables, copied into X1. The
 * copies are prepared for the type: standardized, scaled to proportions, or read as sample numbers
 * with their sample sizes in N. fillColumn then stores one distance for each pair of cases and
 * hands each completed row of a case back to DIST to be written to console and log. NCOL is raised
 * at the start and lowered again whenever the type is none or the column is given up, so a
 * given-up column leaves NCOL as it was.
 */
#include "dist.h"

#include <cmath>

#include "distance_order.h"
#include "intake.h"
#include "io.h"
#include "moments.h"

namespace kx::dist {

// The title, the table's size and case ICASE, then a variable number and value pair for each of
// the NVAR variables, ready for the case display.
Values caseDisplayValues(const std::string& TITLE, int NCASE, int NVAR, int ICASE, const Mat<Real>& X) {
    Values v;
    v << TITLE << NCASE << NVAR << ICASE;
    for (int J = 1; J <= NVAR; ++J) v << J << X(ICASE, J);
    return v;
}

// Each of the NCHOS columns becomes (x - mean) / SD in place; for example 1, 2, 3 have mean 2 and
// become -1/SD, 0 and 1/SD. Returns false at the first column whose SD is exactly 0, with the
// earlier columns already changed.
bool standardize(Mat<Real>& X1, int NCASE, int NCHOS) {
    for (int L = 1; L <= NCHOS; ++L) {
        // The mean from the single-precision sum in case order; the SD
        // from two passes in double, which a large mean cannot spoil.
        Real S1 = 0.0f;
        for (int I = 1; I <= NCASE; ++I) S1 += X1(I, L);
        const Real mean = S1 / real(NCASE);
        const Real sd = meanSD(X1.column(L), NCASE).sd;
        if (sd.f() == 0.0f) return false;
        for (int I = 1; I <= NCASE; ++I) X1(I, L) = (X1(I, L) - mean) / sd;
    }
    return true;
}

// Each case's chosen values are divided by their sum so they add to 1: counts 2 and 6 give T = 8
// and become 0.25 and 0.75. A value below -1.0E-6 or a sum of exactly 0 stops at that case,
// leaving the cases before it scaled.
Scaling toProportions(Mat<Real>& X1, int NCASE, int NCHOS) {
    for (int I = 1; I <= NCASE; ++I) {
        Real T = 0.0f;
        for (int L = 1; L <= NCHOS; ++L) {
            // Values just below 0 (rounding in the data) are taken as they are.
            if (X1(I, L) < Real(-1.0E-6f)) return Scaling::Negative;
            T += X1(I, L);
        }
        if (T.f() == 0.0f) return Scaling::ZeroSum;
        for (int L = 1; L <= NCHOS; ++L) X1(I, L) = X1(I, L) / T;
    }
    return Scaling::Done;
}

// Reads each case's sample number from the first chosen column, counts the cases of each sample in
// N and sets NSAMP to the largest number found; a number from 1 to NSAMP with no cases keeps a
// count of 0.
bool countSamples(Mat<Real>& X1, int NCASE, Vec<int>& N, int& NSAMP) {
    for (int S = 1; S <= N.size(); ++S) N(S) = 0;
    NSAMP = 0;
    for (int I = 1; I <= NCASE; ++I) {
        const Real v = X1(I, 1);
        // 2.99995 gives ifix(3.49995) = 3, within 1.0E-4, so it is accepted; 2.5 also gives 3 but
        // lies 0.5 away and is refused, as is any number outside 1 to the size of N.
        const int S = ifix(v + Real(0.5f));
        if (S < 1 || S > N.size() || abs(v - real(S)) > Real(1.0E-4f)) return false;
        // The case's sample is its whole number from here on, so that the
        // distances find the same sample as the counts.
        X1(I, 1) = real(S);
        if (S > NSAMP) NSAMP = S;
        N(S) = N(S) + 1;
    }
    return true;
}

// Stores the distance of each pair of cases at its position K of the column; after a failure the
// remaining pairs are skipped and the failure is returned. When J is I - 1 the row callback gets
// positions K - I + 2 to K, the I - 1 distances of case I: for I = 3 ending at K = 3 that is
// positions 2 and 3.
Filled fillColumn(const Options& o, int NCASE, int NCHOS, const Mat<Real>& X1, const Vec<int>& N, Span<Real> column,
                  const std::function<void(int K1, int K2)>& rowDone) {
    Filled filled = Filled::Complete;
    forEachPair(NCASE, [&](int K, int I, int J) {
        if (filled != Filled::Complete) return;
        Real T = 0.0f;
        if (o.ITYPE <= SQUARED_STD) {
            for (int L = 1; L <= NCHOS; ++L) {
                const Real d = X1(I, L) - X1(J, L);
                T += d * d;
            }
        } else if (o.ITYPE == PROPORTION) {
            for (int L = 1; L <= NCHOS; ++L) T += abs(X1(I, L) - X1(J, L));
        } else if (abs(X1(I, 1) - X1(J, 1)) < Real(1.0E-4f)) {  // two cases of one sample
            const int S = ifix(X1(I, 1) + Real(0.1f));
            // Both cases are in sample S, so N(S) is at least 2 and the divisor is never 0; a
            // sample of 3 cases gives 1/2 = 0.5 for each of its pairs.
            T = Real(1.0f) / real(N(S) - 1);
        }

        Real& DK = column(K);
        if (o.ITYPE == EUCLID || o.ITYPE == EUCLID_STD) {
            // The Euclidean types take the root of the summed squares; the message given to rootOf
            // names the two cases for its too-large report.
            DK = rootOf(T, [I, J] {
                return tooLarge("Distance between cases " + std::to_string(J) + " and " + std::to_string(I));
            });
        } else if (o.ITYPE == PROPORTION) {
            // Halving the summed absolute differences of proportions keeps the distance between 0
            // and 1: cases (1, 0) and (0, 1) give T = 2 and a distance of 1.
            DK = Real(0.5f) * T;
        } else {
            DK = T;
        }

        const bool capped = o.DMAX > Real(0.0f);
        // A distance at or below 1.0E-6 has no usable reciprocal: with a cap it is stored as DMAX,
        // without one the column is given up.
        if (o.IRECIP == 1 && DK <= Real(1.0E-6f)) {
            if (!capped) {
                filled = Filled::ReciprocalOfZero;
                return;
            }
            DK = o.DMAX;
        } else if (o.IRECIP == 1) {
            const Real R = Real(1.0f) / DK;
            // For example DK = 0.25 with DMAX = 3 gives R = 4, which is stored as 3.
            DK = (capped && !(R < o.DMAX)) ? o.DMAX : R;
        } else if (capped && !(DK < o.DMAX)) {
            DK = o.DMAX;
        }
        // The distance file and the programs that read it take numbers only.
        if (!std::isfinite(DK.f())) {
            filled = Filled::NotFinite;
            return;
        }

        if (J == I - 1) rowDone(K - I + 2, K);  // the rows of case I are complete
    });
    return filled;
}

namespace {

// A column given up: the message on the console, the pause.
void abandon(const char* message) {
    out.con("(/,A)", message);
    pause("Press <ENTER> to continue");
}

// The type menu until a type from the menu is chosen; 0 or below is
// "none".
int askType() {
    int ITYPE = 0;
    do {
        out.con(
            "(/,' Distances can also represent sample differences as often',/,"
            "' recommended for the multi-response permutation procedure.',/,"
            "' Then the generated matrix contains 0 for two cases in',/,"
            "' different samples and 1/(n-1) for two cases in a sample',/,"
            "' of size n.  For this option, one of the columns in the input',/,"
            "' data must contain sample numbers 1, 2, ...  Up to 100 samples',/,"
            "' are allowed.',2/,"
            "' The following choices are available for distances:',2/,"
            "' (0) None (return to last menu)',/,"
            "' (1) Euclidean',/,"
            "' (2) Euclidean on standardized data',/,"
            "' (3) Squared Euclidean',/,"
            "' (4) Squared Euclidean on standardized data',/,"
            "' (5) Proportion distance',/,"
            "' (6) sample differences for the multi-response permutation',/,"
            "'     procedure',2/,"
            "' Choice (0-6)? ',$)");
        // Any answer above the sample-differences choice asks again; 0 or a negative answer is
        // returned as it is, and DIST takes it as none.
        readInto(ITYPE);
    } while (ITYPE > SAMPLES);
    return ITYPE;
}

// The variables of the column, asked one by one until at least one is
// chosen and the choice is confirmed; with sample differences only one.
// Returns NCHOS, with IZ and the copies of the chosen variables in X1.
int chooseVariables(int NCASE, int NVAR, const Mat<Real>& X, const std::string& TITLE, int ITYPE, Vec<int>& IZ,
                    Mat<Real>& X1) {
    while (true) {
        out.con(
            "(/,' Variable(s) to be used for the distance must now be chosen.',/,"
            "' With sample differences for the multi-response permutation',/,"
            "' procedure the variable to be chosen gives sample numbers for',/,"
            "' the cases.',2/)");
        int NCHOS = 0;
        for (int J = 1; J <= NVAR; ++J) {
            // The first case's values are shown before each question as a reminder of what each
            // variable holds.
            out.con(kCaseDisplay, caseDisplayValues(TITLE, NCASE, NVAR, 1, X));
            out.con(kCaseRule);
            out.con("(/,A,I3,A,$)", " Use variable", J, " (Y/N)? ");
            if (!isLetter(readAnswer1(), 'Y')) continue;
            NCHOS = NCHOS + 1;
            IZ(NCHOS) = J;
            for (int I = 1; I <= NCASE; ++I) X1(I, NCHOS) = X(I, J);
            // With sample differences the first variable answered Y is the only one taken, and
            // later variables are not asked.
            if (ITYPE == SAMPLES) break;
        }
        if (NCHOS == 0) {
            out.con("(/,A)", " No variables chosen!");
            pause("Press <ENTER> to continue");
            // A new round starts from the first variable, writing IZ and X1 again from position 1.
            continue;
        }
        Values chosen;
        for (int L = 1; L <= NCHOS; ++L) chosen << IZ(L);
        out.both("(/,' Variable(s) chosen for use are:',/,(25I3))", chosen);
        out.con("(/,A,$)", " Okay (Y/N)? ");
        // Any answer other than N accepts the choice; N asks for the variables again.
        if (!isLetter(readAnswer1(), 'N')) return NCHOS;
    }
}

// The chosen values made ready for the distances of the type; false when
// the column is abandoned (the message has been written).
bool prepare(int ITYPE, int NCASE, int NCHOS, Mat<Real>& X1, Vec<int>& N) {
    if (ITYPE == EUCLID_STD || ITYPE == SQUARED_STD) {
        if (!standardize(X1, NCASE, NCHOS)) {
            abandon(" Variable with SD of 0 cannot be standardized!");
            return false;
        }
        out.both("(/,A)", " Standardized data used");
    } else if (ITYPE == PROPORTION) {
        switch (toProportions(X1, NCASE, NCHOS)) {
            case Scaling::Negative:
                abandon(" Negative data not allowed for proportions!");
                return false;
            case Scaling::ZeroSum:
                abandon(" Case with a sum of 0 not allowed for proportions!");
                return false;
            case Scaling::Done:
                break;
        }
    } else if (ITYPE == SAMPLES) {
        int NSAMP = 0;
        if (!countSamples(X1, NCASE, N, NSAMP)) {
            out.both("(/,A)", " Sample numbers not allowed!");
            pause("Press <ENTER> to continue");
            return false;
        }
        Values sizes;
        // Each sample from 1 to NSAMP with its number of cases, seven pairs to a line.
        for (int J = 1; J <= NSAMP; ++J) sizes << J << N(J);
        out.both("(/,' SAMPLE SIZES',/,7(I6,I4))", sizes);
        pause("Press <ENTER> to continue");
    }
    return true;
}

}  // namespace

void DIST(int NCASE, int NVAR, const Mat<Real>& X, int& NCOL, Mat<Real>& D, const std::string& TITLE) {
    // The column number is raised before the type is known so that the introduction can show it.
    NCOL = NCOL + 1;
    out.con(
        "(/,' Distance variable',I3,' is being calculated and the type of',/,"
        "' distance to be used must be chosen.  If X(I,J) denotes the',/,"
        "' value of variable X(J) for case I in the input data, then',/,"
        "' the squared Euclidean distance between cases I and K is',2/,"
        "'            d(I,K)^2 = Sum[{X(I,J)-X(K,J)}^2],',2/,"
        "' summed over J.  If the X(I,J) values are proportions that',/,"
        "' add to 1 for each case, i.e. summed over J, then the',/,"
        "' proportion distance is',2/,"
        "'           d(I,K) = 0.5*Sum[Abs{X(I,J)-X(K,J)}],',2/,"
        "' again summed over J.  Standardization for Euclidean',/,"
        "' distances means that X(J) has a mean of 0 and a variance of',/,"
        "' 1 over all cases.  For proportion distances X(I,J) values',/,"
        "' are always scaled so that they sum to 1 for each case.',/,"
        "' the X(I,J) values can therefore be percentages or counts.',2/,"
        "' All distances can be stored as reciprocals and/or a maximum',/,"
        "' can be set for the stored distance.',/)",
        NCOL);
    pause("Press <ENTER> to continue");

    Options o;
    o.ITYPE = askType();
    if (o.ITYPE <= 0) {
        NCOL = NCOL - 1;
        return;
    }
    if (o.ITYPE != SAMPLES) {
        out.con("(/,A,$)", " Use the reciprocal distance (y/n)? ");
        if (isLetter(readAnswer1(), 'Y')) o.IRECIP = 1;
        out.con("(/,A,$)", " Maximum distance (0 for none)? ");
        readInto(o.DMAX);
        // A negative maximum becomes 0, which fillColumn treats as no cap.
        if (o.DMAX < Real(0.0f)) o.DMAX = 0.0f;
    }

    Vec<int> IZ("IZ", MAXVAR);
    Mat<Real> X1("X1", MAXCASE, MAXVAR);
    // N holds 100 samples, so countSamples refuses any sample number above 100.
    Vec<int> N("N", 100);
    const int NCHOS = chooseVariables(NCASE, NVAR, X, TITLE, o.ITYPE, IZ, X1);
    if (!prepare(o.ITYPE, NCASE, NCHOS, X1, N)) {
        NCOL = NCOL - 1;
        return;
    }

    out.both("(/,A,I3)", " DISTANCE MATRIX", NCOL);
    // Distances go straight into column NCOL of D, and each row is printed as soon as its last
    // distance is stored.
    Span<Real> column = D.column(NCOL);
    Values row;
    const Filled filled = fillColumn(o, NCASE, NCHOS, X1, N, column, [&](int K1, int K2) {
        row.clear();
        for (int K = K1; K <= K2; ++K) row << column(K);
        out.both("(7G11.3,:)", row);
    });
    if (filled != Filled::Complete) {
        abandon(filled == Filled::ReciprocalOfZero ? " Reciprocal of 0 not allowed!"
                                                   : " Distances too large for the distance file!");
        // The column number goes back, so a later call uses this column again.
        NCOL = NCOL - 1;
    }
}

}  // namespace kx::dist
