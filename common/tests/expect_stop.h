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
