// What the fuzz targets share: every end of a run (the error stop, the plain
// stop) is caught and reported as its exit status, so that one process can
// run input after input; the console is silenced; words through a pipe.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::fuzz {

// Runs `body` with the ends of a run caught: returns the exit status it
// ended with, or -1 when it returned normally.
template <class F>
int runCatching(F&& body);

// Console output goes nowhere (the error stop's report included).
void silenceConsole();

// Four bytes through a pipe, whole or not at all (false at its end).  A
// signal (the fuzzing engine's timer) does not end them.
inline bool readWord(int fd, std::uint32_t& w) {
    std::size_t got = 0;
    while (got < sizeof w) {
        const ssize_t n = read(fd, reinterpret_cast<char*>(&w) + got, sizeof w - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}
inline bool writeWord(int fd, std::uint32_t w) {
    ssize_t n;
    while ((n = write(fd, &w, sizeof w)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof w);
}

// --- implementation -------------------------------------------------------

struct RunEnded {
    int status;
};
void setCatching(bool on);

template <class F>
int runCatching(F&& body) {
    setCatching(true);
    try {
        body();
    } catch (const RunEnded& e) {
        setCatching(false);
        return e.status;
    }
    setCatching(false);
    return -1;
}

}  // namespace kx::fuzz
