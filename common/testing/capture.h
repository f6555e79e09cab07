// Sends the console and the run log to temporary files for the life of the
// object, so that a test can read what a routine wrote.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "io.h"

namespace kx::testing {

class Capture {
public:
    Capture() : con_(std::tmpfile()), log_(std::tmpfile()), oldCon_(consoleOut().file()), oldLog_(runLog().file()) {
        consoleOut().attach(con_);
        runLog().attach(log_);
    }
    ~Capture() {
        consoleOut().attach(oldCon_);
        runLog().attach(oldLog_);
        std::fclose(con_);
        std::fclose(log_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string console() const { return slurp(con_); }
    std::string log() const { return slurp(log_); }

private:
    static std::string slurp(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string s;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fseek(f, 0, SEEK_END);
        return s;
    }
    std::FILE* con_;
    std::FILE* log_;
    std::FILE* oldCon_;
    std::FILE* oldLog_;
};

// What one call wrote to the console and to the run log.
struct Captured {
    std::string console, log;
};

template <class F>
Captured captured(F&& call) {
    Capture cap;
    std::forward<F>(call)();
    return {cap.console(), cap.log()};
}

}  // namespace kx::testing
