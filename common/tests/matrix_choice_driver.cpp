// A test-only program: the object count of the distance file dist.dat and
// the choice of matrices through the scratch file, followed by the columns
// as they were read back, with more digits than the scratch file keeps.
//
// The first answer line, read without a prompt, chooses the dialogue: 1 is
// that of the program with up to nine regressor matrices (the number read as
// a character, at least one error degree of freedom), 2 that of the program
// with up to five and a question of its own after the regressors.
#include "array.h"
#include "datafile.h"
#include "intake.h"
#include "io.h"
#include "logfil.h"
#include "matrix_choice.h"

int main() {
    using namespace kx;
    int IFLAG = 0;
    LOGFIL(IFLAG);
    const int variant = readInt();

    Intake in;
    in.file = openExisting("dist.dat");
    if (!in.file) stopText("No dist.dat!");
    in.src = std::make_unique<LineSource>(in.file);
    in.TITLE = readTitle(*in.src);
    readCounts(*in.src, in.NCASE, in.NVAR);
    const int NPOINT = askObjectCount(in);
    const int NDIST = in.NCASE, NVAR = in.NVAR;
    Mat<Real> X("X", 45, 10);
    Vec<Real> Y("Y", 45);
    readMatrix(*in.src, X, NDIST, NVAR);

    MatrixChoice c(variant == 1 ? 9 : 5);
    MatrixChoiceConfig cfg;
    int IGEOG = 0;
    if (variant == 1) {
        cfg.countPrompt = "(/,' How many regression variable matrices (1 - ',I1,')? ',$)";
        cfg.countMax = NVAR - 1;
        cfg.countAnswer = CountAnswer::CharacterCode;
        cfg.countFit = NDIST - 2;
        cfg.countFitMessage = " Too few distances for so many matrices!";
        cfg.regressorPrompt = "('   Variable for regression matrix',I3,'? ',$)";
        cfg.summary =
            "(/,' The data variable',I3,' holds the dependent matrix differences',/,"
            "' and the variables that hold the distances this is regressed',/,' against are: ',9I3)";
    } else {
        cfg.countPrompt = "(/,' How many regression variable matrices (1-',I1,')? ',$)";
        cfg.countMax = NVAR - 1 < 5 ? NVAR - 1 : 5;
        cfg.countAnswer = CountAnswer::Integer;
        cfg.regressorPrompt = "(' Variable for regression matrix',I3,'? ',$)";
        cfg.afterRegressors = [&] {
            do {
                out.con("(/,' Which variable holds the geographical distances (0 for none)? ',$)");
                readInto(IGEOG);
            } while (IGEOG > NVAR);
        };
        cfg.summary =
            "(/,' The input variable',I3,' holds the dependent matrix',/,' differences, the input variable',I3,"
            "' holds the geographical',/,' distances (0 for none), and the input variable(s) that the',/,"
            "' dependent distances are regressed against are',5I3)";
        cfg.summaryValues = [&](Values& v, const MatrixChoice& m) {
            v << m.IDEP << IGEOG;
            for (int I = 1; I <= m.NX; ++I) v << m.JX(I);
        };
    }
    chooseMatrices(cfg, NDIST, NVAR, X, Y, c);

    out.both("(/,' Objects',I4,', distances',I4,', regressor matrices',I2)", NPOINT, NDIST, c.NX);
    Values v;
    for (int K = 1; K <= NDIST; ++K) v << Y(K);
    out.both("(' Y',/,(4E17.9))", v);
    for (int J = 1; J <= c.NX; ++J) {
        v.clear();
        v << J;
        for (int K = 1; K <= NDIST; ++K) v << X(K, J);
        out.both("(' X',I1,/,(4E17.9))", v);
    }
    stop();
}
