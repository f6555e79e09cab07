// KXTS: the start-up and data-file intake, the choice of the series and its
// observation times, the randomization settings (asked once: every test of
// the run draws from the same stream), then the menu of five tests until
// the user quits.
#include "intake.h"
#include "io.h"
#include "kxts.h"
#include "memory.h"
#include "user_words.h"

using namespace kx;
using namespace kx::ts;

namespace {

const char* const kMenu =
    "(/,' #############################################################',/,"
    "' #                           MENU                            #',/,"
    "' #                                                           #',/,"
    "' #  (A) Tests on serial correlations and the von Neumann     #',/,"
    "' #      ratio                                                #',/,"
    "' #                                                           #',/,"
    "' #  (B) Trend tests                                          #',/,"
    "' #                                                           #',/,"
    "' #  (C) Periodogram analysis to test for cycles              #',/,"
    "' #                                                           #',/,"
    "' #  (D) Test on times between events                         #',/,"
    "' #                                                           #',/,"
    "' #  (E) Test using Stothers periodicity model                #',/,"
    "' #                                                           #',/,"
    "' #  (Q) Quit                                                 #',/,"
    "' #############################################################',2/,"
    "'                  Choice (A,B,C,D,E, or Q)? ',$)";

// The variable holding the series, until it lies in 1..NVAR; an answer
// that leaves the number unchanged keeps the one given before.
int askSeriesVariable(int NVAR) {
    int IVAR = 0;
    do {
        out.con(
            "(/,' The variable that holds the time series values or the 0-1',/,"
            "' values indicating the absence or presence of an event must',/,"
            "' now be chosen.  (This is NOT the variable for observation',/,"
            "' times.)',2/,' Which variable is this? ',$)");
        readInto(IVAR);
    } while (IVAR < 1 || IVAR > NVAR);
    return IVAR;
}

}  // namespace

int main() {
    Vec<Real> DATA("DATA", 50000);
    Vec<Real> X("X", 5000);
    Vec<Real> T("T", 5000);

    const IntakeConfig cfg = intakeConfig(DATA, X);
    const Intake in = runIntake(cfg);
    const int NCASE = in.NCASE, NVAR = in.NVAR;
    // A file without variables has no series to choose: no answer could be
    // accepted.
    if (NVAR < 1) {
        out.con("(/,A,/)", " The data file has no variables!");
        pause("Press <ENTER> to continue");
        stopFailed();
    }

    int IEQUAL;
    while (true) {
        out.con("(/,A,$)", " Is the time series equally spaced (y/n)? ");
        const char ANS = readAnswer1();
        if (isLetter(ANS, 'Y')) {
            IEQUAL = 1;
            break;
        }
        if (isLetter(ANS, 'N')) {
            IEQUAL = 0;
            break;
        }
    }
    int IVAR, ITIME = 0;
    if (IEQUAL == 1) {
        out.both("(/,A)", " Observations times are assumed to be 1, 2, ...");
        IVAR = askSeriesVariable(NVAR);
        out.log("(/,A,I3)", " Time series is variable", IVAR);
    } else {
        IVAR = askSeriesVariable(NVAR);
        do {
            out.con("(/,A,$)", " Which variable holds observation times? ");
            readInto(ITIME);
        } while (ITIME < 1 || ITIME > NVAR);
        out.log("(/,A,I3)", " Observation times is variable", ITIME);
        out.log("(/,A,I3)", " Time series is variable", IVAR);
    }
    // The times are taken as they stand; the interpolation finds times it
    // cannot bracket.
    for (int I = 1; I <= NCASE; ++I) {
        X(I) = caseValue(DATA, NCASE, NVAR, I, IVAR);
        T(I) = IEQUAL == 1 ? real(I) : caseValue(DATA, NCASE, NVAR, I, ITIME);
    }

    const Settings s = askSettings();
    const MemoryFor memory("the tests");
    RunFlags flags;
    while (true) {
        out.con(kMenu);
        const char ANS = readAnswer1();
        if (isLetter(ANS, 'A')) {
            SERIAL(NCASE, X, T, s.NRAND, IEQUAL, s.ISKIP, flags);
        } else if (isLetter(ANS, 'B')) {
            TREND(NCASE, X, T, s.NRAND, s.ISKIP);
        } else if (isLetter(ANS, 'C')) {
            PANAL(NCASE, X, T, s.NRAND, IEQUAL, s.ISKIP, flags);
        } else if (isLetter(ANS, 'D')) {
            INTVLS(NCASE, X, T, s.NRAND, s.ISKIP);
        } else if (isLetter(ANS, 'E')) {
            STOTH(NCASE, X, T, s.NRAND, s.ISKIP, flags);
        } else if (isLetter(ANS, 'Q')) {
            closeRunLog();
            stop();
        }
    }
}
