#include "logfil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "io.h"

namespace kx {

void LOGFIL(int& IFLAG, LogFailureNotice notice) {
    IFLAG = 0;
    // The run log is the first file of every run: before it opens, a
    // standard channel that is closed is opened, so that the log cannot
    // take its place.
    openStandardChannels();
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
    // A last line without its line end is ended, so that the banner starts
    // on a line of its own; the line end goes out with the banner.
    struct stat st;
    char last = '\n';
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0 && pread(fileno(f), &last, 1, st.st_size - 1) == 1) {
        if (last == '\r') runLog().write("\n");
        else if (last != '\n') runLog().write("\r\n");
    }
    out.log("(2/,' #############################################################',/,"
            "' #############################################################',/,"
            "' ##                    NEW KX ANALYSIS                      ##',/,"
            "' #############################################################',/,"
            "' #############################################################',/)");
}

}  // namespace kx
