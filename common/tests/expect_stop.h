// Death-test helper: the error stop reports on the console (standard
// output), so the statement runs with standard output sent to the captured
// error stream.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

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
