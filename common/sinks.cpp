#include "sinks.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "errorstop.h"

namespace kx {

namespace {

constexpr const char* kRunLogFailure = "The run log KX.LOG could not be written";

// Bytes held by a whole-lines sink before a block is written: a long
// listing goes out in blocks of many lines, not a write a line.
constexpr std::size_t kLineBlock = 1 << 16;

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

// All of `bytes` to the descriptor, in one write where the system takes
// them whole (a regular file does, short of a full disk), with the log held
// and the signals that end a run held back until they are written; false
// when they do not all reach it, and then the file ends at the last whole
// line that did.
bool writeAll(int fd, std::string_view bytes) {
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
    return true;
}

// The signals that end a run from outside.
sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&set, sig);
    return set;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
    static const sigset_t ending = endingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

Sink Sink::wholeLines(std::FILE* f, const char* failure) {
    Sink s(f, failure);
    s.wholeLines_ = true;
    return s;
}

void Sink::write(std::string_view bytes) {
    if (!f_ || bytes.empty()) return;
    atLineStart_ = bytes.back() == '\n';
    if (wholeLines_) {
        held_.append(bytes);
        if (held_.size() >= kLineBlock) writeLines();
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size() && failure_)
        errorStop(ErrorCode::FileFailure, failure_);
}

// The complete lines held, in one write; an unfinished last line stays.
void Sink::writeLines() {
    const std::size_t end = held_.rfind('\n');
    if (end == std::string::npos) return;
    const bool ok = writeAll(fileno(f_), std::string_view(held_).substr(0, end + 1));
    held_.erase(0, end + 1);
    if (!ok) errorStop(ErrorCode::FileFailure, failure_);
}

void Sink::flush() {
    if (!f_) return;
    if (wholeLines_) {
        writeLines();
    } else {
        std::fflush(f_);
    }
}

bool Sink::complete() {
    if (!f_) return true;
    if (!wholeLines_) return detail::flushed(f_);
    const bool ok = writeAll(fileno(f_), held_);
    held_.clear();
    return ok;
}

bool LineSource::next(std::string& line) {
    if (beforeRead_) beforeRead_();
    line.clear();
    if (!f_) return false;
    const bool crEnds = !name_.empty();
    int c;
    int last = EOF;           // the last character of the line
    std::size_t length = 0;  // the characters of the line, those dropped counted
    bool any = false;
    while ((c = getc_unlocked(f_)) != EOF) {  // one thread reads a source
        any = true;
        if (c == '\n') break;
        if (c == '\r' && crEnds) {
            const int after = getc_unlocked(f_);
            if (after != '\n' && after != EOF) ungetc(after, f_);
            break;
        }
        if (++length > kLongestLine) tooLong();
        // One character more than the line holds is kept: it may be the CR
        // of a CR LF line end.
        if (length <= kLineLength + 1) line.push_back(static_cast<char>(c));
        last = c;
    }
    if (c == EOF && std::ferror(f_)) errorStop(ErrorCode::FileFailure, "A file could not be read");
    if (!any) return false;
    if (last == '\r' && length <= kLineLength + 1) line.pop_back();
    if (line.size() > kLineLength) line.resize(kLineLength);
    ++lines_;
    return true;
}

namespace {

// The place of a line too long to be read: the data file and the line.
class LinePlace : public ErrorPlace {
public:
    LinePlace(const std::string& name, long line) : name_(name), line_(line) {}
    std::string describe() const override { return "data file '" + name_ + "', line " + std::to_string(line_); }

private:
    const std::string& name_;
    long line_;
};

}  // namespace

void LineSource::tooLong() {
    const std::string limit = std::to_string(kLongestLine);
    if (name_.empty()) errorStop(ErrorCode::LineTooLong, "Answer line longer than " + limit + " characters");
    const LinePlace place(name_, lines_ + 1);
    const PlaceInReports named(place);
    errorStop(ErrorCode::LineTooLong, "Line longer than " + limit + " characters");
}

namespace {

void flushConsole() { consoleOut().flush(); }

}  // namespace

void openStandardChannels() {
    static const bool opened = [] {
        // In order, so that each open takes the lowest descriptor free: the
        // closed channel itself.
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
            const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
        return true;
    }();
    (void)opened;
}

Sink& consoleOut() {
    static Sink s = [] {
        // Whole lines go out at once on a terminal; a pipe gets large blocks
        // and every prompt is flushed before the program waits for input.
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof buffer);
        return Sink(stdout);
    }();
    return s;
}

LineSource& consoleIn() {
    static LineSource s = [] {
        LineSource src(stdin);
        src.setBeforeRead(flushConsole);
        return src;
    }();
    return s;
}

Sink& runLog() {
    static Sink s;
    return s;
}

std::string& detail::scratch() {
    static std::string buf;
    return buf;
}

bool detail::flushed(std::FILE* f) { return std::fflush(f) == 0 && !std::ferror(f); }

namespace {

// The length of the run log when it was attached; -1 when not known.
off_t runLogLengthAtOpen = -1;

}  // namespace

void attachRunLog(std::FILE* f) {
    runLog() = Sink::wholeLines(f, kRunLogFailure);
    struct stat st;
    runLogLengthAtOpen = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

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
    runLog().attach(nullptr);
    if (runLogLengthAtOpen >= 0) (void)!ftruncate(fileno(f), runLogLengthAtOpen);
    std::fclose(f);
}

// ---------------------------------------------------------------------------
// Pauses and stops.

namespace {

// Writes out all that the run log holds back; a log that cannot take it
// ends the run with the error stop, as any failure to write it does.
void completeRunLog() {
    if (!runLog().complete()) errorStop(ErrorCode::FileFailure, kRunLogFailure);
}

}  // namespace

void pause(std::string_view text) {
    // What the run has logged is in the file while the user reads it.
    runLog().flush();
    consoleOut().write(text);
    std::string ignored;
    consoleIn().next(ignored);
}

void closeRunLog() {
    completeRunLog();
    if (std::FILE* f = runLog().file()) {
        runLog().attach(nullptr);
        if (std::fclose(f) != 0) errorStop(ErrorCode::FileFailure, kRunLogFailure);
    }
}

void finishRun() {
    consoleOut().flush();
    runLog().complete();
    std::fflush(nullptr);
}

namespace {

// Set when the run has said that a file could not be written.
bool fileFailure = false;

[[noreturn]] void end(RunEnd status) {
    completeRunLog();
    finishRun();
    std::exit(status);
}

}  // namespace

void noteFileFailure() { fileFailure = true; }

void forgetFileFailure() { fileFailure = false; }

void stop() { end(fileFailure ? kRunFailed : kRunDone); }

void stopFailed() { end(kRunFailed); }

void stopText(std::string_view text) {
    consoleOut().write(text);
    consoleOut().write("\r\n");
    stopFailed();
}

}  // namespace kx
