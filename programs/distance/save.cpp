/*
 * Turns the distance store into the text of a distance file and runs the dialogue that writes it.
 * distanceFile builds the whole text in memory. saveDistances asks for a name until a file opens,
 * then writes that text in one call and lets the result of closing decide between the confirmation
 * and the failure message.
 */
#include "save.h"

#include "intake.h"
#include "io.h"
#include "layout.h"

namespace kx::dist {

// Each row's values alternate with commas, and the format's colon stops output when the items run
// out, so NCOL 2 gives " 3.000    , 9.000    " with no comma at the end.
std::string distanceFile(const std::string& TITLE, const Mat<Real>& D, int NDIST, int NCOL) {
    std::string text;
    out.text(text, "(' DISTANCES FROM: ',A,/,I5,',',I5)", TITLE, NDIST, NCOL);
    Values row;
    for (int K = 1; K <= NDIST; ++K) {
        row.clear();
        for (int L = 1; L < NCOL; ++L) row << D(K, L) << ",";
        row << D(K, NCOL);
        out.text(text, "(10(G10.4,:,A))", row);
    }
    freeText(text, " ");
    return text;
}

void saveDistances(const std::string& TITLE, const Mat<Real>& D, int NDIST, int NCOL, std::FILE* dataFile) {
    std::string name;
    std::FILE* f = nullptr;
    while (!f) {
        out.con(
            "(/,' Name of the output file for distances must now be chosen.',/,"
            "' This can be up to 50 characters long including the directory',/,"
            "' name and an extension.  The extension DIS is recommended,',/,"
            "' e.g. KX-OUT.DIS.  However any other extension allowed by DOS',/,"
            "' can be used.',2/,"
            "' File name? ',$)");
        name = readFileName();
        if (nameTooLong(name)) {
            out.con("(/,A)", fileNameTooLong());
            pause("Press <ENTER> to continue");
            continue;
        }
        // Replacing the data or the run log would destroy what this run
        // stands on.
        if (sameFile(name, dataFile) || sameFile(name, runLog().file())) {
            out.con("(/,A)", " The data file and KX.LOG cannot be replaced!");
            pause("Press <ENTER> to continue");
            continue;
        }
        f = openReplace(name);
        if (!f) {
            out.con("(/,' File cannot be opened.  Try a new name (Y/N)? ')");
            if (isLetter(readAnswer1(), 'N')) stop();
        }
    }

    OutputFile file(f);
    file.sink().write(distanceFile(TITLE, D, NDIST, NCOL));
    // The confirmation is shown only when close reports success; otherwise the failure message and
    // stopFailed end the run.
    if (file.close()) {
        out.both("(/,' Distances are saved in the file ',A)", nameField(name));
        pause("Press <ENTER> to continue");
        stop();
    }
    out.both("(/,A)", " The distance file could not be written!");
    pause("Press <ENTER> to continue");
    stopFailed();
}

}  // namespace kx::dist
