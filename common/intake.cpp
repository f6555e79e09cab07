#include "intake.h"

#include <cstdint>
#include <ctime>

#include "datafile.h"
#include "user_words.h"

namespace kx {

const char* const kUsualExplanation =
    "(/,' The data are assumed to be in an KX file with the standard',/,"
    "' format.  If this file is not ready then quit this module and',/,"
    "' prepare the data file.',2/,' Continue (y/n)? ',$)";
const char* const kUsualNamePrompt = " Name of data file (with the extension)? ";

std::vector<CountCheck> dataNotEmptyChecks() {
    using C = CountCheck;
    return {{C::Count::Cases, 1, INT32_MAX, C::Reaction::LayoutPause, " The data file has no cases!", "(/,A,/)",
             "Press <ENTER> to continue"},
            {C::Count::Variables, 1, INT32_MAX, C::Reaction::LayoutPause, " The data file has no variables!",
             "(/,A,/)", "Press <ENTER> to continue"}};
}

namespace {

void failCount(const CountCheck& c) {
    using R = CountCheck::Reaction;
    switch (c.reaction) {
        case R::PauseWithMessage:
            pause(c.message);
            break;
        case R::FreeFormPause:
            freeWriteConsole(c.message);
            pause(c.pause);
            break;
        case R::LayoutStop:
            out.con(c.layout, c.message);
            break;
        case R::LayoutPause:
            out.con(c.layout, c.message);
            pause(c.pause);
            break;
        case R::StopWithText:
            stopText(c.message);
    }
    stopFailed();
}

// The data file named is the run log itself (KX.LOG, or a link to it):
// the run would write its results into its own data.  What the run has
// written to the log is taken back, so that the file is as it was, unless
// another run has appended lines since (they stay, and the run's own with
// them), and the run ends.
[[noreturn]] void dataFileIsTheRunLog() {
    withdrawRunLog();
    out.con("(/,A)", " The data file is the run log KX.LOG!");
    pause("Press <ENTER> to continue");
    stopFailed();
}

// S6 to S9: the file name until a file opens.  A name too long for the
// name's field is refused as a name that does not open is, with a notice
// of its own.
void openDataFile(const IntakeConfig& cfg, Intake& in) {
    while (true) {
        out.con("(/,A,$)", cfg.namePrompt);
        const std::string name = readFileName();
        in.FNAME = nameField(name);
        out.con("(/,A,$)", " Are you sure (y/n)? ");
        char ans = readAnswer1();
        if (cfg.confirm == ConfirmRule::OnlyYesOpens ? !isLetter(ans, 'Y') : isLetter(ans, 'N')) continue;
        if (nameTooLong(name)) {
            out.con(cfg.failLayout, fileNameTooLong());
        } else if ((in.file = openExisting(name))) {
            if (sameFile(in.file, runLog().file())) dataFileIsTheRunLog();
            protectDataFile(in.file);
            in.src = std::make_unique<LineSource>(in.file, name);
            return;
        } else {
            out.con(cfg.failLayout, cfg.failMessage);
        }
        while (true) {
            out.con("(/,A,$)", cfg.retryPrompt);
            ans = readAnswer1();
            if (isLetter(ans, 'N')) stop();
            if (cfg.retry == RetryRule::NoStops || isLetter(ans, 'Y')) break;
        }
    }
}

}  // namespace

Intake runIntake(const IntakeConfig& cfg) {
    int IFLAG = 0;
    LOGFIL(IFLAG, cfg.logFailure);

    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    out.both(cfg.banner, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min);
    if (cfg.bannerPause) pause(cfg.bannerPause);

    out.con(cfg.explanation);
    if (isLetter(readAnswer1(), 'N')) stop();
    if (cfg.afterExplanation) cfg.afterExplanation();

    Intake in;
    openDataFile(cfg, in);

    in.TITLE = readTitle(*in.src);
    readCounts(*in.src, in.NCASE, in.NVAR);
    for (const CountCheck& c : cfg.checks) {
        int v = c.count == CountCheck::Count::Cases ? in.NCASE : in.NVAR;
        if (v < c.lo || v > c.hi) failCount(c);
    }
    if (cfg.afterChecks) cfg.afterChecks(in);
    cfg.readValues(in);
    if (cfg.closeAfterRead) {
        in.src.reset();
        std::fclose(in.file);
        in.file = nullptr;
    }

    in.ICASE = 1;
    caseMenu(cfg, in);
    return in;
}

void caseMenu(const IntakeConfig& cfg, Intake& in) {
    Values v;
    Values texts;
    for (const char* s : cfg.menuTexts) texts << s;
    while (true) {
        v.clear();
        v << in.TITLE << in.NCASE << in.NVAR << in.ICASE;
        cfg.caseValues(v, in);
        out.both(cfg.caseDisplay, v);
        if (cfg.closingRuleToLog) {
            out.both(cfg.closingRule);
        } else {
            out.con(cfg.closingRule);
        }
        while (true) {
            out.con(cfg.menuLayout, texts);
            char ans = readAnswer1();
            if (isLetter(ans, 'Q')) stop();
            if (isLetter(ans, cfg.analysisLetter)) return;
            if (isLetter(ans, 'L')) break;
        }
        // An answer that leaves the number unchanged keeps the case shown.
        do {
            out.con("(/,A,$)", " Which case? ");
            readInto(in.ICASE);
        } while (in.ICASE < 1 || in.ICASE > in.NCASE);
    }
}

std::function<void(Intake&)> intoVector(Vec<Real>& DATA) {
    return [&DATA](Intake& in) { readVector(*in.src, DATA, in.NCASE, in.NVAR); };
}

std::function<void(Values&, const Intake&)> caseFromVector(Vec<Real>& DATA, Vec<Real>& X) {
    return [&DATA, &X](Values& v, const Intake& in) {
        for (int J = 1; J <= in.NVAR; ++J) {
            // A case beyond the store (a file whose values a slash ended
            // early), or more variables than the display copy holds, ends
            // the run in the words of the data file.
            const Real value = caseValue(DATA, in.NCASE, in.NVAR, in.ICASE, J);
            if (J > X.size()) tooMany("variables", in.NVAR, X.name(), J, X.size());
            X(J) = value;
        }
        for (int J = 1; J <= in.NVAR; ++J) v << J << X(J);
    };
}

std::function<void(Intake&)> intoMatrix(Mat<Real>& X) {
    return [&X](Intake& in) { readMatrix(*in.src, X, in.NCASE, in.NVAR); };
}

std::function<void(Values&, const Intake&)> caseFromMatrix(Mat<Real>& X) {
    return [&X](Values& v, const Intake& in) {
        for (int J = 1; J <= in.NVAR; ++J) v << J << X(in.ICASE, J);
    };
}

IntakeConfig groupComparisonIntake(Vec<Real>& V, Vec<Real>& Z) {
    IntakeConfig cfg;
    cfg.explanation = kUsualExplanation;
    cfg.namePrompt = kUsualNamePrompt;
    // The confirmation, " Wrong file name!", the retry question and their
    // rules are the usual ones; the data file stays open.
    cfg.readValues = intoVector(V);
    cfg.caseDisplay =
        "(/,' Data: ',A,'   # Cases:',I4,'   # Variables:',I3,'  This',' case:',I3,/,' ',75('-'),/,"
        "4(4X,'V',I2,G12.4,:))";
    cfg.caseValues = caseFromVector(V, Z);
    cfg.closingRule = "(1X,75('-'))";
    cfg.menuTexts = {" Look at another case (L), do an analysis", " (A) or Quit (Q)? "};
    return cfg;
}

}  // namespace kx
