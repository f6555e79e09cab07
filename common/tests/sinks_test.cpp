// Pauses and stops, the console and the run log.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "io.h"
#include "text_source.h"

namespace kx {
namespace {

// The lines of `text` as a source gives them, and how many it counted.
std::vector<std::string> linesOf(const std::string& text, const std::string& name, long& counted) {
    testing::TextSource t(text, name);
    std::vector<std::string> lines;
    for (std::string line; t.src().next(line);) lines.push_back(line);
    counted = t.src().lines();
    return lines;
}

// A data file's lines end in LF, CR LF or a CR alone; the console's in LF
// or CR LF, a CR elsewhere staying in the line as it always has.
TEST(LineSource, LineEndsOfAFileAndOfTheConsole) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        Lines file, console;
    } cases[] = {
        {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a\rb\r", {"a", "b"}, {"a\rb"}},
        {"a\rb", {"a", "b"}, {"a\rb"}},
        {"a\r\r\nb", {"a", "", "b"}, {"a\r", "b"}},
        {"a\n\rb\n", {"a", "", "b"}, {"a", "\rb"}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        long counted = -1;
        EXPECT_EQ(linesOf(c.text, "data.dat", counted), c.file) << c.text;
        EXPECT_EQ(counted, static_cast<long>(c.file.size())) << c.text;
        EXPECT_EQ(linesOf(c.text, "", counted), c.console) << c.text;
    }
}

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
