// The run log KX.LOG: opened once at the start of every run, positioned
// after its last line, and marked with the analysis banner.  The log is only
// ever appended to.
#pragma once

namespace kx {

enum class LogFailureNotice {
    FreeForm,  // the message as a free-form write
    Spaced,    // the message between two empty lines
};

// Opens the run log and writes the analysis banner; IFLAG is 0 on return.
// When the log cannot be opened, reports it, pauses and ends the run.
void LOGFIL(int& IFLAG, LogFailureNotice notice = LogFailureNotice::FreeForm);

}  // namespace kx
