// What the in-process fuzz targets share: every end of a run (the error
// stop, the plain stop) is caught and reported as its exit status, so that
// one process can run input after input; the console is silenced.
#pragma once

#include <cstdint>
#include <string>

namespace kx::fuzz {

// Runs `body` with the ends of a run caught: returns the exit status it
// ended with, or -1 when it returned normally.
template <class F>
int runCatching(F&& body);

// Console output goes nowhere (the error stop's report included).
void silenceConsole();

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
