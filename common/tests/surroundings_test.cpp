// A run in hard surroundings, besides its answers: a system with no thread
// to spare, a run log on a full disk or past a file-size limit, standard
// output that cannot be written, a standard channel closed, input that
// never ends a line.  Each runs a real program in a fresh folder, on the
// data and answers of examples/, and compares it with the run of the same
// answers in ordinary surroundings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "sanitizer.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

using kx::testing::maskDate;
using RunResult = kx::testing::Run;
using kx::testing::RunSettings;

// The data files of examples/, under examples/ in the run's folder.
std::map<std::string, std::string> exampleFiles() { return kx::testing::exampleDataFiles(KX_EXAMPLES_DIR); }

std::string exampleAnswers(const std::string& program) { return kx::testing::exampleAnswers(KX_EXAMPLES_DIR, program); }

RunResult run(const std::string& program, const std::map<std::string, std::string>& files, const std::string& answers,
        const RunSettings& settings = {}) {
    const fs::path binary = fs::path(KX_BIN_DIR) / program;
    EXPECT_TRUE(fs::exists(binary)) << program << " is not built";
    return kx::testing::runProgram(binary, files, answers, settings);
}

using kx::testing::kAddressSanitizer;

// True when the hard limit of `resource` allows `bytes`.
bool allowed(int resource, rlim_t bytes) {
    struct rlimit r;
    return getrlimit(resource, &r) == 0 && (r.rlim_max == RLIM_INFINITY || r.rlim_max >= bytes);
}

// ---------------------------------------------------------------------------
// No thread to spare: every thread's stack (1 GB, from the stack limit) is
// larger than the whole address space allowed (512 MB), so no helper thread
// can start.  The examples that spread their randomizations over the cores
// run as they do on one core.

class NoThreadToSpare : public ::testing::TestWithParam<std::string> {};

TEST_P(NoThreadToSpare, TheRunGoesOnAsOnOneCore) {
    if (kAddressSanitizer) GTEST_SKIP() << "no address space limit under the address sanitizer";
    RunSettings scarce;
    scarce.stackLimit = rlim_t{1} << 30;
    scarce.addressSpaceLimit = rlim_t{1} << 29;
    if (!allowed(RLIMIT_STACK, scarce.stackLimit) || !allowed(RLIMIT_AS, scarce.addressSpaceLimit))
        GTEST_SKIP() << "the limits cannot be set here";
    RunSettings oneCore;
    oneCore.cores = 1;
    const std::string program = GetParam();
    const RunResult want = run(program, exampleFiles(), exampleAnswers(program), oneCore);
    const RunResult got = run(program, exampleFiles(), exampleAnswers(program), scarce);
    ASSERT_EQ(want.status, 0) << want.console;
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(maskDate(got.console), maskDate(want.console));
    EXPECT_EQ(maskDate(got.log), maskDate(want.log));
    EXPECT_EQ(got.files.size(), want.files.size());
    for (const auto& [name, content] : want.files) {
        if (name != "KX.LOG") {
            EXPECT_EQ(got.files.at(name), content) << name;
        }
    }
}

// The examples that take helpers on a machine with several cores.
INSTANTIATE_TEST_SUITE_P(Examples, NoThreadToSpare, ::testing::Values("KX2Samp", "KXSpace", "KXMant1"));

// ---------------------------------------------------------------------------
// The run log on a full disk (a limit on the size of every file it writes):
// the run ends with the error stop that says so, and the log ends at a whole
// line, its earlier lines kept.  KX1Samp lists 20,000 randomizations (SKIP
// 1); the log already holds 1 MB of earlier runs, so that it fails long
// before the console (a file here too) would.

TEST(RunLogOnAFullDisk, EndsAtTheLastWholeLineThatReachedIt) {
    const std::string answers = "\ny\nexamples/KX1Samp.dat\ny\nA\n3\nr\n1\n20000\n1234\n\nn\n";
    std::string before;
    for (int k = 1; before.size() < 1000000; ++k) before += " An earlier line of an earlier run: " + std::to_string(k) + "\r\n";
    std::map<std::string, std::string> files = exampleFiles();
    files["KX.LOG"] = before;
    const RunResult whole = run("KX1Samp", files, answers);
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(whole.log.size(), before.size() + 300000);
    // The limit falls inside a line.
    std::size_t limit = before.size() + 300000;
    while (whole.log[limit - 1] == '\n') ++limit;
    RunSettings fullDisk;
    fullDisk.fileSizeLimit = limit;
    ASSERT_GT(fullDisk.fileSizeLimit, whole.console.size());
    const RunResult cut = run("KX1Samp", files, answers, fullDisk);
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.console.find("\r\n*ERR* IO-04 The run log KX.LOG could not be written\r\n"), std::string::npos);
    const std::string masked = maskDate(whole.log);
    const std::string want = masked.substr(0, masked.rfind('\n', limit - 1) + 1);
    const std::string got = maskDate(cut.log);
    // (The texts are long: a failure shows their sizes and ends.)
    EXPECT_TRUE(got == want) << got.size() << " bytes ending\n"
                             << got.substr(got.size() - std::min<std::size_t>(got.size(), 200)) << "\ninstead of "
                             << want.size() << " bytes ending\n"
                             << want.substr(want.size() - std::min<std::size_t>(want.size(), 200));
}

// ---------------------------------------------------------------------------
// A limit on the size of every file a run writes (ulimit -f 4: 4096 bytes),
// the signal of a write beyond it at its default action, as a shell leaves
// it.  The run log already holds 4000 bytes, so that its first block (the
// analysis box and the program's banner, written at the banner's pause)
// passes the limit: the write fails as on a full disk, the log keeps the
// box's first three lines, which end at byte 4068, and the run ends with
// the error stop that says so.  No run may end by the signal, in the
// middle of a line.

class AFileSizeLimit : public ::testing::TestWithParam<std::string> {};

TEST_P(AFileSizeLimit, IsAWriteThatFailsAsOnAFullDisk) {
    const std::string program = GetParam();
    std::string before;
    for (int k = 1; k <= 100; ++k) {
        const std::string number = std::to_string(k);
        before += " An earlier line of an earlier run" + std::string(4 - number.size(), ' ') + number + "\r\n";
    }
    ASSERT_EQ(before.size(), 4000u);
    std::map<std::string, std::string> files = exampleFiles();
    files["KX.LOG"] = before;
    RunSettings limited;
    limited.fileSizeLimit = 4096;
    const RunResult r = run(program, files, exampleAnswers(program), limited);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.console.find("\r\n*ERR* IO-04 The run log KX.LOG could not be written\r\n"), std::string::npos)
        << r.console;
    EXPECT_EQ(r.log, before + "\r\n\r\n " + std::string(61, '#') + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, AFileSizeLimit, ::testing::Values("KX1Samp", "KXTS", "KXMant1", "KXDist"));

// ---------------------------------------------------------------------------
// Standard output that cannot take what the run writes: a device that is
// always full, or a file that reaches a file-size limit as on a full disk.
// The run says so on standard error, in one line, and ends with status 2;
// its run log holds the whole lines that the run wrote up to there.

// True when `part` is how `whole` starts, a date line masked in both.
bool startOf(const std::string& part, const std::string& whole) {
    return whole.size() >= part.size() && maskDate(whole).compare(0, part.size(), maskDate(part)) == 0;
}

std::string cannotWrite(const std::string& program, const std::string& why) {
    return program + ": standard output could not be written: " + why + "\r\n";
}

class StandardOutputFull : public ::testing::TestWithParam<std::string> {};

// On /dev/full the first prompt or pause fails: the log holds the run's
// analysis box and its banner.
TEST_P(StandardOutputFull, IsSaidOnStandardErrorAndEndsTheRun) {
    const std::string program = GetParam();
    const RunResult usual = run(program, exampleFiles(), exampleAnswers(program));
    ASSERT_EQ(usual.status, 0);
    RunSettings full;
    full.output = "/dev/full";
    const RunResult r = run(program, exampleFiles(), exampleAnswers(program), full);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, cannotWrite(program, "No space left on device"));
    EXPECT_NE(r.log.find(" Date: "), std::string::npos) << r.log;
    EXPECT_TRUE(r.log.ends_with("\r\n")) << r.log;
    EXPECT_TRUE(startOf(r.log, usual.log)) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardOutputFull,
                         ::testing::Values("KX1Samp", "KX2Samp", "KXRegr", "KXAnova", "KXMult", "KXChiSq", "KXSpace",
                                           "KXTS", "KXDist", "KXMant", "KXMant1"));

// A file that reaches the limit in the middle of a run: KXTS's example
// writes 12,841 bytes to the console and 7,791 to its log; at a limit of
// 8,192 the console holds its first 8,192 bytes and the log, behind
// fewer, ends at a whole line.  And where the console fails under an error
// report (the report of a case number typed as x, one of its bytes past
// the limit), standard error gets the report as well.
TEST(StandardOutputAtAFileSizeLimit, IsSaidOnStandardErrorAndEndsTheRun) {
    {
        const RunResult usual = run("KXTS", exampleFiles(), exampleAnswers("KXTS"));
        ASSERT_EQ(usual.status, 0);
        ASSERT_EQ(usual.console.size(), 12841u);
        RunSettings limited;
        limited.fileSizeLimit = 8192;
        const RunResult r = run("KXTS", exampleFiles(), exampleAnswers("KXTS"), limited);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors, cannotWrite("KXTS", "File too large"));
        EXPECT_EQ(maskDate(r.console), maskDate(usual.console.substr(0, 8192)));
        EXPECT_TRUE(r.log.ends_with("\r\n") && startOf(r.log, usual.log)) << r.log.size() << " bytes";
    }
    {
        const std::string answers = "\ny\nexamples/KX2Samp.dat\ny\nL\nx\n";
        const RunResult usual = run("KX2Samp", exampleFiles(), answers);
        ASSERT_EQ(usual.status, 2);
        const std::size_t report = usual.console.find("\r\n*ERR* IO-02 ");
        ASSERT_NE(report, std::string::npos);
        RunSettings limited;
        limited.fileSizeLimit = report + 3;
        const RunResult r = run("KX2Samp", exampleFiles(), answers, limited);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(kx::testing::withoutRoutineLines(r.errors),
                  cannotWrite("KX2Samp", "File too large") +
                      "*ERR* IO-02 Value not of the required form (an integer): 'x'\r\n");
        EXPECT_NE(r.errors.find("\r\n      at line "), std::string::npos) << r.errors;
        EXPECT_EQ(maskDate(r.console), maskDate(usual.console.substr(0, report + 3)));
        EXPECT_EQ(maskDate(r.log), maskDate(usual.log));
    }
}

// A pipe whose reader has stopped (as `| head` does) ends the run by its
// signal at the first write that finds it so, as it ends any program,
// without a word; the log holds whole lines.
TEST(StandardOutputToAClosedPipe, EndsTheRunByItsSignal) {
    const RunResult usual = run("KX2Samp", exampleFiles(), exampleAnswers("KX2Samp"));
    RunSettings closed;
    closed.outputToClosedPipe = true;
    const RunResult r = run("KX2Samp", exampleFiles(), exampleAnswers("KX2Samp"), closed);
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(r.log.ends_with("\r\n") && startOf(r.log, usual.log)) << r.log;
}

// ---------------------------------------------------------------------------
// A standard channel closed when the run starts: the run log never takes
// its place.  Without standard output the run writes its log as ever;
// without standard input it meets the end of the input at its first
// question.

TEST(AStandardChannelClosed, TheRunLogNeverTakesItsPlace) {
    const std::string answers = exampleAnswers("KX2Samp");
    const RunResult usual = run("KX2Samp", exampleFiles(), answers);
    ASSERT_EQ(usual.status, 0);

    RunSettings noOutput;
    noOutput.closedChannels = {1};
    const RunResult quiet = run("KX2Samp", exampleFiles(), answers, noOutput);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.console, "");
    EXPECT_EQ(maskDate(quiet.log), maskDate(usual.log));

    RunSettings noInput;
    noInput.closedChannels = {0};
    const RunResult unanswered = run("KX2Samp", exampleFiles(), answers, noInput);
    EXPECT_EQ(unanswered.status, 2);
    const std::string question = " Continue (y/n)? ";
    const std::size_t asked = usual.console.find(question);
    ASSERT_NE(asked, std::string::npos);
    EXPECT_EQ(kx::testing::withoutRoutineLines(maskDate(unanswered.console)),
              maskDate(usual.console.substr(0, asked + question.size())) +
                  "\r\n*ERR* IO-01 End of input while an answer is still needed\r\n");
    // The log holds the start of the run, up to the program's banner.
    const std::string banner = maskDate(unanswered.log);
    EXPECT_NE(banner.find(" Date: "), std::string::npos);
    EXPECT_EQ(maskDate(usual.log).substr(0, banner.size()), banner);
}

// ---------------------------------------------------------------------------
// Input that never ends a line: standard input from /dev/zero, and a data
// file of 256 MB of zeros (a file with holes, which takes no room on the
// disk).  The run ends with the error stop at the 1,048,577th character of
// the line, in a moment and in the memory of a run that ends with the error
// stop at once.

TEST(InputThatNeverEndsALine, EndsTheRunInBoundedTimeAndMemory) {
    const fs::path zeros = kx::testing::freshFolder() / "zeros.dat";
    {
        const int fd = open(zeros.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{1} << 28), 0);
        close(fd);
    }
    ASSERT_LE(zeros.string().size(), 50u);
    // An ordinary run that ends with the error stop (whose report reads the
    // debug information): the end of the input at the first question.
    const RunResult usual = run("KX2Samp", exampleFiles(), "\n");
    ASSERT_EQ(usual.status, 2);

    RunSettings endless;
    // A run that kept the line would grow until it has no more memory.
    if (!kAddressSanitizer) endless.addressSpaceLimit = rlim_t{1} << 30;
    struct Case {
        const char* name;
        std::string input, answers, report;
    } cases[] = {
        {"standard input", "/dev/zero", "",
         "\r\n*ERR* IO-05 Answer line longer than 1048576 characters\r\n"},
        {"data file", "", "\ny\n" + zeros.string() + "\ny\n",
         "\r\n*ERR* IO-05 Line longer than 1048576 characters (data file '" + zeros.string() + "', line 1)\r\n"},
    };
    for (const Case& c : cases) {
        endless.input = c.input;
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run("KX2Samp", exampleFiles(), c.answers, endless);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.console.find(c.report), std::string::npos) << c.name << ":\n" << r.console.substr(0, 2000);
        EXPECT_LT(took, std::chrono::seconds(10)) << c.name;
        EXPECT_LT(r.maxResidentKB, usual.maxResidentKB + 8 * 1024) << c.name;
    }
    fs::remove_all(zeros.parent_path());
}

}  // namespace
