// KXMant: regression of the distances of one distance matrix on those of one
// to nine others, for up to 250 objects, with the t-values, the F-values of
// the sequential extra sums of squares and the F-value of the whole
// regression tested by Mantel randomization.
#include "array.h"
#include "intake.h"
#include "mantel.h"
#include "matrix_choice.h"
#include "memory.h"
#include "settings.h"

using namespace kx;

namespace {

const char* const kBanner =
    "(/,' ############################################################',/,"
    "' #                         KXMant                           #',/,"
    "' #                                                          #',/,"
    "' # The KX module for regressing the distances in one matrix #',/,"
    "' # on the distances in p other matrices, where p can be     #',/,"
    "' # from 1 to 9.  Distances are for up to 250 objects.       #',/,"
    "' #                                                          #',/,"
    "' # The statistics tested for significance are: (a) t-values #',/,"
    "' # for the coefficients of the X variables; (b) F-values    #',/,"
    "' # for the extra sums of squares accounted for by fitting   #',/,"
    "' # X(j) on top of X(1) to X(j-1), for j=1 to p; and (c) the #',/,"
    "' # F-value for the full equation.  Output is sent to        #',/,"
    "' # KX.LOG.                                                  #',/,"
    "' #                                                          #',/,"
    "' # With 250 objects there are 31,125 distances between them #',/,"
    "' # and this is therefore the maximum number of rows in the  #',/,"
    "' # data.  The maximum number of columns in thhe data is ten #',/,"
    "' # including the dependent distance.                        #',/,"
    "' #                                                          #',/,"
    "' #              Version 2.02 (November, 1996)               #',/,"
    "' ############################################################',2/,"
    "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";

}  // namespace

int main() {
    Mat<Real> X("X", 31125, 10);
    Vec<Real> Y("Y", 31125);
    int NPOINT = 0;

    IntakeConfig cfg;
    cfg.banner = kBanner;
    cfg.explanation = kUsualExplanation;
    cfg.namePrompt = " Name of data file (with extension)? ";
    // The confirmation, " Wrong file name!", the retry question and their
    // rules are the usual ones; the data file stays open.
    cfg.checks = {
        {CountCheck::Count::Cases, 3, 31125, CountCheck::Reaction::StopWithText, "Too few or too many distances!"},
        {CountCheck::Count::Variables, 2, 10, CountCheck::Reaction::StopWithText, "Too few or too many matrices!"}};
    cfg.caseDisplay =
        "(/,' Data: ',A,'  # Dist:',I5,'  # Matrices:',I3,'  This',' Dist:',I5,/,' ',75('='),/,"
        "4(4X,'V',I2,G12.4,:))";
    // Only the pairs of the objects take part: a number of distances that
    // is not n(n-1)/2 is cut to the largest that is.
    distanceFileIntake(cfg, X, NPOINT);
    Intake in = runIntake(cfg);
    const int NDIST = in.NCASE, NVAR = in.NVAR;

    MatrixChoice chosen(9);
    MatrixChoiceConfig choice;
    choice.countPrompt = "(/,' How many regression variable matrices (1 - ',I1,')? ',$)";
    choice.countMax = NVAR - 1;
    choice.countAnswer = CountAnswer::CharacterCode;
    // At least one error degree of freedom: NDIST - NX - 1 >= 1.
    choice.countFit = NDIST - 2;
    choice.countFitMessage = " Too few distances for so many matrices!";
    choice.regressorPrompt = "('   Variable for regression matrix',I3,'? ',$)";
    choice.summary =
        "(/,' The data variable',I3,' holds the dependent matrix differences',/,"
        "' and the variables that hold the distances this is regressed',/,' against are: ',9I3)";
    chooseMatrices(choice, NDIST, NVAR, X, Y, chosen);

    const int ISEED = askSeed({"(/,A,$)", " Random number seed in range 1-30000? "}, SeedRule::ClampTruncate);
    const int NRAND = askNRAND({"(/,A,$)", " How many randomizations? "}, NrandCheck::AskAgain);
    out.log("(/,A,I6,A)", " Random number seed =", ISEED, ".");
    const int ISKIP = askSKIP(
        {"(/,' You must now choose the SKIP factor for output.  For example,',/,"
         "' SKIP = 1 means that all randomized test statistics will be',/,"
         "' printed, SKIP = 10 means every 10th one will be printed, etc.',2/,' SKIP value (1-1000)? ',$)"});

    const MemoryFor memory("the test");
    MANTEL(NDIST, chosen.NX, NPOINT, X, Y, NRAND, ISKIP);
    stop();
}
