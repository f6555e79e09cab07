// A data-file name longer than 50 characters (its trailing blanks removed)
// is refused by every program, as a name that does not open is refused
// there: the notice, then the program's own question whether to try again.
// The name is never cut to its first 50 characters, which here name another
// file beside it.  A name of 50 characters followed by blanks is taken.
// Each program runs in a fresh folder, typed its answers one at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "answering.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

const std::string kLong = "survey_2011_site_A_quadrat_counts_final_version_2.dat";  // 53 characters
const std::string kDecoy = kLong.substr(0, 50);                                        // another file
const std::string kNotice = " File name longer than 50 characters!";

// Each program's question after a name that does not open, and whether its
// message is followed by an empty line (written with "(/,A,/)", not "(/,A)").
struct Row {
    std::string program;
    std::string retry;
    bool emptyLineAfter;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.program; }

const Row kRows[] = {
    {"KX1Samp", " Do you want to try again (y/n)?", true},  {"KX2Samp", " Do you want to try again (y/n)?", true},
    {"KXRegr", " Try again (y/n)? ", true},                {"KXAnova", " Do you want to try again (y/n)?", true},
    {"KXDist", " Do you want to try again (y/n)? ", true}, {"KXMant", " Do you want to try again (y/n)? ", true},
    {"KXMant1", " Do you want to try again (y/n)?", true}, {"KXMult", " Do you want to try again (y/n)? ", true},
    {"KXChiSq", " Do you want to try again (y/n)? ", true}, {"KXSpace", " Do you want to try again (y/n)?", true},
    {"KXTS", " Try again (y/n)? ", false},
};

// Runs the program in a folder holding the file of 53 characters and the
// one named by its first 50, which every program can read, and a copy of it
// named short.dat.
kx::testing::AnsweredRun run(const std::string& program, const std::vector<std::string>& answers) {
    const fs::path binary = fs::path(KX_BIN_DIR) / program;
    const fs::path dir = kx::testing::freshFolder();
    std::ofstream(dir / kLong) << "Field data 2011\n3 1\n1\n2\n3\n";
    std::string other = "OTHER FILE\n10 4\n";
    for (int k = 0; k < 10; ++k) other += "1 2 3 " + std::to_string(k + 1) + "\n";
    std::ofstream(dir / kDecoy) << other;
    std::ofstream(dir / "short.dat") << other;
    kx::testing::AnsweredRun r = kx::testing::runAnswering(binary, dir, answers, std::chrono::seconds(30));
    fs::remove_all(dir);
    return r;
}

class FileNameLimit : public ::testing::TestWithParam<Row> {};

TEST_P(FileNameLimit, ALongerNameIsRefusedAsAWrongOne) {
    const Row& row = GetParam();
    const kx::testing::AnsweredRun r = run(row.program, {"", "y", kLong, "y", "n"});
    const std::string tail = r.console.substr(r.console.size() - std::min<std::size_t>(r.console.size(), 400));
    ASSERT_EQ(r.waitedAt.size(), 5u) << "the output ends:\n" << tail;
    EXPECT_EQ(r.before(4), "\r\n" + kNotice + "\r\n" + (row.emptyLineAfter ? "\r\n" : "") + "\r\n" + row.retry);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.askedForMore) << tail;
    EXPECT_EQ(r.console.find("OTHER FILE"), std::string::npos) << tail;
    EXPECT_EQ(r.console.find("Field data"), std::string::npos) << tail;
}

TEST_P(FileNameLimit, FiftyCharactersAndTrailingBlanksAreTaken) {
    const Row& row = GetParam();
    std::vector<std::string> answers = {"", "y", kDecoy + "    ", "y"};
    if (row.program == "KXMant" || row.program == "KXMant1") answers.push_back("y");  // the objects are right
    answers.push_back("q");
    const kx::testing::AnsweredRun r = run(row.program, answers);
    const std::string tail = r.console.substr(r.console.size() - std::min<std::size_t>(r.console.size(), 400));
    EXPECT_NE(r.console.find(" Data: OTHER FILE"), std::string::npos) << tail;
    EXPECT_EQ(r.status, 0) << tail;
    EXPECT_FALSE(r.askedForMore) << tail;
}

INSTANTIATE_TEST_SUITE_P(Programs, FileNameLimit, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return i.param.program; });

// A name with a NUL byte in it names no file: what stands before the NUL
// (a file that is there) is not opened.
TEST(FileNames, ANulByteNamesNoFile) {
    const kx::testing::AnsweredRun r = run("KXTS", {"", "y", std::string("short.dat\0x", 11), "y", "n"});
    ASSERT_EQ(r.waitedAt.size(), 5u) << r.console;
    EXPECT_EQ(r.before(4), "\r\n Wrong file name!\r\n\r\n Try again (y/n)? ");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
