#include "sinks.h"

#include <unistd.h>

#include <cstdlib>

#include "errorstop.h"

namespace kx {

void Sink::write(std::string_view bytes) {
    if (!f_ || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size() && failure_)
        errorStop(ErrorCode::FileFailure, failure_);
    atLineStart_ = bytes.back() == '\n';
}

void Sink::flush() {
    if (f_) std::fflush(f_);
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

// ---------------------------------------------------------------------------
// Pauses and stops.

namespace {

// Writes out what the run log holds back; a log that cannot take it ends the
// run with the error stop, as any failure to write it does.
void flushRunLog() {
    std::FILE* f = runLog().file();
    if (f && !detail::flushed(f)) errorStop(ErrorCode::FileFailure, "The run log KX.LOG could not be written");
}

}  // namespace

void pause(std::string_view text) {
    flushRunLog();
    consoleOut().write(text);
    std::string ignored;
    consoleIn().next(ignored);
}

void closeRunLog() {
    flushRunLog();
    if (std::FILE* f = runLog().file()) {
        runLog().attach(nullptr);
        if (std::fclose(f) != 0) errorStop(ErrorCode::FileFailure, "The run log KX.LOG could not be written");
    }
}

void finishRun() {
    consoleOut().flush();
    std::fflush(nullptr);
}

void stop() {
    flushRunLog();
    finishRun();
    std::exit(0);
}

void stopText(std::string_view text) {
    consoleOut().write(text);
    consoleOut().write("\r\n");
    stop();
}

}  // namespace kx
