// The start of every program: run log, program banner with the date, the
// data-file dialogue, reading the KX data file, the case display and the
// case menu.  The dialogue is the same in every program; what differs is
// described once per program in an IntakeConfig.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "io.h"
#include "layout.h"
#include "logfil.h"

namespace kx {

// A limit on one of the two counts of the data file, checked before any
// value is read, and what happens when the count lies outside it.
struct CountCheck {
    enum class Count { Cases, Variables };
    enum class Reaction {
        PauseWithMessage,  // a pause whose text is the message, then the stop
        FreeFormPause,     // the message as a free-form write, `pause`, the stop
        LayoutStop,        // the message through `layout`, the stop
        LayoutPause,       // the message through `layout`, `pause`, the stop
        StopWithText,      // the stop with the message as its text
    };
    Count count;
    int lo, hi;
    Reaction reaction;
    const char* message;
    const char* layout = nullptr;
    const char* pause = nullptr;
};

// Which answers to " Are you sure (y/n)? " open the file.
enum class ConfirmRule {
    NoAsksAgain,   // N or n asks for the name again, anything else opens
    OnlyYesOpens,  // Y or y opens, anything else asks for the name again
};

// What the answer to the retry question after a failed open does.
enum class RetryRule {
    NoStops,            // N or n stops, anything else asks for the name again
    YesRetriesNoStops,  // Y or y asks for the name, N or n stops, anything else asks the retry question again
};

struct Intake;

// The count checks of a program that has no limits of its own on the
// counts: a data file without a case or without a variable holds nothing
// to analyse, and ends the run with " The data file has no cases!" (or "no
// variables!"), a pause and the stop.
std::vector<CountCheck> dataNotEmptyChecks();

// The explanation and the name question that most programs ask.
extern const char* const kUsualExplanation;
extern const char* const kUsualNamePrompt;

struct IntakeConfig {
    LogFailureNotice logFailure = LogFailureNotice::FreeForm;
    // The program banner, ending with the date items
    // ' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/
    const char* banner = nullptr;
    const char* bannerPause = "Press <ENTER> to continue";  // nullptr: no pause
    // The explanation ending with " Continue (y/n)? "; N or n stops.
    const char* explanation = nullptr;
    std::function<void()> afterExplanation;  // the program's own words, if any
    const char* namePrompt = nullptr;
    ConfirmRule confirm = ConfirmRule::NoAsksAgain;
    const char* failMessage = " Wrong file name!";
    const char* failLayout = "(/,A,/)";
    const char* retryPrompt = " Do you want to try again (y/n)? ";
    RetryRule retry = RetryRule::NoStops;
    bool closeAfterRead = false;
    std::vector<CountCheck> checks;
    std::function<void(Intake&)> afterChecks;  // a question between the checks and the values
    std::function<void(Intake&)> readValues;   // reads the values into the program's store
    // Case display: the layout, taking TITLE, NCASE, NVAR, ICASE and then the
    // pairs J, value; `caseValues` appends the pairs for case ICASE.
    const char* caseDisplay = nullptr;
    std::function<void(Values&, const Intake&)> caseValues;
    const char* closingRule = nullptr;
    bool closingRuleToLog = true;
    // Case menu: the layout and its texts; the letter of the analysis.
    const char* menuLayout = "(/,A,A,$)";
    std::vector<const char*> menuTexts;
    char analysisLetter = 'A';
};

struct Intake {
    std::string TITLE;  // 20 characters
    std::string FNAME;  // the name typed, in 50 characters
    int NCASE = 0, NVAR = 0, ICASE = 1;
    std::FILE* file = nullptr;  // the data file while it is open
    std::unique_ptr<LineSource> src;
};

// Runs the intake up to the analysis letter; every other way out ends the
// run.
Intake runIntake(const IntakeConfig& cfg);

// The case display of case in.ICASE and the case menu, until the analysis
// letter (return) or Q (the end of the run).  The intake ends with it; a
// program whose set-up starts over comes back to it.
void caseMenu(const IntakeConfig& cfg, Intake& in);

// Store helpers for the usual vector store: the values into `DATA`, the case
// display from `DATA` through the display copy `X` (X(J) = variable J of the
// case).
std::function<void(Intake&)> intoVector(Vec<Real>& DATA);
std::function<void(Values&, const Intake&)> caseFromVector(Vec<Real>& DATA, Vec<Real>& X);
// The same for a matrix store with one row a case: the values into X(I, J),
// the case display from row ICASE.
std::function<void(Intake&)> intoMatrix(Mat<Real>& X);
std::function<void(Values&, const Intake&)> caseFromMatrix(Mat<Real>& X);

// The dialogue of the programs that compare groups (KXMult, KXChiSq): the
// usual file dialogue after an explanation that ends "prepare the data
// file.", the values in the vector V (Z the display copy), a case shown
// between rules of 75 dashes, and the menu "do an analysis (A)".  Each
// program adds its banner and its count checks.
IntakeConfig groupComparisonIntake(Vec<Real>& V, Vec<Real>& Z);

// The first character of an answer compared in both cases.
inline bool isLetter(char answer, char upper) { return answer == upper || answer == upper + ('a' - 'A'); }

}  // namespace kx
