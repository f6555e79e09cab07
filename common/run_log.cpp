#include "run_log.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errorstop.h"
#include "sinks.h"

namespace kx {

namespace {

constexpr const char* kRunLogFailure = "The run log KX.LOG could not be written";

// After a write that failed when `written`, the first bytes of a block,
// had reached a file opened for appending: the file is cut back to the end
// of the last whole line among them, so that it ends at a whole line.  The
// descriptor's offset is the end of what reached the file.  Lines that
// another run appended behind them are never cut: the file is cut only
// when it ends where the block's bytes end.
void cutToWholeLine(int fd, std::string_view written) {
    const std::size_t lastEnd = written.rfind('\n');
    const std::size_t kept = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    if (kept == written.size()) return;
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat st;
    if (end < static_cast<off_t>(written.size()) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != end)
        return;
    // A file that cannot be cut keeps its part line; the run ends with the
    // error stop all the same.
    (void)!ftruncate(fd, end - static_cast<off_t>(written.size() - kept));
}

// While it lives, the runs that write to one run log take turns: a block
// of lines is written, or the end of the log looked at, by one run at a
// time.  Another run may otherwise see a block that is still being copied
// in, cut at a page, and take it for a last line without its line end.  A
// log held by something other than a run (another program's lock) is
// waited for a second at most, and then written all the same, for the rest
// of the run without waiting again.
class LogHeld {
public:
    explicit LogHeld(int fd) : fd_(fd) {
        static bool heldElsewhere = false;
        for (int tries = 0; tries < 1000; ++tries) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if ((errno != EWOULDBLOCK && errno != EINTR) || heldElsewhere) return;  // cannot be locked, or not soon
            usleep(1000);
        }
        heldElsewhere = true;
    }
    ~LogHeld() {
        if (held_) flock(fd_, LOCK_UN);
    }
    LogHeld(const LogHeld&) = delete;
    LogHeld& operator=(const LogHeld&) = delete;

private:
    int fd_;
    bool held_ = false;
};

// The signals that end a run from outside.
sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&set, sig);
    return set;
}

}  // namespace

bool writeLineBlock(int fd, std::string_view bytes, BlocksWritten& written) {
    EndingSignalsHeld held;
    LogHeld turn(fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cutToWholeLine(fd, bytes.substr(0, done));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == 0) return true;
    // The block ends where the descriptor's offset stands now: appending
    // moved it to the end of the file before the block went in.
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (written.from < 0 && end >= static_cast<off_t>(done)) written.from = end - static_cast<off_t>(done);
    written.bytes += static_cast<off_t>(done);
    return true;
}

EndingSignalsHeld::EndingSignalsHeld() {
    static const sigset_t ending = endingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

Sink& runLog() {
    static Sink s;
    return s;
}

void attachRunLog(std::FILE* f) { runLog() = Sink::wholeLines(f, kRunLogFailure); }

void endLastLine() {
    std::FILE* f = runLog().file();
    if (!f) return;
    const int fd = fileno(f);
    const char* lineEnd = "";
    {
        LogHeld turn(fd);
        struct stat st;
        char last = '\n';
        if (fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1)
            lineEnd = last == '\r' ? "\n" : last != '\n' ? "\r\n" : "";
    }
    runLog().write(lineEnd);
}

void withdrawRunLog() {
    std::FILE* f = runLog().file();
    if (!f) return;
    const BlocksWritten mine = runLog().written();
    runLog().attach(nullptr);  // what it holds back is dropped
    const int fd = fileno(f);
    {
        // Looked at and cut in this run's turn: no other run's block can
        // land between the two.
        LogHeld turn(fd);
        struct stat st;
        if (mine.from >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == mine.from + mine.bytes)
            (void)!ftruncate(fd, mine.from);
    }
    std::fclose(f);
}

void completeRunLog() {
    if (!runLog().complete()) errorStop(ErrorCode::FileFailure, kRunLogFailure);
}

void closeRunLog() {
    completeRunLog();
    if (std::FILE* f = runLog().file()) {
        runLog().attach(nullptr);
        if (std::fclose(f) != 0) errorStop(ErrorCode::FileFailure, kRunLogFailure);
    }
}

}  // namespace kx
