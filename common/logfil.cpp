#include "logfil.h"

#include <cstdio>

#include "io.h"

namespace kx {

void LOGFIL(int& IFLAG, LogFailureNotice notice) {
    IFLAG = 0;
    // The run log is the first file of every run: before it opens, a
    // standard channel that is closed is opened, so that the log cannot
    // take its place, and a file-size limit is made a failed write.
    startRun();
    // Append mode: every write lands after the existing content, so nothing
    // the log already holds can be overwritten, and the lines of two runs
    // writing at once each land whole after the other's.  A KX.LOG that is
    // not a file (a FIFO, a folder) cannot be opened.
    std::FILE* f = openAppend("KX.LOG");
    if (!f) {
        const char* text = "Log file KX.LOG cannot be opened!";
        if (notice == LogFailureNotice::Spaced) {
            out.con("(/,A,/)", text);
        } else {
            freeWriteConsole(text);
        }
        pause("Press <ENTER> to Return to Previous Menu");
        IFLAG = 1;
        stopFailed();
    }
    attachRunLog(f);
    endLastLine();
    out.log("(2/,' #############################################################',/,"
            "' #############################################################',/,"
            "' ##                    NEW KX ANALYSIS                      ##',/,"
            "' #############################################################',/,"
            "' #############################################################',/)");
}

}  // namespace kx
