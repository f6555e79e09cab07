// End-to-end runs of the set-up dialogue, as a table: each row is a data
// file, the answers typed after the data-file name and the expected console
// and run log from the first case display on.  The start of the run (banner
// and data-file dialogue) is the same in every row and is kept once in
// dialogue/.  Every row runs through the transcript harness and is compared
// exactly.  The expected texts are written from the layouts; the mean
// differences are worked by hand (values 1, 2, 3, 4).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "transcript.h"

namespace {

namespace fs = std::filesystem;

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The case display of case ICASE of the row's data file "Dialogue" (4
// cases, 3 variables), with the G12.4 texts of its three values.
std::string display(int icase, const char* v1, const char* v2, const char* v3) {
    std::string rule(79, '-');
    return " Data: Dialogue              # Cases:   4  # Variables:  3  This case:  " + std::to_string(icase) + "\n" +
           rule + "\n    V 1" + v1 + "        V 2" + v2 + "        V 3" + v3 + "    \n" + rule + "\n";
}

const char* kMenu = "\n Look at another case (L), analyse a variable (A) or quit (Q)? ";
const char* kVariables = "\n Which variable holds the data values? \n Which variable holds the sample numbers? \n";
const char* kSettings =
    " You must now choose the number of randomizations required.\n"
    " This should be made large (5000 or more) if randomization\n"
    " confidence intervals are required.\n\n"
    " Number of randomizations required? \n"
    " You must also choose the SKIP number, where SKIP = 1 means\n"
    " that all randomization results will be printed, SKIP = 10\n"
    " means that every tenth one will be printed, etc.\n\n"
    " SKIP number (1-1000)? \n";
const char* kRefused = " Sample numbers must be 1 or 2!\n\nPress <ENTER> to continue\n";

// The test: the mean difference, the heading, the listed rows and the
// three percentages, then the confidence question.
std::string test(const char* difference, const std::string& rows, const char* p1, const char* p2, const char* p3) {
    return std::string(" Mean difference (sample 1 - sample 2) =") + difference +
           "\n\n"
           "Press <ENTER> to continue\n"
           "                Mean\n      Rand      diff\n ===================\n" +
           rows +
           "\n Results of Randomization Testing of the Mean Difference\n"
           "   Less than or equal to observed = " + p1 + "%\n"
           "   Greater than or equal to observed = " + p2 + "%\n"
           "   As far as or further from zero than observed = " + p3 + "%\n\n"
           "Press <ENTER> to continue\n"
           " Are confidence intervals required (y/n)? ";
}
// The same in the run log, after the settings echo (seed 1).
std::string testLog(int IVAR, int JSAMP, const char* difference, const std::string& rows, const char* p1,
                    const char* p2, const char* p3) {
    return "\n Sample values are in variable  " + std::to_string(IVAR) + " and sample numbers in\n variable  " +
           std::to_string(JSAMP) + ".\n\n Random number seed =     1.\n\n Mean difference (sample 1 - sample 2) =" +
           difference + "\n\n\n                Mean\n      Rand      diff\n ===================\n" + rows +
           "\n Results of Randomization Testing of the Mean Difference\n"
           "   Less than or equal to observed = " + p1 + "%\n"
           "   Greater than or equal to observed = " + p2 + "%\n"
           "   As far as or further from zero than observed = " + p3 + "%\n\n";
}

// With one randomization: no row, 100% three times.
std::string oneRandomization(const char* difference) { return test(difference, "", "100.00", "100.00", "100.00"); }
std::string oneRandomizationLog(int IVAR, int JSAMP, const char* difference) {
    return testLog(IVAR, JSAMP, difference, "", "100.00", "100.00", "100.00");
}

struct Row {
    const char* name;
    const char* values;   // the 4 x 3 values of the data file
    const char* confirm;  // the answer to " Are you sure (y/n)? "
    const char* answers;  // from the first case menu on
    std::string console;  // expected, from the first case display on
    std::string log;      // expected, from the first case display on
};

const char* kV1[] = {"", "   1.000", "   2.000", "   3.000", "   4.000"};

std::vector<Row> rows() {
    const std::string seed = " Random number seed (1-30000)? \n";
    std::vector<Row> r;
    // 1.9 and 2.99 truncate to samples 1 and 2: samples {1, 2} and {3, 4},
    // mean difference 1.5 - 3.5.  An empty answer confirms the file name.
    r.push_back({"fractional_sample_numbers", "1 1.9 1\n2 1 1\n3 2.99 2\n4 2 2\n", "", "A\n1\n2\n1\n1\n1\n\n\nn\n",
                 display(1, kV1[1], "   1.900", "   1.000") + kMenu + kVariables + kSettings + seed +
                     oneRandomization("   -2.0000"),
                 "\n" + display(1, kV1[1], "   1.900", "   1.000") + oneRandomizationLog(1, 2, "   -2.0000")});
    // 0.9 at case 3 is refused; the case shown last (2) is shown again, and
    // its menu works as before: another letter asks again, a case outside
    // 1..4 is asked again.
    r.push_back({"below_one_refused", "1 1 1\n2 2 1\n3 0.9 2\n4 2 2\n", "y",
                 "L\n2\nA\n1\n2\n\nx\nL\n0\n5\n4\nQ\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + "\n Which case? \n" +
                     display(2, kV1[2], "   2.000", "   1.000") + kMenu + kVariables + kRefused +
                     display(2, kV1[2], "   2.000", "   1.000") + kMenu + kMenu +
                     "\n Which case? \n Which case? \n Which case? \n" + display(4, kV1[4], "   2.000", "   2.000") +
                     kMenu,
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") + "\n" +
                     display(2, kV1[2], "   2.000", "   1.000") + "\n" +
                     display(2, kV1[2], "   2.000", "   1.000") + "\n" +
                     display(4, kV1[4], "   2.000", "   2.000")});
    // -1 at case 2 is refused; back at case 1 the set-up starts over with
    // both questions, and variable 3 (1, 1, 2, 2) is accepted.
    r.push_back({"negative_refused_then_set_up_again", "1 1 1\n2 -1 1\n3 2 2\n4 2 2\n", "y",
                 "A\n1\n2\n\nA\n1\n3\n1\n1\n1\n\n\nn\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + kVariables + kRefused +
                     display(1, kV1[1], "   1.000", "   1.000") + kMenu + kVariables + kSettings + seed +
                     oneRandomization("   -2.0000"),
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") + "\n" +
                     display(1, kV1[1], "   1.000", "   1.000") + oneRandomizationLog(1, 3, "   -2.0000")});
    // 3 at the last case is refused; case 3 was shown last.
    r.push_back({"three_refused", "1 1 1\n2 2 1\n3 1 2\n4 3 2\n", "y", "L\n3\nA\n1\n2\n\nq\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + "\n Which case? \n" +
                     display(3, kV1[3], "   1.000", "   2.000") + kMenu + kVariables + kRefused +
                     display(3, kV1[3], "   1.000", "   2.000") + kMenu,
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") + "\n" +
                     display(3, kV1[3], "   1.000", "   2.000") + "\n" +
                     display(3, kV1[3], "   1.000", "   2.000")});
    // Variable 3 (1, 1, 2, 2) holds both the values and the sample numbers:
    // mean difference 1 - 2.  Variable numbers 0 and 4 ask the same
    // question again.
    r.push_back({"same_variable_for_both", "1 5 1\n2 5 1\n3 5 2\n4 5 2\n", "y",
                 "A\n0\n3\n4\n3\n1\n1\n1\n\n\nn\n",
                 display(1, kV1[1], "   5.000", "   1.000") + kMenu +
                     "\n Which variable holds the data values? \n Which variable holds the data values? \n"
                     " Which variable holds the sample numbers? \n Which variable holds the sample numbers? \n" +
                     kSettings + seed +
                     oneRandomization("   -1.0000"),
                 "\n" + display(1, kV1[1], "   5.000", "   1.000") + oneRandomizationLog(3, 3, "   -1.0000")});
    // An answer that leaves its number unchanged (a slash) keeps what the
    // number held: after the refusal of variable 2 (-1 at case 2) the data
    // variable stays 1; the sample-number variable stays 7 (asked again)
    // until 3 is typed; after a number of randomizations of 0 the SKIP
    // answer stays 2.  Samples {1, 2} and {3, 4} from seed 1: only
    // randomization 2 (difference 1, as in the row with SKIP 0) is listed.
    r.push_back({"slash_keeps_earlier_answers", "1 1 1\n2 -1 1\n3 2 2\n4 2 2\n", "y",
                 "A\n1\n2\n\nA\n/\n7\n/\n3\n0\n2\n3\n/\n1\n\n\nn\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + kVariables + kRefused +
                     display(1, kV1[1], "   1.000", "   1.000") + kMenu +
                     "\n Which variable holds the data values? \n Which variable holds the sample numbers? \n"
                     " Which variable holds the sample numbers? \n Which variable holds the sample numbers? \n" +
                     kSettings + kSettings + seed +
                     test("   -2.0000", "         2    1.0000\n", " 33.33", "100.00", " 66.67"),
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") + "\n" +
                     display(1, kV1[1], "   1.000", "   1.000") +
                     testLog(1, 3, "   -2.0000", "         2    1.0000\n", " 33.33", "100.00", " 66.67")});
    // A number of randomizations of 0 asks both questions again.
    r.push_back({"no_randomizations_asks_again", "1 1 1\n2 1 1\n3 2 2\n4 2 2\n", "y",
                 "A\n1\n2\n0\n5\n1\n1\n1\n\n\nn\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + kVariables + kSettings + kSettings + seed +
                     oneRandomization("   -2.0000"),
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") + oneRandomizationLog(1, 2, "   -2.0000")});
    // Above 16,777,216 the counts of the test would stop counting: refused
    // like a negative number, both questions again each time.
    r.push_back({"too_many_randomizations_asks_again", "1 1 1\n2 1 1\n3 2 2\n4 2 2\n", "y",
                 "A\n1\n2\n16777217\n1\n-3\n1\n1\n1\n1\n\n\nn\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + kVariables + kSettings + kSettings + kSettings +
                     seed + oneRandomization("   -2.0000"),
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") + oneRandomizationLog(1, 2, "   -2.0000")});
    // SKIP 0 lists every randomization.  Values 1, 2 | 3, 4 centred
    // -1.5, -0.5 | 0.5, 1.5; the draws from seed 1 (0.0169, 0.8953, 0.1115)
    // exchange X(4) with X(1) and X(2) with X(1): -0.5, 1.5 | 0.5, -1.5,
    // difference 1.  Counts 1, 3, 2 of 3 (randomization 3, difference 2,
    // from the independent computation tests/reference/kx2samp_ref.py).
    r.push_back({"skip_zero_lists_every_row", "1 1 1\n2 1 1\n3 2 2\n4 2 2\n", "y", "A\n1\n2\n3\n0\n1\n\n\nn\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + kVariables + kSettings + seed +
                     test("   -2.0000", "         2    1.0000\n         3    2.0000\n", " 33.33", "100.00", " 66.67"),
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") +
                     testLog(1, 2, "   -2.0000", "         2    1.0000\n         3    2.0000\n", " 33.33", "100.00",
                             " 66.67")});
    // SKIP 2500 becomes 1000: rows 1000 and 2000 of 2000 (differences and
    // percentages from the independent computation).
    r.push_back({"skip_above_1000_is_1000", "1 1 1\n2 1 1\n3 2 2\n4 2 2\n", "y",
                 "A\n1\n2\n2000\n2500\n1\n\n\nn\n",
                 display(1, kV1[1], "   1.000", "   1.000") + kMenu + kVariables + kSettings + seed +
                     test("   -2.0000", "      1000    1.0000\n      2000   -1.0000\n", " 16.25", "100.00", " 32.05"),
                 "\n" + display(1, kV1[1], "   1.000", "   1.000") +
                     testLog(1, 2, "   -2.0000", "      1000    1.0000\n      2000   -1.0000\n", " 16.25", "100.00",
                             " 32.05")});
    return r;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Dialogue : public ::testing::TestWithParam<Row> {};

TEST_P(Dialogue, MatchesExactly) {
    const Row& row = GetParam();
    const fs::path start = fs::path(KX_DIALOGUE_DIR);
    const fs::path dir = kx::testing::freshFolder();
    fs::create_directories(dir / "files");
    std::ofstream(dir / "files" / "dialogue.dat", std::ios::binary) << "Dialogue\n4 3\n" << row.values;
    std::ofstream(dir / "answers", std::ios::binary) << "\n\ndialogue.dat\n" << row.confirm << "\n" << row.answers;
    std::ofstream(dir / "console", std::ios::binary) << crlf(kx::testing::readFile(start / "start_console") + row.console);
    std::ofstream(dir / "KX.LOG", std::ios::binary) << crlf(kx::testing::readFile(start / "start_log") + row.log);
    kx::testing::Outcome o = kx::testing::runCase(KX_PROGRAM, dir);
    EXPECT_TRUE(o.ok) << o.report;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Rows, Dialogue, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

}  // namespace
