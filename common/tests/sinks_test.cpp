// Pauses and stops, the console and the run log.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <cstdio>
#include <cstdlib>

#include "io.h"

namespace kx {
namespace {

TEST(PauseDeathTest, PauseAtTheEndOfInputReturnsButANeededAnswerStops) {
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            pause("Press <ENTER> to continue");
            std::exit(5);
        },
        ::testing::ExitedWithCode(5), "");
    EXPECT_ERROR_STOP(
        {
            std::freopen("/dev/null", "r", stdin);
            readAnswer1();
        },
        "IO-01");
}

}  // namespace
}  // namespace kx
