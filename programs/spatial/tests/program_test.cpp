// KXSpace run whole, with piped answers, in a fresh folder: the checks of
// the data layout, the refused answers of both set-up dialogues and of the
// settings, and the turns the dialogue takes on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transcript.h"

namespace {

using Result = kx::testing::Run;

// Each answer is followed by a new line and the whole text is piped as input. The program runs
// with the data written as data.dat in its folder.
Result run(const std::string& data, const std::vector<std::string>& answers) {
    std::string a;
    for (const std::string& s : answers) a += s + "\n";
    return kx::testing::runProgram(KX_PROGRAM, {{"data.dat", data}}, a);
}

// Joins two answer lists. The left list is taken by value and extended, so the operands are left
// unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Up to the analysis choice.
const std::vector<std::string> kIntake = {"", "y", "data.dat", "y", "a"};

// Counts in a file of NCASE rows of NVAR values: 1, 2, 3, ... wrapping at 7.
std::string counts(int NCASE, int NVAR) {
    // A title line, then "NCASE NVAR", then the values v++ % 7 row by row. For example, counts(3,
    // 4) starts its rows with "0 1 2 3", then "4 5 6 0". Because the values cycle, no block of 16
    // made this way is constant.
    std::string s = "COUNTS\n" + std::to_string(NCASE) + " " + std::to_string(NVAR) + "\n";
    int v = 0;
    for (int I = 0; I < NCASE; ++I) {
        for (int J = 0; J < NVAR; ++J) s += std::to_string(v++ % 7) + " ";
        s += "\n";
    }
    return s;
}

// Seven points, X in variable 1 and Y in variable 2, extremes 0..4 and 0..3.
const std::string kPoints = "SEVEN POINTS\n7 2\n0 0\n4 3\n1 1\n2 0.5\n3 2\n0.5 3\n4 1\n";

// Each search restarts one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> answers;
    std::vector<std::string> console;  // texts that must appear, in this order
    std::vector<std::string> absent;   // texts that must not appear on the console
    int status = 0;                    // 1 where the run ends refusing the data
};

// Each Case becomes one run of the whole program.
class Dialogue : public ::testing::TestWithParam<Case> {};

// Each expected text is searched for from the end of the previous match, so the texts must appear
// in the listed order without overlapping. Absent texts are searched for in the whole console
// output.
TEST_P(Dialogue, TakesItsTurn) {
    const Case& c = GetParam();
    const Result r = run(c.data, c.answers);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.console.find("*ERR*"), std::string::npos) << r.console;
    std::size_t at = 0;
    for (const std::string& t : c.console) {
        const std::size_t found = r.console.find(t, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << t << "\n" << r.console;
        at = found + t.size();
    }
    for (const std::string& t : c.absent) EXPECT_EQ(r.console.find(t), std::string::npos) << t;
}

// The text that follows each refusal message on the console: two line breaks, then the pause
// prompt.
const std::string kPause = "\r\n\r\nPress <ENTER> to continue";
// "1" or "2" picks the analysis and "y" answers the Continue question after its explanation.
const std::vector<std::string> kMead = kIntake + std::vector<std::string>{"1", "y"};
const std::vector<std::string> kMonteCarlo = kIntake + std::vector<std::string>{"2", "y"};
// Settings and the two pauses of a test: seed 7, 5 randomizations, SKIP 1.
const std::vector<std::string> kRun = {"7", "5", "1", "", ""};
// Exactly the extremes of kPoints, 0..4 by 0..3, so the rectangle is accepted on the first try.
const std::vector<std::string> kRectangle = {"0", "4", "0", "3"};

// Refusals of the Mead layout end the run with status 1. The other cases go on through the
// settings in kRun, with empty answers for the pauses.
INSTANTIATE_TEST_SUITE_P(
    Mead, Dialogue,
    ::testing::Values(
        Case{"too_few_variables", counts(8, 3), kMead,
             {" Not enough variables in data file!" + kPause}, {"first of 4 columns", "Counts in block"}, 1},
        Case{"too_few_rows", counts(3, 4), kMead, {" Not enough rows of data!" + kPause}, {"Counts in block"}, 1},
        Case{"rows_not_a_multiple_of_4", counts(10, 4), kMead,
             {" The number of rows is not a multiple of 4!  Check the data\r\n and start again.\r\nPress"},
             {"Counts in block"}, 1},
        Case{"258_rows_use_64_blocks", counts(258, 4), kMead + std::vector<std::string>{"", ""} + kRun,
             {" Too many blocks - only the first 64 used!" + kPause, " Number of blocks of 16 quadrats = 64",
              " Counts in block 64"},
             {"multiple of 4", "Counts in block 65"}},
        Case{"first_column_out_of_range", counts(8, 6), kMead + std::vector<std::string>{"0", "", "4", "", "3", ""} + kRun,
             {" Variable number for first of 4 columns? \r\n Too large or too small" + kPause,
              " Variable number for first of 4 columns? \r\n Too large or too small" + kPause,
              " Variable number for first of 4 columns? \r\n Number of blocks of 16 quadrats =  2"},
             {}},
        // The largest INTEGER: its last column lies far beyond the data.
        Case{"first_column_at_the_integer_limit", counts(8, 6),
             kMead + std::vector<std::string>{"2147483647", "", "3", ""} + kRun,
             {" Variable number for first of 4 columns? \r\n Too large or too small" + kPause,
              " Variable number for first of 4 columns? \r\n Number of blocks of 16 quadrats =  2"},
             {}},
        // One block, listed and followed by the pause; 4.9 and -0.5 count
        // as 4 and 0.
        Case{"four_rows_one_block", "ONE BLOCK\n4 4\n4.9 1 0 0\n0 -0.5 2 0\n0 0 3 0\n0 0 0 4\n",
             kMead + std::vector<std::string>{""} + kRun,
             {" Number of blocks of 16 quadrats =  1\r\n\r\n Counts in block  1\r\n"
              "         4         1         0         0\r\n         0         0         2         0\r\n"
              "         0         0         3         0\r\n         0         0         0         4\r\n"
              "Press <ENTER> to continue\r\n Random number seed"},
             {"first of 4 columns", "Counts in block  2"}},
        Case{"no_after_the_explanation", counts(8, 4), kIntake + std::vector<std::string>{"1", "n"},
             {" If the data are not in this form then stop at this point.\r\n\r\n Continue (y/n)? "},
             {"Number of blocks"}},
        // Block 2 of rows 5-8 all 3: its proportion would be 0/0.
        Case{"a_block_of_equal_counts",
             "EQUAL\n8 4\n1 0 0 0\n0 2 0 0\n0 0 3 0\n0 0 0 4\n3 3 3 3\n3 3 3 3\n3 3 3 3\n3 3 3 3\n", kMead,
             {" Continue (y/n)? \r\n All 16 counts are the same in block  2!" + kPause},
             {"Number of blocks", "Counts in block"}, 1},
        Case{"three_blocks_two_randomizations_fewer_asked_again", counts(12, 4),
             kMead + std::vector<std::string>{"", "9", "1", "0", "2", "1", "", ""},
             {" Random number seed in range 1-30000? \r\n How many randomizations? \r\n How many randomizations? \r\n"
              " How many randomizations? \r\n The SKIP",
              "         2    0."},
             {"         3    0."}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The smallest distance in kPoints is between (1,1) and (2,0.5): the square root of 1 + 0.25,
// which shows as 1.118.
INSTANTIATE_TEST_SUITE_P(
    MonteCarlo, Dialogue,
    ::testing::Values(
        Case{"one_variable", "ONE\n3 1\n1\n2\n3\n", kMonteCarlo,
             {" preparing the data properly.\r\n\r\n Continue (y/n)? \r\n Not enough variables in data file!" + kPause},
             {"X coordinates"}, 1},
        Case{"variables_out_of_range_and_the_same", kPoints,
             kMonteCarlo + std::vector<std::string>{"0", "3", "2", "3", "2", "", "1", "0", "3", "0", "4", "0"} + kRun,
             {" Which variable holds X coordinates (1 -  2)? \r\n Which variable holds X coordinates (1 -  2)? \r\n"
              " Which variable holds X coordinates (1 -  2)? \r\n Which variable holds Y coordinates (1 -  2)? \r\n"
              " Which variable holds Y coordinates (1 -  2)? \r\n X and Y must be different!" + kPause +
                  "\r\n Which variable holds Y coordinates (1 -  2)? \r\n The limits",
              " Y Minimum =      0.0000   Y Maximum =      4.0000"},
             {}},
        Case{"limits_inside_the_data", kPoints,
             kMonteCarlo + std::vector<std::string>{"1", "2", "0.1", "4", "0", "3", ""} + kRectangle +
                 std::vector<std::string>{"0"} + kRun,
             {" Rectangle maximum for Y coordinates? \r\n Limits not consistent with the data!" + kPause +
                  "\r\n The limits for the rectangular study area",
              " Rectangle minimum for X coordinates? \r\n Rectangle maximum for X coordinates? \r\n"
              " Rectangle minimum for Y coordinates? \r\n Rectangle maximum for Y coordinates? \r\nCalculating "
              "distances - please wait!\r\n.......\r\n The minimum observed distance between points is   1.118."},
             {}},
        // The diagonal of the extremes is 5: -0.1 and 5.01 are refused, 5 is
        // taken (and leaves no room for seven points, so 0 follows).
        Case{"inhibition_distance_outside_0_to_the_diagonal", kPoints,
             kMonteCarlo + std::vector<std::string>{"1", "2"} + kRectangle +
                 std::vector<std::string>{"-0.1", "", "5.01", "", "5", "7", "5", "1", "", "", "0"} + kRun,
             {" Inhibition distance for test (0 or more)? \r\nNot realistic!" + kPause +
                  "\r\n The minimum observed distance between points is   1.118.\r\n\r\n Inhibition",
              "Not realistic!", " Random number seed in range", " No room for the points", " SUMMARY"},
             {}},
        Case{"one_point_takes_only_zero", "ONE POINT\n1 2\n3 4\n",
             kMonteCarlo + std::vector<std::string>{"1", "2", "3", "3", "4", "4", "0.1", "", "0"} + kRun,
             {" The minimum observed distance between points is   0.000.", "Not realistic!",
              "   0.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00\r\nPress"},
             {}},
        // Seven points at least 4.9 apart do not fit in the rectangle of 4 by
        // 3: the test stops, asks again, and runs with 0.5.
        Case{"no_room_for_the_points", kPoints,
             kMonteCarlo + std::vector<std::string>{"1", "2", "0", "4", "0", "3", "4.9", "7", "5", "1", "", ""} +
                 std::vector<std::string>{"0.5"} + kRun,
             {" No room for the points at this inhibition distance!" + kPause,
              "\r\n The minimum observed distance between points is   1.118.\r\n\r\n Inhibition distance",
              " Random number seed in range 1-30000? ", " SUMMARY OF RESULTS"},
             {}},
        Case{"analysis_number_asked_again", kPoints, kIntake + std::vector<std::string>{"3", "0", "2", "n"},
             {" Choose 1 or 2: \r\n Which analysis is required:", " Choose 1 or 2: \r\n Which analysis is required:",
              " Choose 1 or 2: \r\n           MONTE CARLO TEST"},
             {}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A case count of 1001 or a variable count of 51 is refused straight after the "Are you sure"
// question, before the "Data:" line.
INSTANTIATE_TEST_SUITE_P(
    Intake, Dialogue,
    ::testing::Values(
        Case{"1001_cases", counts(1001, 1), {"", "y", "data.dat", "y"},
             {" Are you sure (y/n)? \r\n Too few or too many cases!" + kPause}, {"Data:"}, 1},
        Case{"51_variables", counts(2, 51), {"", "y", "data.dat", "y"},
             {" Are you sure (y/n)? \r\n Too few or too many variables!" + kPause}, {"Data:"}, 1},
        Case{"wrong_name_then_the_case_menu", kPoints,
             {"", "y", "nothing.dat", "y", "", "data.dat", "y", "x", "l", "0", "8", "7", "q"},
             {" Wrong file name!\r\n\r\n\r\n Do you want to try again (y/n)?\r\n Name of data file",
              "(A) or Quit (Q)? \r\n Look at another case (L), do an analysis (A) or Quit (Q)? \r\n Which case? \r\n"
              " Which case? \r\n Which case? \r\n Data: SEVEN POINTS           # Cases:   7   # Variables:  2  This "
              "case:  7"},
             {"Which analysis"}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The seed and SKIP answers as the run log and the listing show them.
TEST(Settings, SeedAndSkipAnswers) {
    // The answers of one run and what its log must show.
    struct Answer {
        const char *seed, *skip;
        const char* logged;  // the seed line of the run log
        int firstRow;        // the first randomization listed
    };
    // Each row pairs a seed answer and a SKIP answer with the seed line the log must hold and the
    // first randomization listed. A firstRow of 0 means that no row is listed before the summary.
    const Answer answers[] = {
        {"0.5", "0", " Random number seed = 30000", 2},  {"30001", "2.7", " Random number seed = 30000", 2},
        {"1.9", "5000", " Random number seed =     1", 0}, {"17.2", "3", " Random number seed =    17", 3},
    };
    // Each run uses the seven points, the exact rectangle, an inhibition distance of 0 and 9
    // randomizations, with empty answers for the two pauses.
    for (const Answer& a : answers) {
        const Result r = run(kPoints, kMonteCarlo + std::vector<std::string>{"1", "2"} + kRectangle +
                                          std::vector<std::string>{"0", a.seed, "9", a.skip, "", ""});
        EXPECT_NE(r.log.find(std::string("\r\n") + a.logged + "\r\n"), std::string::npos) << a.seed << r.log;
        // The listing rows start after the dashed line under the "Irand" heading. The next seven
        // characters are either a row number right-aligned in seven columns, such as six spaces
        // then "2", or the line break and " SUMM" of the summary.
        const std::size_t heading = r.log.find("-\r\n", r.log.find("Irand"));
        ASSERT_NE(heading, std::string::npos);
        const std::string next = r.log.substr(heading + 3, 7);
        if (a.firstRow == 0) {
            EXPECT_EQ(next, "\r\n SUMM") << a.skip;
        } else {
            EXPECT_EQ(next, "      " + std::to_string(a.firstRow)) << a.skip;
        }
    }
}

// The console and the run log of the message about a test that could not
// place its points, and the second inhibition distance in the run log.
TEST(NoRoom, TheRunLogTellsWhyTheListingStops) {
    // An inhibition distance of 4.9 cannot fit seven points in 4 by 3, so the program asks again.
    // The second answer, 0.5, runs the test to its end.
    const Result r = run(kPoints, kMonteCarlo + std::vector<std::string>{"1", "2", "0", "4", "0", "3", "4.9", "7", "5",
                                                                         "1", "", "", "0.5"} +
                                      kRun);
    // The message is counted in the log, not on the console, so it must be written there exactly
    // once.
    EXPECT_EQ(occurrences(r.log, " No room for the points at this inhibition distance!\r\n"), 1u);
    EXPECT_NE(r.log.find(" Inhibition distance for test =  4.900\r\n"), std::string::npos);
    EXPECT_NE(r.log.find(" Inhibition distance for test =  0.500\r\n"), std::string::npos);
    // The observed table appears for both attempts, but the summary only for the attempt that
    // placed all its points.
    EXPECT_EQ(occurrences(r.log, " FIRST 10 MEAN NEAREST NEIGHBOUR"), 2u);
    EXPECT_EQ(occurrences(r.log, " SUMMARY OF RESULTS"), 1u);
}

}  // namespace
