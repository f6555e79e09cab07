// Pauses and stops, the console and the run log, the lines of a source and
// the error stop's report.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "errorstop.h"
#include "io.h"
#include "text_source.h"
#include "transcript.h"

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

// A data file's line is read whole; an answer line typed at the console
// holds its first 1024 characters, the rest of it read and dropped.  The CR
// of a CR LF line end is no character of the line, even when it stands in
// column 1025, while a CR elsewhere in an answer line is.
TEST(LineSource, ADataFileLineIsWholeAnAnswerLineHoldsItsFirst1024Characters) {
    using Lines = std::vector<std::string>;
    const std::string a1023(1023, 'a'), a1024(1024, 'a'), a1025(1025, 'a'), a5000(5000, 'a');
    struct Case {
        std::string text;
        Lines file, console;
    } cases[] = {
        {a1024 + "\r\nb\n", {a1024, "b"}, {a1024, "b"}},
        {a1025 + "\r\nb\n", {a1025, "b"}, {a1024, "b"}},
        {a1024 + "xyz\nb", {a1024 + "xyz", "b"}, {a1024, "b"}},
        {a1023 + "\rxyz\n", {a1023, "xyz"}, {a1023 + "\r"}},
        {a1023 + "\r", {a1023}, {a1023}},
        {a5000 + "\rnext\r", {a5000, "next"}, {a1024}},
    };
    for (const Case& c : cases) {
        long counted = -1;
        EXPECT_EQ(linesOf(c.text, "data.dat", counted), c.file) << c.text.substr(1000);
        EXPECT_EQ(counted, static_cast<long>(c.file.size()));
        EXPECT_EQ(linesOf(c.text, "", counted), c.console) << c.text.substr(1000);
    }
}

// Lines told short: a long one by its length and its first characters.
std::string told(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines)
        t += "[" + (l.size() <= 20 ? l : std::to_string(l.size()) + " characters: " + l.substr(0, 8) + "...") + "]";
    return t;
}

// A line may hold 1,048,576 characters, its line end not counted (LF, CR
// LF, a CR at the end of the input, and in a data file a CR alone); one
// more (a file of zeros, input without line ends) ends the run with the
// error stop, which names the data file and the line, or says that it is
// an answer line.
TEST(LineSourceDeathTest, TheLongestLineIsCountedWithoutItsLineEnd) {
    using Lines = std::vector<std::string>;
    const std::size_t longest = std::size_t{1} << 20;
    const std::string most(longest, 'x'), tooLong(longest + 1, 'x'), answer(1024, 'x');
    long counted = -1;
    for (const std::string end : {"\n", "\r\n", "\r", ""}) {
        const std::string after = end.empty() ? "" : "y\n";
        const Lines want = end.empty() ? Lines{"t", most} : Lines{"t", most, "y"};
        const Lines got = linesOf("t\n" + most + end + after, "data.dat", counted);
        EXPECT_TRUE(got == want) << told(got) << " instead of " << told(want);
        EXPECT_ERROR_STOP(linesOf("t\n" + tooLong + end + after, "data.dat", counted),
                          "IO-05 Line longer than 1048576 characters \\(data file 'data.dat', line 2\\)");
    }
    for (const std::string end : {"\n", "\r\n", "\r", ""}) {
        const std::string after = end.empty() || end == "\r" ? "" : "y\n";
        const Lines want = after.empty() ? Lines{answer} : Lines{answer, "y"};
        const Lines got = linesOf(most + end + after, "", counted);
        EXPECT_TRUE(got == want) << told(got) << " instead of " << told(want);
        EXPECT_ERROR_STOP(linesOf(tooLong + end + after, "", counted),
                          "IO-05 Answer line longer than 1048576 characters");
    }
    // A line of NUL bytes that ends with the input.
    const Lines zeros = {"x", std::string(longest, '\0')};
    const Lines got = linesOf("x\n" + std::string(longest, '\0'), "data.dat", counted);
    EXPECT_TRUE(got == zeros) << told(got);
    EXPECT_ERROR_STOP(linesOf("x\n" + std::string(longest + 1, '\0'), "data.dat", counted),
                      "IO-05 Line longer than 1048576 characters \\(data file 'data.dat', line 2\\)");
}

// A read that fails says what could not be read (the data file and the
// line being read, the answers, the scratch file) and the system's reason.
// The stream here is open for writing only.
TEST(LineSourceDeathTest, AReadThatFailsSaysWhatAndWhy) {
    auto readFrom = [](LineSource src) {
        std::string line;
        src.next(line);
    };
    auto writeOnly = [] { return std::fopen("/dev/null", "w"); };
    EXPECT_ERROR_STOP(readFrom(LineSource(writeOnly(), "data.dat")),
                      "IO-04 The data file could not be read: Bad file descriptor \\(data file 'data.dat', line 1\\)");
    EXPECT_ERROR_STOP(readFrom(LineSource(writeOnly())),
                      "IO-04 The answers \\(standard input\\) could not be read: Bad file descriptor");
    EXPECT_ERROR_STOP(readFrom(LineSource(writeOnly(), LineSource::Lines::Scratch)),
                      "IO-04 The scratch file could not be read: Bad file descriptor");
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

// Lines of 2 to 60 characters, each with its CR LF, up to `bytes` in all.
std::vector<std::string> numberedLines(std::size_t bytes) {
    std::vector<std::string> lines;
    std::size_t total = 0;
    for (int k = 1; total < bytes; ++k) {
        lines.push_back(std::string(std::size_t(k % 59), char('a' + k % 26)) + std::to_string(k) + "\r\n");
        total += lines.back().size();
    }
    return lines;
}

// The longest start of `text` that ends at a line end and holds at most
// `bytes` bytes.
std::string wholeLinesWithin(const std::string& text, std::size_t bytes) {
    const std::size_t end = text.rfind('\n', bytes - 1);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A write of the run log that fails part-way (a full disk; here a limit on
// the size of every file) leaves the file ending at a whole line: what it
// held before, and the whole lines that reached it.  It fails when a block
// of lines is written (the run ends with the error stop), or when what is
// held back is completed, an unfinished last line included (the run goes
// on).
TEST(WholeLinesDeathTest, AFailedWriteLeavesTheFileEndingAtAWholeLine) {
    // An earlier run's lines; they take the file beyond the error stop's
    // report, which the limit applies to as well.
    std::string before;
    for (int k = 1; k <= 40; ++k) before += " an earlier run, line " + std::to_string(k) + "\r\n";
    struct Case {
        std::size_t lineBytes;  // lines of so many bytes in all, then "unfinished"
        std::size_t limit;      // bytes the lines may add to the file
    } cases[] = {
        {200000, 1000},    // the first block fails
        {200000, 150001},  // a later block fails
        {200000, 1},       // not one line reaches the file
        {3000, 999},       // all is held back until the completion
        {3000, 3005},      // only the unfinished line fails
    };
    const std::string dir = kx::testing::freshFolder().string();
    const std::string path = dir + "/KX.LOG";
    for (const Case& c : cases) {
        const std::vector<std::string> lines = numberedLines(c.lineBytes);
        std::string all;
        for (const std::string& l : lines) all += l;
        const bool blockFails = c.limit < all.size();
        if (c.lineBytes < 65536) {
            ASSERT_LT(all.size(), 65536u);  // held back whole
        }
        {
            std::ofstream(path, std::ios::binary) << before;
        }
        auto writeLines = [&] {
            limitFileSize(before.size() + c.limit);
            Sink log = Sink::wholeLines(std::fopen(path.c_str(), "ab"), "The log could not be written");
            // Each line in two pieces, so that the sink holds an
            // unfinished line at times.
            for (const std::string& l : lines) {
                log.write(std::string_view(l).substr(0, 3));
                log.write(std::string_view(l).substr(3));
            }
            log.write("unfinished");
            std::exit(log.complete() ? 0 : 7);
        };
        if (blockFails && c.lineBytes >= 65536) {
            EXPECT_ERROR_STOP(writeLines(), "IO-04 The log could not be written");
        } else {
            EXPECT_EXIT(writeLines(), ::testing::ExitedWithCode(7), "");
        }
        std::ifstream in(path, std::ios::binary);
        const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, before + wholeLinesWithin(all, c.limit)) << c.lineBytes << " " << c.limit;
    }
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

// The signal that ends a run (here SIGTERM) arriving while a block of lines
// is being written takes effect once the whole block is written, never in
// the middle of it.  The block goes to a pipe that holds less than a block,
// so the writer is certainly in the middle of its write when the signal
// comes; only once the signal has ended the writer or is known to wait is
// the pipe read empty.
TEST(WholeLines, ASignalThatEndsTheRunWaitsForTheBlockToBeWhole) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int capacity = fcntl(fds[1], F_SETPIPE_SZ, 16384);
    ASSERT_GE(capacity, 4096);
    // Lines of 100 bytes: no block ends at the pipe's capacity.
    std::string line(98, 'x');
    line += "\r\n";
    ASSERT_NE(capacity % 100, 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Sink log = Sink::wholeLines(fdopen(fds[1], "a"), "The log could not be written");
        for (int k = 0; k < 2000; ++k) log.write(line);
        log.flush();
        _exit(0);
    }
    close(fds[1]);
    auto pending = [&] {
        // SIGTERM among the signals waiting for the process.
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string l; std::getline(status, l);)
            if (l.rfind("ShdPnd:", 0) == 0) return (std::stoull(l.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        return 0ull;
    };
    int held = 0;
    for (int waited = 0; waited < 20000 && held < capacity; ++waited) {
        ASSERT_EQ(ioctl(fds[0], FIONREAD, &held), 0);
        if (held < capacity) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(held, capacity) << "the block did not fill the pipe";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 20000 && !ended && !pending(); ++waited) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    close(fds[0]);
    if (!ended) {
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_GT(got.size(), std::size_t(capacity));
    EXPECT_EQ(got.size() % line.size(), 0u) << got.size();
}

// The error stop's report shows every byte of its message that is not
// printable text as \xNN: controls, bytes outside valid UTF-8, and the
// UTF-8 form of a C1 control; valid UTF-8 stays as it is.
TEST(ErrorReport, BytesThatAreNotPrintableAreShownEscaped) {
    const struct {
        std::string message, shown;
    } cases[] = {
        {"plain 'text', 1.5E3 ~", "plain 'text', 1.5E3 ~"},
        {std::string("'4\0'", 4), "'4\\x00'"},
        {"\x1b[2J\ttab\r\n\x7f", "\\x1b[2J\\x09tab\\x0d\\x0a\\x7f"},
        {"donn\xc3\xa9" "es.dat \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0", "donn\xc3\xa9" "es.dat \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        {"\xc2\x80 \xc2\x9f", "\\xc2\\x80 \\xc2\\x9f"},                 // C1 controls
        {"\xff\xfe \x80 \xbf", "\\xff\\xfe \\x80 \\xbf"},             // never valid, or no lead byte
        {"\xc0\xaf \xe0\x80\xaf \xf0\x80\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf \\xf0\\x80\\x80\\xaf"},  // longer than needed
        {"\xed\xa0\x80 \xf4\x90\x80\x80", "\\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},  // a surrogate, beyond U+10FFFF
        {"\xe2\x82 \xe2\x82", "\\xe2\\x82 \\xe2\\x82"},                 // cut short, also at the end
        {"\xed\x9f\xbf\xf4\x8f\xbf\xbf", "\xed\x9f\xbf\xf4\x8f\xbf\xbf"},  // the last before each gap
    };
    for (const auto& c : cases) EXPECT_EQ(shownInReport(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace kx
