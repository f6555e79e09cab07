// How every program's run ends, as its exit status tells a script: 0 where
// the user chose to end it (n to Continue or to trying again, Q at the
// case menu) or after its analyses (the examples' test), 1 where the
// program ends it after saying that it cannot go on (the run log cannot be
// opened, the data file's counts are refused), 2 for the error stop.  Each
// program runs in a fresh folder holding a copy of examples/, typed its
// answers one at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "answering.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

const char* const kPrograms[] = {"KX1Samp", "KX2Samp", "KXRegr",  "KXAnova", "KXMult", "KXChiSq",
                                 "KXSpace", "KXTS",    "KXDist", "KXMant",  "KXMant1"};

// The matrix-regression programs ask whether the objects that the number of
// distances makes are right before they read the values.
bool asksObjects(const std::string& program) { return program == "KXMant" || program == "KXMant1"; }

struct End {
    const char* name;
    int status;
    std::vector<std::string> (*answers)(const std::string& program);
    bool logIsAFolder = false;
    const char* shown = nullptr;  // a text the console must show
};

// The answers that open `file` and show its first case.
std::vector<std::string> opened(const std::string& program, const std::string& file) {
    std::vector<std::string> a = {"", "y", file, "y"};
    if (asksObjects(program)) a.push_back("y");
    return a;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const End kEnds[] = {
    {"log_cannot_be_opened", 1, [](const std::string&) { return std::vector<std::string>{""}; }, true,
     "Log file KX.LOG cannot be opened!"},
    {"no_to_continue", 0, [](const std::string&) { return std::vector<std::string>{"", "n"}; }},
    {"no_to_trying_again", 0,
     [](const std::string&) { return std::vector<std::string>{"", "y", "none.dat", "y", "n"}; }},
    {"quit_at_the_case_menu", 0,
     [](const std::string& p) { return plus(opened(p, "examples/" + p + ".dat"), {"q"}); }},
    // A file without cases: every program refuses its counts and ends the
    // run (with a pause, or without: the last answer may go untyped).
    {"counts_refused", 1, [](const std::string&) { return std::vector<std::string>{"", "y", "empty.dat", "y", ""}; }},
    {"error_stop", 2, [](const std::string& p) { return plus(opened(p, "examples/" + p + ".dat"), {"l", "x"}); },
     false, "*ERR* IO-02"},
};

struct Row {
    std::string program;
    End end;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.program << "_" << row.end.name; }

std::vector<Row> rows() {
    std::vector<Row> r;
    for (const char* p : kPrograms)
        for (const End& e : kEnds) r.push_back({p, e});
    return r;
}

class RunEnds : public ::testing::TestWithParam<Row> {};

TEST_P(RunEnds, WithTheStatusOfTheirKind) {
    const Row& row = GetParam();
    const fs::path binary = fs::path(KX_BIN_DIR) / row.program;
    ASSERT_TRUE(fs::exists(binary)) << row.program << " is not built";
    const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
    std::ofstream(dir / "empty.dat") << "No cases\n0 2\n";
    if (row.end.logIsAFolder) fs::create_directory(dir / "KX.LOG");
    const kx::testing::AnsweredRun r =
        kx::testing::runAnswering(binary, dir, row.end.answers(row.program), std::chrono::seconds(30));
    fs::remove_all(dir);

    const std::string tail = r.console.substr(r.console.size() - std::min<std::size_t>(r.console.size(), 400));
    EXPECT_FALSE(r.askedForMore) << "the output ends:\n" << tail;
    EXPECT_EQ(r.status, row.end.status) << "the output ends:\n" << tail;
    if (row.end.shown) {
        EXPECT_NE(r.console.find(row.end.shown), std::string::npos) << tail;
    }
    if (row.end.status != 2) {
        EXPECT_EQ(r.console.find("*ERR*"), std::string::npos) << tail;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RunEnds, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) {
                             return i.param.program + "_" + i.param.end.name;
                         });

}  // namespace
