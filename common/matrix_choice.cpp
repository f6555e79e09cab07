/*
 * Sets up the matrix-regression programs. After the intake's count checks, the number of distances
 * becomes an object count, and the case count is cut to that many pairs; the intake reads into the
 * matrix X and displays cases from it. chooseMatrices asks for the dependent variable and then the
 * regressors, and writes each accepted column free-form to a scratch file at once. Only when the
 * summary is accepted is that file read back, in one pass, into Y and the leading columns of X.
 */
#include "matrix_choice.h"

#include "distance_order.h"
#include "io.h"

namespace kx {

int askObjectCount(Intake& in) {
    const int NPOINT = objectsOf(in.NCASE);
    out.con("(/,' The number of distances corresponds to',I4,' points.  Is this',' okay (y/n)? ',$)", NPOINT);
    if (isLetter(readAnswer1(), 'N')) stop();
    // Any distances past the pairs of NPOINT objects are not read; for example, NPOINT 4 keeps 6
    // distances.
    in.NCASE = NPOINT * (NPOINT - 1) / 2;
    return NPOINT;
}

void distanceFileIntake(IntakeConfig& cfg, Mat<Real>& X, int& NPOINT) {
    cfg.afterChecks = [&NPOINT](Intake& in) { NPOINT = askObjectCount(in); };
    cfg.readValues = intoMatrix(X);
    cfg.caseValues = caseFromMatrix(X);
    cfg.closingRule = "(1X,75('='))";
    cfg.menuTexts = {" Look at another case (L), do a Regression", " (R) or Quit (Q)? "};
    cfg.analysisLetter = 'R';
}

namespace {

// Column J of X, rows 1..NDIST, in one free-form write.
void writeColumn(ScratchFile& scratch, Mat<Real>& X, int J, int NDIST) {
    const Span<Real> column = X.column(J).sub(1, NDIST);
    freeWriteReals(scratch.sink(), column.data(), static_cast<std::size_t>(NDIST));
}

// The number of regressor matrices into c.NX; a free-form answer that leaves
// it unchanged keeps the number given before.
void askCount(const MatrixChoiceConfig& cfg, MatrixChoice& c) {
    while (true) {
        out.con(cfg.countPrompt, cfg.countMax);
        if (cfg.countAnswer == CountAnswer::CharacterCode) {
            // '3' gives 3; any code outside 1..countMax asks the question again.
            c.NX = static_cast<unsigned char>(readAnswer1()) - '0';
        } else {
            readInto(c.NX);
        }
        if (c.NX < 1 || c.NX > cfg.countMax) continue;
        if (c.NX <= cfg.countFit) return;
        out.con("(/,A)", cfg.countFitMessage);
        pause("Press <ENTER> to continue");
    }
}

}  // namespace

void chooseMatrices(const MatrixChoiceConfig& cfg, int NDIST, int NVAR, Mat<Real>& X, Vec<Real>& Y,
                    MatrixChoice& c) {
    while (true) {
        ScratchFile scratch;

        do {
            out.con("(/,' Which variable holds dependent distances (1 - ',I2,')? ',$)", NVAR);
            readInto(c.IDEP);
        } while (c.IDEP < 1 || c.IDEP > NVAR);
        writeColumn(scratch, X, c.IDEP, NDIST);

        askCount(cfg, c);

        for (int I = 1; I <= c.NX; ++I) {
            while (true) {
                out.con(cfg.regressorPrompt, I);
                readInto(c.JX(I));
                const int J = c.JX(I);
                bool refused = J < 1 || J > NVAR;
                // A variable already taken by an earlier regressor, or as the dependent, is
                // refused.
                for (int L = 1; L < I && !refused; ++L) refused = J == c.JX(L);
                if (!refused) refused = J == c.IDEP;
                if (!refused) break;
                freeWriteConsole("Out or range or already chosen!");
            }
            writeColumn(scratch, X, c.JX(I), NDIST);
        }

        if (cfg.afterRegressors) cfg.afterRegressors();

        Values summary;
        if (cfg.summaryValues) {
            cfg.summaryValues(summary, c);
        } else {
            summary << c.IDEP;
            for (int I = 1; I <= c.NX; ++I) summary << c.JX(I);
        }
        out.con(cfg.summary, summary);
        out.con("(/,A,$)", " Is this okay (y/n)? ");
        // The scratch file closes with this pass, and nothing has yet been written to Y or X.
        if (isLetter(readAnswer1(), 'N')) continue;  // the scratch file goes with this pass

        // Y first, then the regressors in the order chosen: every value as
        // the free-form write left it.
        const std::size_t n = static_cast<std::size_t>(NDIST);
        // Overwriting X's leading columns is only possible here, after every source column has
        // been copied out. With n=5, k=7 maps to X(3,1), because 7%5+1=3 and 7/5=1.
        readFreeEach(scratch.rewind(), n * static_cast<std::size_t>(c.NX + 1), [&](std::size_t k) -> ReadTarget {
            if (k < n) return Y(static_cast<int>(k + 1));
            return X(static_cast<int>(k % n) + 1, static_cast<int>(k / n));
        });
        scratch.close();
        out.log(cfg.summary, summary);
        return;
    }
}

}  // namespace kx
