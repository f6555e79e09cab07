#include "logfil.h"

#include <cstdio>

#include "io.h"

namespace kx {

void LOGFIL(int& IFLAG, LogFailureNotice notice) {
    IFLAG = 0;
    // Append mode: every write lands after the existing content, so nothing
    // the log already holds can be overwritten.
    std::FILE* f = std::fopen("KX.LOG", "a+b");
    if (!f) {
        const char* text = "Log file KX.LOG cannot be opened!";
        if (notice == LogFailureNotice::Spaced) {
            out.con("(/,A,/)", text);
        } else {
            freeWriteConsole(text);
        }
        pause("Press <ENTER> to Return to Previous Menu");
        IFLAG = 1;
        stop();
    }
    // A last line without its line end is completed, so that the banner
    // starts on a line of its own.
    if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) > 0 && std::fseek(f, -1, SEEK_END) == 0) {
        int last = std::fgetc(f);
        std::fseek(f, 0, SEEK_END);
        if (last == '\r') std::fputs("\n", f);
        else if (last != '\n') std::fputs("\r\n", f);
    }
    runLog().attach(f);
    out.log("(2/,' #############################################################',/,"
            "' #############################################################',/,"
            "' ##                    NEW KX ANALYSIS                      ##',/,"
            "' #############################################################',/,"
            "' #############################################################',/)");
}

}  // namespace kx
