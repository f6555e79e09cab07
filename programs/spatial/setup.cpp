// The set-up dialogues of the two analyses: the block counts of the Mead
// test, and the points, rectangle and inhibition distance of the Monte
// Carlo test.
#include <string>

#include "intake.h"
#include "io.h"
#include "spatial.h"
#include "user_words.h"

namespace kx::spatial {

namespace {

// A message about the data, a pause and the end of the run.
[[noreturn]] void refuse(const char* message) {
    // The pause lets the message be read before stopFailed ends the run; the refusing cases in the
    // tests expect exit status 1.
    out.con("(/,A,/)", message);
    pause("Press <ENTER> to continue");
    stopFailed();
}

// A block whose 16 counts are all the same has no sum of squares to share
// out between its quarters: its proportion would be 0/0 for the observed
// and for every re-arranged data set alike.
int firstConstantBlock(int NBLOCK, const Blocks& JX) {
    // Each of a block's 16 counts is compared with its first; the first block where all match is
    // returned, numbered from 1. Zero means no block is constant, which is what lets the caller
    // test the result as a condition. Example: the test data whose rows 5 to 8 are all 3 gives 2.
    for (int B = 1; B <= NBLOCK; ++B) {
        bool same = true;
        for (int I = 1; I <= 4; ++I)
            for (int K = 1; K <= 4; ++K) same = same && JX(I, K, B) == JX(1, 1, B);
        if (same) return B;
    }
    return 0;
}

}  // namespace

int meadSetup(const Vec<Real>& V, int NCASE, int NVAR, Blocks& JX) {
    out.both("(/,'                 Mead Randomization Test',2/,"
             "' For this analysis it is assumed that the counts for the first',/,"
             "' 4 by 4 block of 16 quadrats is in the first 4 rows (cases) of',/,"
             "' the data, in 4 consecutive columns (variables).  The data for',/,"
             "' the other blocks of 16 quadrats (if any) should then be in',/,"
             "' the same four columns in 4 rows each, with no blank lines.',/,"
             "' For example, if there are 3 blocks of 16 quadrats then there',/,"
             "' should be 12 rows of data, with at least 4 variables.  Thus',/,"
             "' the data file might appear as follows:',2/,' EXAMPLE DATA FOR MEAD TEST',/,' 12,6',/,"
             "'  1, 0, 7, 3, 0,4.5',/,'  2, 0, 9, 0,11,9.9',/,'  3, 2, 3, 8, 9,1.5',/,'  .',/,'  .',/,"
             "' 12, 0, 5, 0,12,1.5',2/,' Here variables (columns) 2 to 5 are the counts in quadrats.',2/,"
             "' If the data are not in this form then stop at this point.')");
    out.con("(/,A,$)", " Continue (y/n)? ");
    // Declining here goes through stop, not stopFailed, so the run ends with status 0, as the test
    // of an "n" answer expects.
    if (isLetter(readAnswer1(), 'N')) stop();

    // The data layout.
    if (NVAR < 4) refuse(" Not enough variables in data file!");
    // With exactly four variables the counts must be columns 1 to 4, so nothing is asked.
    int ICOL1 = 1;
    if (NVAR > 4) {
        ICOL1 = 0;
        // The question is repeated until ICOL1 leaves room for the three columns after it. For
        // example, with NVAR = 6 only 1, 2 or 3 is taken.
        while (true) {
            out.con("(/,A,$)", " Variable number for first of 4 columns? ");
            readInto(ICOL1);
            // Compared without adding to ICOL1, which may be the largest
            // integer.
            if (ICOL1 >= 1 && ICOL1 <= NVAR - 3) break;
            out.con("(/,A,/)", " Too large or too small");
            pause("Press <ENTER> to continue");
        }
    }
    // Fewer than four rows cannot make one block.
    if (NCASE < 4) refuse(" Not enough rows of data!");
    // Rows past 256 are dropped, so 64 blocks remain, the size of FindqState's vectors. The
    // truncated count is a multiple of 4, which is why the multiple-of-4 check is skipped here:
    // 258 rows run as 64 blocks.
    if (NCASE > 256) {
        out.con("(/,A,/)", " Too many blocks - only the first 64 used!");
        pause("Press <ENTER> to continue");
        NCASE = 256;
    } else if (NCASE % 4 != 0) {
        out.con("(/,' The number of rows is not a multiple of 4!  Check the data',/,' and start again.')");
        pause("Press <ENTER> to continue");
        stopFailed();
    }
    // For example, 12 rows give 3 blocks.
    const int NBLOCK = NCASE / 4;

    // Row I, column K of block B: case 4(B-1)+I, variable ICOL1+K-1, the
    // value truncated to an integer.
    for (int B = 1; B <= NBLOCK; ++B)
        for (int I = 1; I <= 4; ++I)
            for (int K = 1; K <= 4; ++K) JX(I, K, B) = ifix(V((4 * (B - 1) + I - 1) * NVAR + ICOL1 + K - 1));
    // The check comes before the block listing, so a constant block stops the run before any
    // counts are shown.
    if (int B = firstConstantBlock(NBLOCK, JX)) {
        out.con("(/,A,I3,A,/)", " All 16 counts are the same in block", B, "!");
        pause("Press <ENTER> to continue");
        stopFailed();
    }

    // The block listing.
    out.log("(/,A,I3,A,I3,A)", " Data are in columns", ICOL1, " to", ICOL1 + 3, " of data file.");
    out.both("(/,A,I3)", " Number of blocks of 16 quadrats =", NBLOCK);
    Values counts;
    for (int B = 1; B <= NBLOCK; ++B) {
        out.both("(/,A,I3)", " Counts in block", B);
        counts.clear();
        for (int I = 1; I <= 4; ++I)
            for (int K = 1; K <= 4; ++K) counts << JX(I, K, B);
        out.both("(4I10)", counts);
        // Only the first block's listing waits for ENTER; later blocks follow without a pause.
        if (B == 1) pause("Press <ENTER> to continue");
    }
    return NBLOCK;
}

// V holds NVAR values per case, case after case, from 1. Case I, variable J is V((I-1)*NVAR + J).
// For example, NVAR = 2, I = 3 and IXVAR = 1 give V(5).
void takePoints(const Vec<Real>& V, int NVAR, const StudyArea& A, Vec<Real>& X, Vec<Real>& Y) {
    for (int I = 1; I <= A.NCASE; ++I) {
        X(I) = V((I - 1) * NVAR + A.IXVAR);
        Y(I) = V((I - 1) * NVAR + A.IYVAR);
    }
}

namespace {

// The observed extremes of the first NCASE values of Z.
void extremes(const Vec<Real>& Z, int NCASE, Real& ZMIN, Real& ZMAX) {
    // Both extremes start from Z(1), so one point gives equal minimum and maximum.
    ZMIN = ZMAX = Z(1);
    for (int I = 2; I <= NCASE; ++I) {
        if (Z(I) < ZMIN) ZMIN = Z(I);
        if (Z(I) > ZMAX) ZMAX = Z(I);
    }
}

// Shown on the console before each round of rectangle questions, and once in the log after the
// rectangle is accepted.
const char* const kExtremes =
    "(/,' The limits for the rectangular study area are defined in terms',/,"
    "' of minimum and maximum values for X and Y coordinates.  In the',/,"
    "' data the maximums and minimums observed',/,' are:',/,"
    "' X Minimum =',F12.4,'   X Maximum =',F12.4,/,' Y Minimum =',F12.4,'   Y Maximum =',F12.4)";

const char* const kMinimumDistance = "(/,' The minimum observed distance between points is ',F7.3,'.')";

}  // namespace

StudyArea monteCarloSetup(const Vec<Real>& V, int NCASE, int NVAR, Vec<Real>& X, Vec<Real>& Y) {
    StudyArea A;
    A.NCASE = NCASE;
    // 100 is the number of rows in the local distance matrix and the number of entries in NEARST's
    // sort buffer.
    if (A.NCASE > 100) {
        out.both("(/,A,/)", "Too many points - only first 100 used!");
        pause("Press <ENTER> to continue");
        A.NCASE = 100;
    }
    out.both("(/,'           MONTE CARLO TEST FOR SPATIAL RANDOMNESS',2/,"
             "' This analysis assumes that the X and Y coordinates of points',/,"
             "' are in two columns of the data file.  If the data are not in',/,"
             "' this format then stop at this point and restart after',/,' preparing the data properly.')");
    out.con("(/,A,$)", " Continue (y/n)? ");
    if (isLetter(readAnswer1(), 'N')) stop();
    // Two different variables are needed for the coordinates.
    if (NVAR < 2) refuse(" Not enough variables in data file!");

    do {
        out.con("(/,' Which variable holds X coordinates (1 - ',I2,')? ',$)", NVAR);
        readInto(A.IXVAR);
    } while (A.IXVAR < 1 || A.IXVAR > NVAR);
    // An out-of-range answer is simply asked again. Only an answer equal to the X variable gets a
    // message and a pause.
    while (true) {
        out.con("(/,' Which variable holds Y coordinates (1 - ',I2,')? ',$)", NVAR);
        readInto(A.IYVAR);
        if (A.IYVAR < 1 || A.IYVAR > NVAR) continue;
        if (A.IYVAR != A.IXVAR) break;
        out.con("(/,A,/)", " X and Y must be different!");
        pause("Press <ENTER> to continue");
    }
    takePoints(V, NVAR, A, X, Y);
    extremes(X, A.NCASE, A.XMIN, A.XMAX);
    extremes(Y, A.NCASE, A.YMIN, A.YMAX);
    out.log("(/,A,I3,A,I3,A)", " Variable for X coordinates =", A.IXVAR, "  Variable for Y coordinates =", A.IYVAR);

    A.RXMIN = A.RXMAX = A.RYMIN = A.RYMAX = 0.0f;
    while (true) {
        out.con(kExtremes, A.XMIN, A.XMAX, A.YMIN, A.YMAX);
        out.con("(/,A,$)", " Rectangle minimum for X coordinates? ");
        readInto(A.RXMIN);
        out.con("(/,A,$)", " Rectangle maximum for X coordinates? ");
        readInto(A.RXMAX);
        out.con("(/,A,$)", " Rectangle minimum for Y coordinates? ");
        readInto(A.RYMIN);
        out.con("(/,A,$)", " Rectangle maximum for Y coordinates? ");
        readInto(A.RYMAX);
        // The rectangle is accepted only when it contains every observed point: each minimum at or
        // below the observed minimum and each maximum at or above the observed maximum. For
        // example, an X minimum of 0.1 over data starting at 0 is refused.
        if (!(A.RXMIN > A.XMIN || A.RXMAX < A.XMAX || A.RYMIN > A.YMIN || A.RYMAX < A.YMAX)) break;
        out.con("(/,A,/)", " Limits not consistent with the data!");
        pause("Press <ENTER> to continue");
    }
    out.log(kExtremes, A.XMIN, A.XMAX, A.YMIN, A.YMAX);
    out.log("(/,' Limits used in analysis:',/,' X:',F12.4,' to',F12.4,'   Y:',F12.4,' to',F12.4)", A.RXMIN, A.RXMAX,
            A.RYMIN, A.RYMAX);

    out.con("(/,A)", "Calculating distances - please wait!");
    Mat<Real> DZ("DZ", 100, 100);
    for (int I = 1; I <= A.NCASE; ++I) {
        // One dot per point, so seven points print seven dots.
        out.con("(A,$)", ".");
        for (int J = 1; J <= I - 1; ++J) {
            DZ(I, J) = distance(X(I), Y(I), X(J), Y(J));
            // Every statistic of the test is built on these distances.
            finiteSum(
                DZ(I, J).f(), [I, J] { return element("DZ", I, J); },
                [I, J] { return "Distance between points " + std::to_string(J) + " and " + std::to_string(I); });
            DZ(J, I) = DZ(I, J);
        }
        // The diagonal is set after the row's off-diagonal entries; NEARST reads it as each
        // point's zero distance to itself.
        DZ(I, I) = 0.0f;
    }
    Vec<Real> Q("Q", 10);
    // Only DMIN is kept. The observed Q values are worked out again by NEARNB. DMIN is 0 for a
    // single point.
    NEARST(A.NCASE, DZ, Q, A.DMIN);
    return A;
}

Real askInhibition(const StudyArea& A) {
    // The diagonal of the observed extremes bounds the inhibition distance.
    const Real DIAG = sqrt((A.XMAX - A.XMIN) * (A.XMAX - A.XMIN) + (A.YMAX - A.YMIN) * (A.YMAX - A.YMIN));
    // For the seven test points, extremes 0..4 by 0..3 give a diagonal of 5.
    finiteSum(DIAG.f(), "DIAG", "Diagonal of the observed extremes");
    Real DINH = 0.0f;
    while (true) {
        out.con(kMinimumDistance, A.DMIN);
        out.con("(/,A,$)", " Inhibition distance for test (0 or more)? ");
        readInto(DINH);
        // The ends are included: 0 and DIAG are both accepted. With one point DIAG is 0, so only 0
        // is taken.
        if (!(DINH < Real(0.0f) || DINH > DIAG)) break;
        out.con("(/,A,/)", "Not realistic!");
        pause("Press <ENTER> to continue");
    }
    out.log(kMinimumDistance, A.DMIN);
    out.log("(/,A,F7.3)", " Inhibition distance for test =", DINH);
    return DINH;
}

}  // namespace kx::spatial
