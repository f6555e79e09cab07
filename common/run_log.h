// The run log KX.LOG as a file that runs share: written in blocks of whole
// lines, one run at a time, with the signals that end a run held back while
// a block goes out, so that the log always ends at a whole line; what a run
// may take back of it; and its completion at the end of a run.  (Its
// opening and the analysis banner: logfil.h.)
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdio>
#include <string_view>

namespace kx {

class Sink;

// The run log; not open until the log routine has opened it.
Sink& runLog();

// The run log from now on: `f`, opened for appending, written in whole
// lines (Sink::wholeLines).
void attachRunLog(std::FILE* f);
// Ends the run log's last line where it lacks its line end (an earlier run
// that was stopped, an edit by hand), so that what this run writes starts
// on a line of its own; the line end goes out with the next block.
void endLastLine();
// Takes back what this run has written to the run log, when that is all
// the log holds behind what it held before the run's first block: the log
// is then as it was.  Lines that another run has appended since are never
// cut: then the log is left as it is.  The log is closed either way, and
// later writes to it are dropped.  For a run log that turns out to be the
// data file.
void withdrawRunLog();
// Completes and closes the run log before the end of a run; later writes to
// it are dropped.  A log that cannot take what it holds back ends the run
// with the error stop.
void closeRunLog();
// Writes out all that the run log holds back; a log that cannot take it
// ends the run with the error stop, as any failure to write it does.
void completeRunLog();

// Where the blocks that one writer appended to a file lie: its first block
// landed at `from` (-1: none yet), and `bytes` is all that its blocks put
// in the file.  Another writer's lines may stand among them.
struct BlocksWritten {
    off_t from = -1;
    off_t bytes = 0;
};

// All of `bytes`, whole lines, appended to the file open as `fd`: in one
// write where the system takes them whole (a regular file does, short of a
// full disk), while the runs that share the file let this one have its
// turn, and with the signals that end a run held back until they are
// written; `written` counts them.  False when they do not all reach it, and
// then the file ends at the last whole line that did.
bool writeLineBlock(int fd, std::string_view bytes, BlocksWritten& written);

// While it lives, the calling thread holds back the signals that end a run
// from outside (hang-up, interrupt, quit, terminate): one that arrives
// meanwhile takes effect when it ends.  A block of the run log is written
// under it, so that such a signal never cuts it; the helper threads of the
// crew (threads.h) start under it and keep them held back for good, so that
// the signals always go to a thread that holds them back while it writes.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

}  // namespace kx
