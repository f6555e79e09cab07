// What a file name may lead to besides a file of the run's own.
//  - A FIFO or a device as the data file is refused as a wrong name is; a
//    FIFO as the run log, as the distance file or as MANT1.DAT is refused as
//    a file that cannot be opened or created is.  No open waits for the
//    other end of a FIFO.
//  - The data file that is the run log itself (KX.LOG named, or KX.LOG a
//    link to the data file): the run says so and ends, and the file is left
//    as it was, byte for byte.
// Each program runs in a fresh folder holding a copy of examples/, typed
// its answers one at a time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "answering.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> exampleAnswers(const std::string& program) {
    return kx::testing::splitLines(kx::testing::readFile(fs::path(KX_EXAMPLES_DIR) / (program + ".answers")));
}

// The answers of the example with one more ENTER before `at` (a pause
// that the example does not make).
std::vector<std::string> exampleWithPause(const std::string& program, const std::string& at) {
    std::vector<std::string> a = exampleAnswers(program);
    auto where = std::find(a.begin(), a.end(), at);
    EXPECT_NE(where, a.end()) << at;
    a.insert(where, "");
    return a;
}

// The answers of the example up to the one after `last`, then `then`.
std::vector<std::string> exampleUpTo(const std::string& program, const std::string& last,
                                     const std::vector<std::string>& then) {
    std::vector<std::string> a = exampleAnswers(program);
    auto at = std::find(a.begin(), a.end(), last);
    EXPECT_NE(at, a.end()) << last;
    a.erase(at == a.end() ? at : at + 1, a.end());
    a.insert(a.end(), then.begin(), then.end());
    return a;
}

struct Row {
    const char* name;
    const char* program;
    void (*prepare)(const fs::path& dir);
    std::vector<std::string> answers;
    int status;
    std::string shown;  // the console shows this
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

void fifo(const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0) << p; }

std::vector<Row> rows() {
    const std::vector<std::string> dataFile = {"", "y", "data.fifo", "y", "n"};
    return {
        {"data_file_fifo", "KX2Samp", [](const fs::path& d) { fifo(d / "data.fifo"); }, dataFile, 0,
         "\r\n Incorrect file name!\r\n"},
        {"data_file_device", "KX2Samp", [](const fs::path&) {}, {"", "y", "/dev/null", "y", "n"}, 0,
         "\r\n Incorrect file name!\r\n"},
        {"run_log_fifo", "KX2Samp", [](const fs::path& d) { fifo(d / "KX.LOG"); }, {""}, 1,
         "Log file KX.LOG cannot be opened!\r\nPress <ENTER> to Return to Previous Menu"},
        {"distance_file_fifo", "KXDist", [](const fs::path& d) { fifo(d / "KXDist.dis"); },
         exampleUpTo("KXDist", "KXDist.dis", {"n"}), 0,
         " File name? \r\n File cannot be opened.  Try a new name (Y/N)? "},
        // The notice pauses before the design is listed; the seed follows.
        {"mant1_dat_fifo", "KXMant1", [](const fs::path& d) { fifo(d / "MANT1.DAT"); },
         exampleWithPause("KXMant1", "2011"), 1,
         "\r\n File MANT1.DAT cannot be created!\r\nPress <ENTER> to continue"},
    };
}

class FileKinds : public ::testing::TestWithParam<Row> {};

TEST_P(FileKinds, AreRefusedWithoutAWait) {
    const Row& row = GetParam();
    const fs::path binary = fs::path(KX_BIN_DIR) / row.program;
    ASSERT_TRUE(fs::exists(binary)) << row.program << " is not built";
    const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
    row.prepare(dir);
    const kx::testing::AnsweredRun r = kx::testing::runAnswering(binary, dir, row.answers, std::chrono::seconds(30));
    fs::remove_all(dir);

    const std::string tail = r.console.substr(r.console.size() - std::min<std::size_t>(r.console.size(), 600));
    EXPECT_FALSE(r.timedOut) << "still running after 30 seconds; the output ends:\n" << tail;
    EXPECT_FALSE(r.askedForMore) << "the output ends:\n" << tail;
    EXPECT_EQ(r.answersRead, row.answers.size()) << "the output ends:\n" << tail;
    EXPECT_EQ(r.status, row.status) << "the output ends:\n" << tail;
    EXPECT_NE(r.console.find(row.shown), std::string::npos) << tail;
    EXPECT_EQ(r.console.find("*ERR*"), std::string::npos) << tail;
}

INSTANTIATE_TEST_SUITE_P(Names, FileKinds, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The data file is the run log.

struct LogRow {
    const char* name;
    void (*prepare)(const fs::path& dir);  // data.dat is there
    const char* dataFile;                  // the name typed
};

void PrintTo(const LogRow& row, std::ostream* os) { *os << row.name; }

// A data file whose last line has no line end: the run log would end it.
const std::string kData = "Two samples\n4 2\n1 2.5\n1 3\n2 4.5\n2 6";

const LogRow kLogRows[] = {
    {"hard_link", [](const fs::path& d) { fs::create_hard_link(d / "data.dat", d / "KX.LOG"); }, "data.dat"},
    {"symbolic_link", [](const fs::path& d) { fs::create_symlink("data.dat", d / "KX.LOG"); }, "data.dat"},
    {"the_log_named", [](const fs::path& d) { fs::rename(d / "data.dat", d / "KX.LOG"); }, "KX.LOG"},
};

class DataFileIsTheRunLog : public ::testing::TestWithParam<LogRow> {};

TEST_P(DataFileIsTheRunLog, TheRunEndsAndTheFileIsAsItWas) {
    const LogRow& row = GetParam();
    const fs::path dir = kx::testing::freshFolder();
    std::ofstream(dir / "data.dat", std::ios::binary) << kData;
    row.prepare(dir);
    const std::vector<std::string> answers = {"", "y", row.dataFile, "y", ""};
    const kx::testing::AnsweredRun r =
        kx::testing::runAnswering(fs::path(KX_BIN_DIR) / "KX2Samp", dir, answers, std::chrono::seconds(30));
    const std::string after = kx::testing::readFile(dir / "KX.LOG");
    fs::remove_all(dir);

    EXPECT_FALSE(r.askedForMore) << r.console;
    EXPECT_EQ(r.answersRead, answers.size()) << r.console;
    EXPECT_EQ(r.status, 1);
    const std::string end = " Are you sure (y/n)? \r\n The data file is the run log KX.LOG!\r\nPress <ENTER> to continue";
    ASSERT_GE(r.console.size(), end.size()) << r.console;
    EXPECT_EQ(r.console.substr(r.console.size() - end.size()), end);
    EXPECT_EQ(after, kData);
}

INSTANTIATE_TEST_SUITE_P(Links, DataFileIsTheRunLog, ::testing::ValuesIn(kLogRows),
                         [](const ::testing::TestParamInfo<LogRow>& i) { return std::string(i.param.name); });

}  // namespace
