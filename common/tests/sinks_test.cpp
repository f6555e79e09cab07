// Pauses and stops, the console and the run log.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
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

// The run log's sink writes whole lines only: the bytes given to it, split
// anywhere (a line in two pieces, many lines in one), reach the file in
// writes that each end at a line end, in blocks of many lines; what is
// left of an unfinished last line goes out when the sink is completed.
// The file here is a socket that keeps every write a message of its own,
// so that the writes can be told apart.
TEST(WholeLines, EveryWriteEndsAtALineEnd) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    std::vector<std::string> writes;
    std::thread reader([&] {
        std::vector<char> buf(1 << 20);
        ssize_t n;
        while ((n = recv(fds[1], buf.data(), buf.size(), 0)) > 0) writes.emplace_back(buf.data(), std::size_t(n));
    });
    std::FILE* f = fdopen(fds[0], "a");
    ASSERT_NE(f, nullptr);
    Sink log = Sink::wholeLines(f, "The log could not be written");
    std::string all;
    for (int k = 1; k <= 20000; ++k) {
        // Lines of 2 to 60 characters, each given in two pieces, a pair of
        // them at times in one.
        const std::string line = std::string(std::size_t(k % 59), char('a' + k % 26)) + std::to_string(k) + "\r\n";
        const std::size_t cut = std::size_t(k * 7) % line.size();
        log.write(std::string_view(line).substr(0, cut));
        log.write(std::string_view(line).substr(cut));
        all += line;
        if (k % 1000 == 0) log.flush();
    }
    log.write("unfinished");
    all += "unfinished";
    log.flush();
    EXPECT_TRUE(log.complete());
    std::fclose(f);
    reader.join();
    close(fds[1]);

    std::string joined;
    for (std::size_t k = 0; k < writes.size(); ++k) {
        joined += writes[k];
        if (k + 1 < writes.size()) {
            EXPECT_EQ(writes[k].back(), '\n') << "write " << k;
        }
    }
    EXPECT_EQ(joined, all);
    EXPECT_EQ(writes.back(), "unfinished");
    // About 700 KB in blocks of many lines, not a write a line.
    EXPECT_LT(writes.size(), all.size() / 8192);
}

}  // namespace
}  // namespace kx
