// The set-up shared by the matrix-regression programs: the number of
// objects behind a column of distances, and the choice of the dependent and
// regressor distance matrices among the variables of the data file.
//
// Every chosen column goes through a scratch file: written free-form the
// moment it is accepted, read back in one free-form read once the summary
// is accepted.  The regression therefore sees each distance with only the
// digits a free-form write keeps (7 decimals in fixed form, 8 significant
// digits otherwise), and a refused summary starts afresh from the data.
#pragma once

#include <climits>
#include <functional>

#include "array.h"
#include "intake.h"
#include "layout.h"
#include "real.h"

namespace kx {

// Says how many objects the number of distances (in.NCASE) corresponds to
// and asks whether that is right; N or n ends the run.  Only the pairs of
// those objects are used: in.NCASE becomes NPOINT(NPOINT-1)/2 before any
// value is read.  Returns NPOINT.
int askObjectCount(Intake& in);

// The parts of the intake that the matrix-regression programs share: the
// object count asked after the count checks (into NPOINT), the distances
// read into the matrix store X, a case display from its rows closed by a rule
// of '=', and the menu that goes on to the regression with R.  The banner,
// the count checks and the case-display layout stay each program's own.
void distanceFileIntake(IntakeConfig& cfg, Mat<Real>& X, int& NPOINT);

// What was chosen.
struct MatrixChoice {
    int IDEP = 0;  // the variable of the dependent distances
    int NX = 0;    // the number of regressor matrices
    Vec<int> JX;   // JX(I): the variable of regressor matrix I
    explicit MatrixChoice(int maxNX) : JX("JX", maxNX) {}
};

// How the number of regressor matrices is answered.
enum class CountAnswer {
    CharacterCode,  // an answer line: the code of its first character minus that of 0 ("12" gives 1)
    Integer,        // a free-form integer
};

// What differs between the programs.
struct MatrixChoiceConfig {
    // The question for the number of regressor matrices, a layout that
    // takes countMax, the largest number allowed.
    const char* countPrompt = nullptr;
    int countMax = 1;
    CountAnswer countAnswer = CountAnswer::Integer;
    // A further limit on the number, from the rows of data; a number above
    // it gets the message (layout "(/,A)"), a pause and the question again.
    int countFit = INT_MAX;
    const char* countFitMessage = nullptr;
    // The question for regressor matrix I, a layout that takes I.
    const char* regressorPrompt = nullptr;
    // A question of the program's own between the regressors and the summary.
    std::function<void()> afterRegressors;
    // The summary, to the console and, once accepted, to the run log; its
    // items are IDEP and JX(1..NX) unless summaryValues says otherwise.
    const char* summary = nullptr;
    std::function<void(Values&, const MatrixChoice&)> summaryValues;
};

// The choice, repeated until its summary is accepted.  On return Y(1..NDIST)
// holds the dependent distances and X(., 1..NX) the regressor matrices in
// the order chosen, each after its round trip through the scratch file; the
// other columns of X are as they were.
void chooseMatrices(const MatrixChoiceConfig& cfg, int NDIST, int NVAR, Mat<Real>& X, Vec<Real>& Y,
                    MatrixChoice& c);

}  // namespace kx
