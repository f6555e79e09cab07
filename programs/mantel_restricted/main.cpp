// KXMant1: regression of the distances of one distance matrix on those of
// up to five others, for up to 100 objects, with the randomization
// restricted to groups of objects if wanted, and a test of the residuals
// for spatial correlation.
#include "array.h"
#include "design.h"
#include "intake.h"
#include "mant1.h"
#include "matrix_choice.h"
#include "memory.h"
#include "settings.h"

using namespace kx;
using namespace kx::mant1;

namespace {

const char* const kBanner =
    "(/,' #############################################################',/,"
    "' #                         KXMant1                           #',/,"
    "' #                                                           #',/,"
    "' # The KX module for regressing the distances in one matrix  #',/,"
    "' # on the distances in up to 5 other matrices, with          #',/,"
    "' # randomization restricted to be within up to 10 groups,    #',/,"
    "' # if desired,                                               #',/,"
    "' # with distances for up to 100 objects.                     #',/,"
    "' #                                                           #',/,"
    "' # The statistics tested for significance are: (a) t-values  #',/,"
    "' # for the coefficients of the X variables; (b) F-values     #',/,"
    "' # for the extra sums of squares accounted for by fitting    #',/,"
    "' # X(j) on top of X(1) to X(j-1), for j=1 to p; and (c) the  #',/,"
    "' # F-value for the full equation.  Output is sent to         #',/,"
    "' # KX.LOG.  Residuals can be tested for spatial correlation  #',/,"
    "' # if desired.                                               #',/,"
    "' #                                                           #',/,"
    "' #                                                           #',/,"
    "' #                 Version 2.1 (June, 2011)                  #',/,"
    "' #############################################################',/,"
    "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";

}  // namespace

int main() {
    Mat<Real> X("X", MAXDIST, MAXCOL);
    Vec<Real> Y("Y", MAXDIST);
    Vec<Real> GEOG("GEOG", MAXDIST);
    Vec<int> IGP("IGP", MAXPOINT);
    Mat<int> JGRP("JGRP", MAXGROUP, MAXGROUP);
    int NPOINT = 0;

    IntakeConfig cfg;
    cfg.banner = kBanner;
    cfg.explanation = kUsualExplanation;
    cfg.namePrompt = kUsualNamePrompt;
    // The confirmation, " Wrong file name!" and the retry rule are the
    // usual ones (the retry question has no blank after its "?"); the data
    // file stays open.
    cfg.retryPrompt = " Do you want to try again (y/n)?";
    cfg.checks = {
        {CountCheck::Count::Cases, 3, MAXDIST, CountCheck::Reaction::StopWithText, "Too few or too many distances!"},
        {CountCheck::Count::Variables, 3, 50, CountCheck::Reaction::StopWithText, "Too few or too many variables!"}};
    cfg.caseDisplay =
        "(/,' Data: ',A,'   # Dist:',I4,'   # Matrices:',I3,'  This',' Dist:',I5,/,' ',75('='),/,"
        "4(4X,'V',I2,G12.4,:))";
    // Only the pairs of the objects are read: a number of distances that is
    // not n(n-1)/2 is cut to the largest that is.
    distanceFileIntake(cfg, X, NPOINT);
    Intake in = runIntake(cfg);
    const int NDIST = in.NCASE, NVAR = in.NVAR;

    // The dependent and regressor matrices through the scratch file; the
    // geographical distances are copied from the data as they are.
    MatrixChoice chosen(MAXX);
    int IGEOG = 0;
    MatrixChoiceConfig choice;
    choice.countPrompt = "(/,' How many regression variable matrices (1-',I1,')? ',$)";
    choice.countMax = NVAR - 1 < MAXX ? NVAR - 1 : MAXX;
    choice.countAnswer = CountAnswer::Integer;
    // At least one error degree of freedom without groups: NDIST - NX - 1 >= 1.
    choice.countFit = NDIST - 2;
    choice.countFitMessage = " Too few distances for so many matrices!";
    choice.regressorPrompt = "(' Variable for regression matrix',I3,'? ',$)";
    choice.afterRegressors = [&] {
        do {
            out.con(
                "(/,' For later use it may be necessary to know which variable (if',/,"
                "' any) holds the geographical distances.  Which variable is this',/,"
                "' (0 for none of them)? ',$)");
            readInto(IGEOG);
        } while (IGEOG > NVAR);
        for (int K = 1; K <= NDIST && IGEOG > 0; ++K) GEOG(K) = X(K, IGEOG);
    };
    choice.summary =
        "(/,' The input variable',I3,' holds the dependent matrix',/,"
        "' differences, the input variable',I3,' holds the geographical',/,"
        "' distances (0 for none), and the input variable(s) that the',/,"
        "' dependent distances are regressed against are',5I3)";
    choice.summaryValues = [&IGEOG](Values& v, const MatrixChoice& c) {
        v << c.IDEP << IGEOG;
        for (int I = 1; I <= c.NX; ++I) v << c.JX(I);
    };
    chooseMatrices(choice, NDIST, NVAR, X, Y, chosen);
    const int NX = chosen.NX;

    // At least one error degree of freedom: NDCOL below NDIST.
    const int NGROUP = askGroups(NPOINT, IGP, [&](int groups) { return groups * (groups - 1) / 2 + 1 + NX < NDIST; });
    const int NGVAR = groupVariables(NGROUP, JGRP);
    showGroupVariables(NGVAR, NGROUP, JGRP);
    const int NDCOL = buildDesign(in.TITLE, NDIST, NPOINT, NGVAR, NX, X, Y, IGP, JGRP);

    askSeed({"(/,A,$)", " Random number seed in range 1-30000? "}, SeedRule::ClampTruncate);
    const int NRAND = askNRAND({"(/,A,$)", " How many randomizations? "}, NrandCheck::AskAgain);
    const int ISKIP = askSKIP(
        {"(/,' You must now choose the SKIP factor for output.  For example,',/,"
         "' SKIP = 1 means that all randomized test statistics will be',/,"
         "' printed, SKIP = 10 means every 10th one will be printed, etc.',2/,' SKIP value (1-1000)? ',$)"});

    const MemoryFor memory("the test");
    MANT1(NDIST, NGVAR, NDCOL, NPOINT, X, Y, NRAND, IGP, GEOG, IGEOG, ISKIP);
    stop();
}
