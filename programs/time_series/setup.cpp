// The start-up of KXTS: its program banner and the words of the shared
// data-file intake, and the randomization settings it asks once per run.
#include "kxts.h"

#include "settings.h"

namespace kx::ts {

// The intake is set up field by field: values read from the file go through intoVector(DATA), and
// each case is shown through caseFromVector(DATA, X).
IntakeConfig intakeConfig(Vec<Real>& DATA, Vec<Real>& X) {
    IntakeConfig cfg;
    // After its text, the banner layout takes five integers for the date and the time.
    cfg.banner =
        "(/,' #############################################################',/,"
        "' #                           KXTS                            #',/,"
        "' #                                                           #',/,"
        "' # The KX program to out carry randomization tests on time   #',/,"
        "' # series with up to 5000 observations.  the tests available #',/,"
        "' # are:                                                      #',/,"
        "' #                                                           #',/,"
        "' # Tests on serial correlations and the von Neumann ratio,   #',/,"
        "' # Trend tests,                                              #',/,"
        "' # Periodogram analysis to test for cycles,                  #',/,"
        "' # Tests on times between events, and                        #',/,"
        "' # Tests using Stothers periodicity model.                   #',/,"
        "' #                                                           #',/,"
        "' # The data file should be in thhe standard KX format, with  #',/,"
        "' # up to 50,000 data values.                                 #',/,"
        "' #                                                           #',/,"
        "' #                                                           #',/,"
        "' #                  Version 2.13 (June, 2011)                #',/,"
        "' #############################################################',2/,"
        "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";
    // The closing $ keeps the cursor on the prompt line for the y/n answer.
    cfg.explanation =
        "(/,' The data are assumed to be in an KX file with the standard',/,"
        "' format.  If the file is not ready then quit this module and',/,"
        "' prepare the data file.',2/,' Continue (y/n)? ',$)";
    cfg.namePrompt = " Name of data file (with the extension)? ";
    cfg.failMessage = " Wrong file name!";
    cfg.failLayout = "(/,A)";
    cfg.retryPrompt = " Try again (y/n)? ";
    cfg.retry = RetryRule::NoStops;
    cfg.closeAfterRead = true;
    // Cases must number from 2 to 5000. The interpolation divides by N - 1, so a single case would
    // divide by zero. The tests also work in vectors of 5000 values (Z, XI, RX).
    cfg.checks = {{CountCheck::Count::Cases, 2, 5000, CountCheck::Reaction::PauseWithMessage,
                   "Number of cases outside range 2 to 5000!"}};
    cfg.readValues = intoVector(DATA);
    // Values are shown four to a line. The colon ends the layout when the case has no more values.
    cfg.caseDisplay =
        "(/,' Data: ',A,'  # Cases:',I4,'  # Var:',I3,'  This case:',I3,/,' ',75('='),/,4(4X,'V',I2,G12.4,:))";
    cfg.caseValues = caseFromVector(DATA, X);
    cfg.closingRule = "(1X,75('='))";
    cfg.menuTexts = {" Look at another case (L), choose an", " analysis (A) or quit (Q)? "};
    // This letter matches the (A) offered in the menu text above.
    cfg.analysisLetter = 'A';
    return cfg;
}

Settings askSettings() {
    Settings s;
    // NRAND counts the observed series as the first data set. The tests randomize only from 2 to
    // NRAND, so an answer of 1 gives no randomizations.
    s.NRAND = askNRAND({"(/,A,$)", " Number of randomizations required? "}, NrandCheck::AskAgain);
    // The tests pass ISKIP to listed() to choose which randomizations get a printed row.
    s.ISKIP = askSKIP({"(/,' You must define the SKIP factor.  For example, SKIP = 1 means',/,"
                       "' print for every randomization; SKIP = 10 means print every',/,"
                       "' tenth result, etc.',2/,' Value of SKIP (1-1000)? ',$)"});
    // The generator is seeded here once: every test of the run continues
    // the same stream.
    s.ISEED = askSeed({"(/,A,$)", " Random number seed (1-30000)? "}, SeedRule::ClampRound);
    // The three answers are echoed to the log only, not to the console.
    out.log(kSettingsEcho, s.NRAND, s.ISKIP, s.ISEED);
    return s;
}

}  // namespace kx::ts
