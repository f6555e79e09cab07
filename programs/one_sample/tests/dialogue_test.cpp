// The set-up dialogue, case by case: the program runs in a fresh folder
// with a small data file and the answers of the case, and the test looks at
// what the answers must have led to (how often a question was asked, which
// rows were listed, what the run log records).  The whole transcripts of
// the main paths are in cases/.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "transcript.h"

namespace fs = std::filesystem;

namespace {

// Three cases of two variables: (1, 4), (2, -1.5), (3, 0.25).
constexpr const char* kData = "Values 1 2 3\n3 2\n1 4\n2 -1.5\n3 0.25\n";

using Transcript = kx::testing::Run;

Transcript run(const std::string& answers, const std::string& data = kData) {
    return kx::testing::runProgram(KX1SAMP, {{"pairs.dat", data}}, answers);
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The first numbers of the listed rows (four I10 fields) on the console.
std::vector<int> listedRows(const std::string& console) {
    std::vector<int> rows;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() != 40 || line.find_first_not_of(" 0123456789") != std::string::npos) continue;
        rows.push_back(std::stoi(line.substr(0, 10)));
    }
    return rows;
}

struct Count {
    const char* text;
    int times;
};

struct Dialogue {
    const char* what;
    std::string answers;
    std::vector<Count> console;       // texts and how often the console shows them
    std::vector<const char*> log;     // texts the run log must hold
    std::vector<int> rows = {-1};     // first numbers of the listed rows ({-1}: not checked)
    const char* endsWith = nullptr;   // the last output of the run
};

const char* const kName = " Name of data file (with the extension)? ";
const char* const kDisplay = " Data: Values 1 2 3 ";
const char* const kMenu = " Look at another case (L), analyse a variable (A) or quit (Q)? ";
const char* const kMethod = " Complete enumeration or randomization (c/r)? ";
const char* const kConfidence = " Are confidence intervals required (y/n)? ";
const char* const kNrand = " You must now specify the number of randomizations wanted.";

// Up to the question for the variable; then variable 1.
const std::string kOpen = "\n\npairs.dat\ny\n";
const std::string kVariable1 = kOpen + "a\n1\n";

std::string seedRun(const char* seed) { return kVariable1 + "r\n1\n1\n" + seed + "\n\nn\n"; }

const Dialogue kDialogues[] = {
    {"only Y or y opens the file", "\n\npairs.dat\nn\npairs.dat\n\npairs.dat\nx\npairs.dat\nY\nq\n",
     {{kName, 4}, {kDisplay, 1}}, {kDisplay}},
    {"the retry question repeats without its message", "\n\nnosuch.dat\ny\nmaybe\n\nY\npairs.dat\ny\nq\n",
     {{" You have given incorrect file name.", 1}, {" Do you want to try again (y/n)?", 3}, {kName, 2}, {kDisplay, 1}},
     {}},
    {"N to the retry question ends the run", "\n\nnosuch.dat\ny\nn\n",
     {{" You have given incorrect file name.", 1}, {kDisplay, 0}}, {}, {-1},
     " Do you want to try again (y/n)?"},
    {"other menu answers repeat the menu; case 0 and NCASE + 1 are asked again",
     kOpen + "x\nl\n0\n4\n2\nQ\n",
     {{kMenu, 3}, {" Which case? ", 3}, {kDisplay, 2}}, {"     V 1   2.000         V 2  -1.500    \r\n"},
     {-1}, kMenu},
    {"variable 0 and NVAR + 1 are asked again", kOpen + "A\n0\n3\n2\nc\n1000\n\nn\n",
     {{" Which variable? ", 3}, {" Data sum =    2.7500", 2}}, {" Variable Analysed is   2"}},
    {"c is taken as C; an empty answer and x repeat the method question", kVariable1 + "\nx\nc\n1000\n\nn\n",
     {{kMethod, 3}}, {" Complete enumeration of distribution."}},
    {"r is taken as R", kVariable1 + "r\n1\n1\n1\n\nn\n", {{kMethod, 1}},
     {" Randomization distribution is sampled      1 times."}},
    {"NRAND 0 and -5 repeat the explanation and question", kVariable1 + "r\n1\n0\n-5\n7\n3\n\nn\n", {{kNrand, 3}},
     {" Randomization distribution is sampled      7 times."}, {2, 3, 4, 5, 6, 7}},
    {"SKIP 0 lists every pattern", kVariable1 + "c\n0\n\nn\n", {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"SKIP 3.7 lists every third pattern", kVariable1 + "c\n3.7\n\nn\n", {}, {}, {3, 6}},
    {"SKIP 2500 lists every 1000th randomization", kVariable1 + "r\n2500\n2000\n5\n\nn\n", {}, {}, {1000, 2000}},
    {"seed 0.5 truncates to 0 and becomes 30000", seedRun("0.5"), {}, {" Random number seed = 30000"}},
    {"seed 17.9 truncates to 17", seedRun("17.9"), {}, {" Random number seed =    17"}},
    {"seed 30000.7 truncates to 30000", seedRun("30000.7"), {}, {" Random number seed = 30000"}},
    {"seed 40000 becomes 30000", seedRun("40000"), {}, {" Random number seed = 30000"}},
    {"seed -3 becomes 30000", seedRun("-3"), {}, {" Random number seed = 30000"}},
    {"an empty answer and x repeat the confidence question; N ends the run", kVariable1 + "c\n1000\n\n\nx\nN\n",
     {{kConfidence, 3}, {" Randomization Confidence Interval", 0}}, {}, {-1}, kConfidence},
};

TEST(Dialogue, AnswersLeadWhereTheyShould) {
    for (const Dialogue& d : kDialogues) {
        SCOPED_TRACE(d.what);
        const Transcript t = run(d.answers);
        EXPECT_EQ(t.status, 0);
        for (const Count& c : d.console) EXPECT_EQ(occurrences(t.console, c.text), c.times) << c.text;
        for (const char* text : d.log) EXPECT_NE(t.log.find(text), std::string::npos) << text;
        if (d.rows != std::vector<int>{-1}) {
            EXPECT_EQ(listedRows(t.console), d.rows);
        }
        if (d.endsWith) {
            const std::string end = d.endsWith;
            EXPECT_TRUE(t.console.size() >= end.size() &&
                        t.console.compare(t.console.size() - end.size(), end.size(), end) == 0)
                << "the run ends with ..." << t.console.substr(t.console.size() > 80 ? t.console.size() - 80 : 0);
        }
    }
}

// The limits of the program's vectors: 5,000 values of a case on display and
// 5,000 cases of the variable analysed.  Beyond them the run ends with the
// error stop for an index outside its bounds, at the point where the vector
// is filled.
TEST(Dialogue, VectorLimitsEndTheRunWithTheErrorStop) {
    std::string wide = "Wide\n1 5001\n";
    for (int k = 0; k < 5001; ++k) wide += "1\n";
    Transcript t = run(kOpen, wide);
    EXPECT_EQ(t.status, 2);
    EXPECT_NE(t.console.find("*ERR* AB-01"), std::string::npos);
    EXPECT_EQ(occurrences(t.console, kMenu), 0);

    std::string tall = "Tall\n5001 1\n";
    for (int k = 0; k < 5001; ++k) tall += "1\n";
    t = run(kVariable1, tall);
    EXPECT_EQ(t.status, 2);
    EXPECT_NE(t.console.find("*ERR* AB-01"), std::string::npos);
    EXPECT_EQ(occurrences(t.console, " Which variable? "), 1);
    EXPECT_EQ(occurrences(t.console, " Data sum ="), 0);

    // 5000 cases are within the limits.
    std::string most = "Most\n5000 1\n";
    for (int k = 0; k < 5000; ++k) most += "1\n";
    t = run(kVariable1 + "r\n1\n1\n1\n\nn\n", most);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(occurrences(t.console, " Data sum = 5000.0000"), 2);
}

}  // namespace
