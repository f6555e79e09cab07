// Death-test helper: the error stop reports on the console (standard
// output), so the statement runs with standard output sent to the captured
// error stream.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#define EXPECT_ERROR_STOP(statement, tag)     \
    EXPECT_EXIT(                              \
        {                                     \
            ::dup2(2, 1);                     \
            statement;                        \
        },                                    \
        ::testing::ExitedWithCode(2), "\\*ERR\\* " tag)

// The same with a pattern made at run time (a std::string) for what
// follows "*ERR* ".
#define EXPECT_ERROR_REPORT(statement, pattern) \
    EXPECT_EXIT(                                \
        {                                       \
            ::dup2(2, 1);                       \
            statement;                          \
        },                                      \
        ::testing::ExitedWithCode(2), std::string("\\*ERR\\* ") + (pattern))

// Every file may grow to `bytes` only: a longer write fails as on a full
// disk (the signal that would end the process instead is ignored).  For
// the child of a death test.
inline void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r;
    if (getrlimit(RLIMIT_FSIZE, &r) != 0) std::exit(9);
    r.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) std::exit(9);
}
