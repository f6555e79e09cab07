#include "sinks.h"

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

// All of `bytes` to the descriptor, in one write where the system takes
// them whole (a regular file does, short of a full disk); false when they
// do not all reach it.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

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
    bool any = false;
    while ((c = getc_unlocked(f_)) != EOF) {  // one thread reads a source
        any = true;
        if (c == '\n') break;
        if (c == '\r' && crEnds) {
            const int after = getc_unlocked(f_);
            if (after != '\n' && after != EOF) ungetc(after, f_);
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(f_)) errorStop(ErrorCode::FileFailure, "A file could not be read");
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lines_;
    return true;
}

namespace {

void flushConsole() { consoleOut().flush(); }

}  // namespace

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

void attachRunLog(std::FILE* f) { runLog() = Sink::wholeLines(f, kRunLogFailure); }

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
