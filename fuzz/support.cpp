#include "support.h"

#include <cstdio>
#include <cstdlib>

#include "io.h"

// The fuzz targets are linked with --wrap=exit: every call of exit() lands
// here.  Inside runCatching it becomes an exception that unwinds to the
// target; everywhere else (the fuzzing engine's own exit) it exits.
extern "C" [[noreturn]] void __real_exit(int status);

namespace kx::fuzz {
namespace {
bool catching = false;
}

void setCatching(bool on) { catching = on; }

void silenceConsole() {
    static std::FILE* none = std::fopen("/dev/null", "w");
    consoleOut().attach(none);
}

}  // namespace kx::fuzz

extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (kx::fuzz::catching) throw kx::fuzz::RunEnded{status};
    __real_exit(status);
}

// A run that is caught at its end leaves what it held (the program would
// have ended there): not a leak.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
