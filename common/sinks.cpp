#include "sinks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "errorstop.h"
#include "run_log.h"

namespace kx {

namespace {

// Bytes held by a whole-lines sink before a block is written: a long
// listing goes out in blocks of many lines, not a write a line.
constexpr std::size_t kLineBlock = 1 << 16;

}  // namespace

Sink Sink::wholeLines(std::FILE* f, const char* failure) {
    Sink s(f, failure);
    s.wholeLines_ = true;
    return s;
}

Sink Sink::standardOutput(std::FILE* f) {
    Sink s(f);
    s.standardOutput_ = true;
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
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) failed(errno);
}

void Sink::failed(int why) {
    if (standardOutput_) {
        standardOutputFailed(why);
    } else if (failure_) {
        errorStop(ErrorCode::FileFailure, failure_);
    }
}

// The complete lines held, in one write; an unfinished last line stays.
void Sink::writeLines() {
    const std::size_t end = held_.rfind('\n');
    if (end == std::string::npos) return;
    const bool ok = writeLineBlock(fileno(f_), std::string_view(held_).substr(0, end + 1), written_);
    held_.erase(0, end + 1);
    if (!ok) errorStop(ErrorCode::FileFailure, failure_);
}

void Sink::flush() {
    if (!f_) return;
    if (wholeLines_) {
        writeLines();
    } else if (std::fflush(f_) != 0) {
        failed(errno);
    }
}

bool Sink::complete() {
    if (!f_) return true;
    if (!wholeLines_) return detail::flushed(f_);
    const bool ok = writeLineBlock(fileno(f_), held_, written_);
    held_.clear();
    return ok;
}

bool LineSource::next(std::string& line) {
    if (beforeRead_) beforeRead_();
    line.clear();
    if (!f_) return false;
    const std::size_t kept = what_ == Lines::Answers ? kAnswerLength : kLongestLine;
    int c;
    std::size_t length = 0;  // the characters of the line, those dropped counted
    bool any = false;
    while ((c = getc_unlocked(f_)) != EOF) {  // one thread reads a source
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            // The CR of a CR LF, or one that ends the input, belongs to the
            // line end; another is a character of the line, except in a
            // data file, where it ends the line by itself.
            const int after = getc_unlocked(f_);
            if (after == '\n' || after == EOF) break;
            ungetc(after, f_);
            if (what_ == Lines::DataFile) break;
        }
        if (++length > kLongestLine) tooLong();
        if (length <= kept) line.push_back(static_cast<char>(c));
    }
    if (std::ferror(f_)) cannotRead(errno);
    if (!any) return false;
    ++lines_;
    return true;
}

namespace {

// The place of a line of a data file that cannot be read: the file and the
// line.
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

void LineSource::cannotRead(int why) {
    const std::string reason = std::strerror(why);
    switch (what_) {
        case Lines::Answers:
            errorStop(ErrorCode::FileFailure, "The answers (standard input) could not be read: " + reason);
        case Lines::Scratch:
            errorStop(ErrorCode::FileFailure, "The scratch file could not be read: " + reason);
        case Lines::DataFile:
            break;
    }
    const LinePlace place(name_, lines_ + 1);
    const PlaceInReports named(place);
    errorStop(ErrorCode::FileFailure, "The data file could not be read: " + reason);
}

namespace {

void flushConsole() { consoleOut().flush(); }

}  // namespace

void startRun() {
    std::signal(SIGXFSZ, SIG_IGN);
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
        return Sink::standardOutput(stdout);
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

std::string& detail::scratch() {
    static std::string buf;
    return buf;
}

bool detail::flushed(std::FILE* f) { return std::fflush(f) == 0 && !std::ferror(f); }

// ---------------------------------------------------------------------------
// Pauses and stops.

void pause(std::string_view text) {
    // What the run has logged is in the file while the user reads it.
    runLog().flush();
    consoleOut().write(text);
    std::string ignored;
    consoleIn().next(ignored);
}

namespace {

// Set when the run has said that a file could not be written.
bool fileFailure = false;
// The error number of the first write or flush of standard output that
// failed; 0 while none has.
int standardOutputFailure = 0;
// Set once the run has begun to end.
bool ending = false;

}  // namespace

void finishRun() {
    ending = true;
    consoleOut().flush();
    runLog().complete();
    std::fflush(nullptr);
}

namespace {

[[noreturn]] void end(RunEnd status) {
    ending = true;
    completeRunLog();
    finishRun();
    std::exit(standardOutputFailure != 0 ? kRunErrorStop : status);
}

// All of `text` to standard error, as far as it takes it: there is nowhere
// else to tell of what it cannot take.
void tellStandardError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void noteFileFailure() { fileFailure = true; }

void standardOutputFailed(int why) {
    if (standardOutputFailure != 0) return;
    standardOutputFailure = why != 0 ? why : EIO;
    consoleOut().attach(nullptr);
    tellStandardError(std::string(program_invocation_short_name) +
                      ": standard output could not be written: " + std::strerror(standardOutputFailure) + "\r\n");
    if (!ending) end(kRunErrorStop);
}

void writeErrorReport(std::string_view lines) {
    ending = true;
    Sink& con = consoleOut();
    if (!con.atLineStart()) con.write("\r\n");
    con.write(lines);
    con.flush();
    if (standardOutputFailure != 0) tellStandardError(lines);
}

void forgetRun() {
    fileFailure = false;
    standardOutputFailure = 0;
    ending = false;
    consoleOut() = Sink::standardOutput(stdout);
}

void stop() { end(fileFailure ? kRunFailed : kRunDone); }

void stopFailed() { end(kRunFailed); }

void stopText(std::string_view text) {
    consoleOut().write(text);
    consoleOut().write("\r\n");
    stopFailed();
}

}  // namespace kx
