// Texts from a data file or an answer, shown by the programs: every
// control in them (C0 other than the tab, DEL, C1 controls in UTF-8, the
// marks that reorder text) is shown as '?', one for one byte, on the
// console, in KX.LOG and in the files the programs write, and the columns
// after it stay where they were; UTF-8 letters are shown as they are.
//  - Every program's case display of a data file with such a title.
//  - KXDist's confirmation of a distance file named with such bytes (the
//    file itself is made under the name as typed), and the title line of
//    that file.
//  - The title line of KXMant1's MANT1.DAT.
// Each run is a real program in a fresh folder, its answers piped.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "answering.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

// A title of 20 bytes: the start of a terminal's window-title sequence
// (ESC ] 0 ; ... BEL), U+202E (right-to-left override), the letters é and
// à in UTF-8, U+009B (the C1 control that opens an escape sequence) in
// UTF-8, and the end of a screen-clearing sequence.
const std::string kTitle = "\x1b]0;pw\x07" "\xe2\x80\xae" "d\xc3\xa9j\xc3\xa0" "\xc2\x9b" "2J";
// The same as the programs must show it: a '?' for each byte of a control.
const std::string kShown = "?]0;pw?" "???" "d\xc3\xa9j\xc3\xa0" "??" "2J";
// What must not reach the console or a file.
const char* const kControls[] = {"\x1b", "\x07", "\xe2\x80\xae", "\xc2\x9b"};

const std::vector<std::string> kPrograms = {"KX1Samp", "KX2Samp", "KXRegr", "KXAnova", "KXMult", "KXChiSq",
                                            "KXSpace", "KXTS",    "KXDist", "KXMant",  "KXMant1"};

std::string example(const std::string& name) { return kx::testing::readFile(fs::path(KX_EXAMPLES_DIR) / name); }

// The example's data file with its title line replaced by `title`.
std::string retitled(const std::string& program, const std::string& title) {
    const std::string data = example(program + ".dat");
    return title + data.substr(data.find('\n'));
}

// The example's answers, each line that is a key of `replace` replaced by
// its value.
std::string answersWith(const std::string& program, const std::map<std::string, std::string>& replace) {
    std::string answers;
    for (std::string line : kx::testing::splitLines(example(program + ".answers"))) {
        if (const auto r = replace.find(line); r != replace.end()) line = r->second;
        answers += line + "\n";
    }
    return answers;
}

kx::testing::Run run(const std::string& program, const std::map<std::string, std::string>& files,
                     const std::string& answers) {
    const fs::path binary = fs::path(KX_BIN_DIR) / program;
    EXPECT_TRUE(fs::exists(binary)) << program << " is not built";
    return kx::testing::runProgram(binary, files, answers);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void expectNoControls(const std::string& text, const std::string& where) {
    for (const char* c : kControls) EXPECT_FALSE(has(text, c)) << where;
}

// ---------------------------------------------------------------------------

class CaseDisplay : public ::testing::TestWithParam<std::string> {};

// The title fills its 20 columns and every layout puts two or three blanks
// and '#' after it.
TEST_P(CaseDisplay, ShowsTheTitlesControlsAsQuestionMarks) {
    const std::string& program = GetParam();
    std::string answers = "\ny\ndata.dat\ny\n";
    if (program == "KXMant" || program == "KXMant1") answers += "y\n";  // the number of objects is right
    answers += "q\n";
    const kx::testing::Run r = run(program, {{"data.dat", retitled(program, kTitle)}}, answers);
    EXPECT_EQ(r.status, 0);
    const std::string line = "\r\n Data: " + kShown + "  ";
    EXPECT_TRUE(has(r.console, line)) << r.console;
    EXPECT_TRUE(has(r.log, line)) << r.log;
    const std::size_t at = r.console.find(line) + line.size();
    EXPECT_EQ(r.console.substr(r.console.find_first_not_of(' ', at), 1), "#");
    expectNoControls(r.console, "console");
    expectNoControls(r.log, "KX.LOG");
}

INSTANTIATE_TEST_SUITE_P(Programs, CaseDisplay, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---------------------------------------------------------------------------

// The name typed for the distance file opens the file as typed; the
// confirmation shows it in its 50 columns with its controls as '?'.
TEST(DistanceFile, NameAndTitleShowTheirControlsAsQuestionMarks) {
    const struct {
        const char* what;
        std::string name, shown;
    } cases[] = {
        {"colour sequence", "od\x1b[31mx.dat", "od?[31mx.dat"},
        {"C1 control in UTF-8", "od\xc2\x9bx.dat", "od??x.dat"},
        {"right-to-left override", "od\xe2\x80\xaetad.x", "od???tad.x"},
        {"first strong isolate", "\xe2\x81\xa8od.dat\xe2\x81\xa9", "???od.dat???"},
        {"UTF-8 letters", "donn\xc3\xa9" "es \xc3\xbc\xc3\x9f.dis", "donn\xc3\xa9" "es \xc3\xbc\xc3\x9f.dis"},
        {"tab", "od\tx.dat", "od\tx.dat"},
    };
    for (const auto& c : cases) {
        const kx::testing::Run r =
            run("KXDist", {{"data.dat", retitled("KXDist", kTitle)}},
                answersWith("KXDist", {{"examples/KXDist.dat", "data.dat"}, {"KXDist.dis", c.name}}));
        EXPECT_EQ(r.status, 0) << c.what;
        const std::string line =
            "\r\n Distances are saved in the file " + c.shown + std::string(50 - c.shown.size(), ' ') + "\r\n";
        EXPECT_TRUE(has(r.console, line)) << c.what;
        EXPECT_TRUE(has(r.log, line)) << c.what;
        expectNoControls(r.console, c.what);
        expectNoControls(r.log, c.what);
        ASSERT_EQ(r.files.count(c.name), 1u) << c.what;
        const std::string& file = r.files.at(c.name);
        EXPECT_EQ(file.substr(0, file.find('\n') + 1), " DISTANCES FROM: " + kShown + "\r\n") << c.what;
    }
}

// MANT1.DAT starts with the data file's title.
TEST(RegressionData, TitleShowsItsControlsAsQuestionMarks) {
    const kx::testing::Run r = run("KXMant1", {{"data.dat", retitled("KXMant1", kTitle)}},
                                   answersWith("KXMant1", {{"examples/KXMant1.dat", "data.dat"}}));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.files.count("MANT1.DAT"), 1u);
    const std::string& file = r.files.at("MANT1.DAT");
    EXPECT_EQ(file.substr(0, file.find('\n') + 1), " Regression Data: " + kShown + "\r\n");
    expectNoControls(file, "MANT1.DAT");
    expectNoControls(r.console, "console");
}

}  // namespace
