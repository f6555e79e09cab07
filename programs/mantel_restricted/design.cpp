// The groups, the group difference variables and the design matrix.
#include "design.h"

#include "distance_order.h"
#include "intake.h"
#include "io.h"
#include "mant1.h"

namespace kx::mant1 {

void cannotCreate(const char* name) {
    out.con("(/,A)", std::string(" File ") + name + " cannot be created!");
    pause("Press <ENTER> to continue");
    noteFileFailure();
}

// Returns at once when everything reached the file; otherwise it reports the loss and goes on.
void closeOutput(OutputFile& file, const char* name) {
    if (file.close()) return;
    out.both("(/,A)", std::string(" File ") + name + " could not be written!");
    pause("Press <ENTER> to continue");
    noteFileFailure();
}

int askGroups(int NPOINT, Vec<int>& IGP, const std::function<bool(int)>& fits) {
    out.con(
        "(/,' The groups that each of the',I4,' data points belong to must ',/,"
        "' now be specified if restricted randomization is to be used.',2/,"
        "' Use restricted randomization (y/n)? ',$)",
        NPOINT);
    // Answering N puts every object in group 1, so there is one group and the design keeps only
    // the constant as its group column.
    if (isLetter(readAnswer1(), 'N')) {
        for (int K = 1; K <= NPOINT; ++K) IGP(K) = 1;
        out.log("(/,A)", " Restricted randomization not used.");
        return 1;
    }
    Vec<int> IG("IG", MAXGROUP);
    while (true) {
        // IG is cleared on each attempt, so group numbers from a rejected list do not count as
        // used.
        for (int G = 1; G <= MAXGROUP; ++G) IG(G) = 0;
        int NGROUP = 0;
        for (int K = 1; K <= NPOINT; ++K) {
            while (true) {
                out.con("(/,A,I4,A,$)", " Group for point", K, "? ");
                readInto(IGP(K));
                // Out-of-range group numbers are asked again for the same point, so each IGP(K)
                // ends up in 1..MAXGROUP.
                if (IGP(K) >= 1 && IGP(K) <= MAXGROUP) break;
                freeWriteConsole("Not allowed, must be 1-10!");
            }
            if (IGP(K) > NGROUP) NGROUP = IGP(K);
            IG(IGP(K)) = 1;
        }
        out.con("(/,A,$)", " All okay (y/n)? ");
        // Rejecting the list makes the user enter every point's group again.
        if (isLetter(readAnswer1(), 'N')) continue;
        bool gap = false;
        // A gap is any number up to the largest one that no point used; for example, groups 1, 2
        // and 4 leave group 3 empty, and the whole list is asked again.
        for (int G = 1; G <= NGROUP; ++G) gap = gap || IG(G) == 0;
        if (gap) {
            freeWriteConsole("Reenter group numbers without any missing!");
            continue;
        }
        // The `fits` check runs only on gap-free lists, whose NGROUP is then the number of groups.
        if (!fits(NGROUP)) {
            freeWriteConsole("Too few distances for so many groups!");
            continue;
        }
        return NGROUP;
    }
}

int groupVariables(int NGROUP, Mat<int>& JGRP) {
    // Two objects of the same group share column 1, which also serves as the constant.
    for (int G = 1; G <= NGROUP; ++G) JGRP(G, G) = 1;
    forEachPair(NGROUP, [&](int K, int G, int H) {
        // K counts pairs from 1, and the +1 keeps column 1 free. With NGROUP = 3, the pairs (2,1),
        // (3,1) and (3,2) get 2, 3 and 4, and 3*2/2+1 = 4 columns are returned.
        JGRP(G, H) = K + 1;
        JGRP(H, G) = K + 1;
    });
    return NGROUP * (NGROUP - 1) / 2 + 1;
}

void showGroupVariables(int NGVAR, int NGROUP, Mat<int>& JGRP) {
    out.both(
        "(/,' The',I3,' group difference variables are defined as shown in',/,"
        "' the following matrix, where the entries are the variable',/,"
        "' numbers used for regression.  With one group (no restricted',/,"
        "' randomization) the single group variable is the constant in',/,"
        "' the regression equation.  The regression data for these',/,"
        "' groups are output to the file MANT1.DAT.',2/,'                         Group',/,"
        "' Group       1  2  3  4  5  6  7  8  9 10',/,"
        "' ========================================')",
        NGVAR);
    Values row;
    for (int G = 1; G <= NGROUP; ++G) {
        row.clear();
        row << G;
        for (int H = 1; H <= NGROUP; ++H) row << JGRP(G, H);
        out.both("(I6,5X,10I3)", row);
    }
    pause("Press <ENTER> to continue");
}

int buildDesign(const std::string& TITLE, int NDIST, int NPOINT, int NGVAR, int NX, Mat<Real>& X, Vec<Real>& Y,
                Vec<int>& IGP, Mat<int>& JGRP) {
    OutputFile file(openReplace("MANT1.DAT"));
    if (!file.isOpen()) cannotCreate("MANT1.DAT");
    out.to(file.sink(), "(A,A)", " Regression Data: ", TITLE);
    out.to(file.sink(), "(I5,A,I3)", NDIST, ",", NGVAR + NX);

    // The regressors move behind the group columns, which start at 0.0.
    Vec<Real> X1("X1", MAXX);
    for (int K = 1; K <= NDIST; ++K) {
        for (int I = 1; I <= NX; ++I) X1(I) = X(K, I);
        for (int I = 1; I <= NX; ++I) X(K, NGVAR + I) = X1(I);
        // The group columns are zeroed after the move, since they overlap the old regressor
        // columns.
        for (int I = 1; I <= NGVAR; ++I) X(K, I) = Real(0.0f);
    }
    const int NDCOL = NGVAR + NX;

    out.both("(/,' REGRESSION DATA',2/,' Dist         Y     Group and X Variable(s)')");
    Values row;
    forEachPair(NPOINT, [&](int K, int I, int J) {
        // Column 1 for two objects of one group, otherwise the column of
        // their pair of groups.
        X(K, JGRP(IGP(I), IGP(J))) = Real(1.0f);
        row.clear();
        row << K << "," << Y(K);
        for (int L = 1; L <= NDCOL; ++L) row << "," << X(K, L);
        // The file receives every distance, but the console shows only distances 1–3 and the last
        // one, with three "." lines between them.
        out.to(file.sink(), "(I5,52(A,F6.1,:))", row);
        if (K <= 3 || K == NDIST) {
            row.clear();
            row << K << Y(K);
            for (int L = 1; L <= NDCOL; ++L) row << X(K, L);
            out.both("(I5,7F10.2,:,/,(15X,6F10.2,:))", row);
        } else if (K <= 6) {
            out.both("(A)", "    .");
        }
    });
    pause("Press <ENTER> to continue");
    // The file is closed after the pause, so a write failure is reported only after the data have
    // been shown.
    closeOutput(file, "MANT1.DAT");
    return NDCOL;
}

}  // namespace kx::mant1
