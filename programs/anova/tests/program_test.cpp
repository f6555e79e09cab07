// The KXAnova program run as a whole, with piped answers, in a fresh
// folder: the refusals of the set-up dialogue, the reproducibility of a
// run from its seed, and level numbers outside 1 to 20.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "transcript.h"

namespace fs = std::filesystem;

namespace {

using Result = kx::testing::Run;

// Runs the program in a new folder holding data.dat with the answers on
// its standard input.
Result run(const std::string& data, const std::string& answers) {
    return kx::testing::runProgram(KX_PROGRAM, {{"data.dat", data}}, answers);
}

const std::string kIntake = "\n\ndata.dat\n\nA\n";

// The worked two-factor example: variables A, B and X.
const std::string kTwoFactors =
    "Two factors\n8 3\n1 1 1\n1 1 3\n1 2 5\n1 2 7\n2 1 2\n2 1 4\n2 2 10\n2 2 12\n";

std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

// -------------------------------------------------------------------------
// Refused answers: the question again (with " Not allowed!", or the
// dialogue from the number of factors, or the menu alone), nothing of it
// in the run log, and the run then goes on to its end.

struct Refusal {
    const char* name;
    std::vector<std::string> answers;  // from the number of factors on
    const char* expected;              // console text, CR LF line ends
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

const char* const kNotAllowedNF =
    " Number of factors in ANOVA (1 to 3)? \r\n Not allowed!\r\n\r\n Number of factors in ANOVA (1 to 3)? \r\n";
const char* const kTwiceAgain =
    " Same variable must not be used twice!\r\n\r\n Number of factors in ANOVA (1 to 3)? \r\n";

TEST_P(Refusals, AskAgainThenGoOn) {
    const Refusal& c = GetParam();
    Result r = run(kTwoFactors, kIntake + lines(c.answers) + "\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.console.find(c.expected), std::string::npos) << r.console;
    EXPECT_NE(r.console.find(" SIGNIFICANCE LEVEL(S) FOR F-VALUES\r\n     A 100.00%"), std::string::npos);
    for (const char* refusal : {"Not allowed", "Same variable", "Choice"})
        EXPECT_EQ(r.log.find(refusal), std::string::npos) << refusal;
    // The table of the example is reached whatever was refused.
    EXPECT_NE(r.log.find("      B       1  0.7200E+02  0.7200E+02       36.00"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, Refusals,
    ::testing::Values(
        Refusal{"NoFactors", {"0", "2", "1", "2", "3", "0", "1", "1", "1", "X"}, kNotAllowedNF},
        Refusal{"FourFactors", {"4", "2", "1", "2", "3", "0", "1", "1", "1", "X"}, kNotAllowedNF},
        Refusal{"FactorVariableZero",
                {"2", "0", "1", "2", "3", "0", "1", "1", "1", "X"},
                " Variable holding levels for factor 1? \r\n Not allowed!\r\n\r\n"
                " Variable holding levels for factor 1? \r\n Variable holding levels for factor 2? "},
        Refusal{"FactorVariableAboveCount",
                {"2", "1", "4", "2", "3", "0", "1", "1", "1", "X"},
                " Variable holding levels for factor 2? \r\n Not allowed!\r\n\r\n"
                " Variable holding levels for factor 2? \r\n Variable holding the data (X) values? "},
        Refusal{"DataVariableZero",
                {"2", "1", "2", "0", "3", "0", "1", "1", "1", "X"},
                " Variable holding the data (X) values? \r\n Not allowed!\r\n\r\n"
                " Variable holding the data (X) values? \r\n Data may be transformed"},
        Refusal{"DataVariableIsAFactor",
                {"2", "1", "2", "1", "2", "1", "2", "3", "0", "1", "1", "1", "X"},
                kTwiceAgain},
        Refusal{"TwoFactorsOneVariable",
                {"2", "2", "2", "3", "2", "1", "2", "3", "0", "1", "1", "1", "X"},
                kTwiceAgain},
        Refusal{"TransformationSeven",
                {"2", "1", "2", "3", "7", "0", "1", "1", "1", "X"},
                " Choice (0,1,2,3,4)? \r\n Data may be transformed if desired."},
        // An answer that leaves the number unchanged ("/") keeps what was
        // chosen before: the design of the first round, the refused 7.
        Refusal{"SlashKeepsTheDesign",
                {"2", "1", "2", "1", "/", "/", "/", "3", "0", "1", "1", "1", "X"},
                " Same variable must not be used twice!\r\n\r\n Number of factors in ANOVA (1 to 3)? \r\n"
                " Variable holding levels for factor 1? \r\n Variable holding levels for factor 2? \r\n"
                " Variable holding the data (X) values? \r\n Data may be transformed"},
        Refusal{"SlashAtFirstIsNotAllowed",
                {"/", "2", "/", "1", "2", "3", "0", "1", "1", "1", "X"},
                " Number of factors in ANOVA (1 to 3)? \r\n Not allowed!\r\n\r\n"
                " Number of factors in ANOVA (1 to 3)? \r\n Variable holding levels for factor 1? \r\n"
                " Not allowed!\r\n\r\n Variable holding levels for factor 1? \r\n"
                " Variable holding levels for factor 2? "},
        Refusal{"SlashKeepsTheRefusedTransformation",
                {"2", "1", "2", "3", "7", "/", "0", "1", "1", "1", "X"},
                " Choice (0,1,2,3,4)? \r\n Data may be transformed if desired.  Choose from the list:\r\n\r\n"
                " (0) No transformation        (1) Natural logs\r\n (2) Square root              (3) Cube root\r\n"
                " (4) Reciprocal\r\n\r\n Choice (0,1,2,3,4)? \r\n Data may be transformed"},
        Refusal{"TransformationNegative",
                {"2", "1", "2", "3", "-1", "0", "1", "1", "1", "X"},
                " Choice (0,1,2,3,4)? \r\n Data may be transformed if desired."},
        // A number of randomizations below 1 is asked again.
        Refusal{"NoRandomizations",
                {"2", "1", "2", "3", "0", "0", "1", "1", "1", "X"},
                " How many randomizations? \r\n How many randomizations? \r\n You must define"},
        Refusal{"NegativeRandomizations",
                {"2", "1", "2", "3", "0", "-5", "1", "1", "1", "X"},
                " How many randomizations? \r\n How many randomizations? \r\n You must define"},
        Refusal{"RandomizeEmpty",
                {"2", "1", "2", "3", "0", "1", "1", "1", "", "X"},
                " Choice (X or R)? \r\n Choose whether to randomize:"},
        Refusal{"RandomizeOtherLetter",
                {"2", "1", "2", "3", "0", "1", "1", "1", "Q", "x"},
                " Choice (X or R)? \r\n Choose whether to randomize:"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// -------------------------------------------------------------------------
// The counts of the data file: NCASE 2 to 5000 and NVAR 1 to 50, each
// outside its range refused with its message and the end of the run, before
// any value is read; a single variable, which cannot hold both a factor and
// the data, refused with a message of its own.

struct Counts {
    const char* name;
    const char* counts;   // the count line of the data file
    const char* message;  // nullptr: accepted, the case display follows
};

class CountChecks : public ::testing::TestWithParam<Counts> {};

TEST_P(CountChecks, RefusedOrShown) {
    const Counts& c = GetParam();
    // A hundred values fill every accepted file.
    std::string data = std::string("Counts\n") + c.counts + "\n";
    for (int k = 1; k <= 100; ++k) data += "1\n";
    Result r = run(data, "\n\ndata.dat\n\nQ\n");
    // A refusal ends the run as one that cannot go on; Q ends it as asked.
    EXPECT_EQ(r.status, c.message ? 1 : 0);
    const std::string end = " Are you sure (y/n)? \r\n";
    if (c.message) {
        EXPECT_EQ(r.console.substr(r.console.size() - end.size() - std::string(c.message).size() - 2),
                  end + c.message + "\r\n");
        EXPECT_EQ(r.log.find(" Data:"), std::string::npos);
    } else {
        EXPECT_NE(r.console.find(end + " Data: Counts"), std::string::npos) << r.console;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Intake, CountChecks,
    ::testing::Values(Counts{"OneCase", "1 2", " Number of cases outside range 2 to 5000!"},
                      Counts{"CasesAboveLimit", "5001 2", " Number of cases outside range 2 to 5000!"},
                      // The cases are checked before the variables.
                      Counts{"BothOutside", "5001 51", " Number of cases outside range 2 to 5000!"},
                      Counts{"NoVariables", "3 0", " Number of variables outside range 1 to 50!"},
                      Counts{"VariablesAboveLimit", "3 51", " Number of variables outside range 1 to 50!"},
                      Counts{"OneVariable", "3 1", " Number of variables outside range 2 to 50!"},
                      Counts{"TwoVariables", "2 2", nullptr},
                      Counts{"FiftyVariables", "2 50", nullptr}),
    [](const ::testing::TestParamInfo<Counts>& i) { return std::string(i.param.name); });

// -------------------------------------------------------------------------
// The same seed gives the same run; the seed is rounded to a whole number.

TEST(Seed, SameSeedSameRun) {
    auto answers = [](const char* seed) {
        return kIntake + lines({"2", "1", "2", "3", "0", "30", "1", seed, "X"}) + "\n\n";
    };
    Result a = run(kTwoFactors, answers("18"));
    Result b = run(kTwoFactors, answers("17.5"));  // rounds to 18
    Result c = run(kTwoFactors, answers("19"));
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(kx::testing::maskDate(a.console), kx::testing::maskDate(b.console));
    EXPECT_EQ(kx::testing::maskDate(a.log), kx::testing::maskDate(b.log));
    // Another seed shuffles otherwise: the listings differ.
    auto listing = [](const std::string& log) {
        std::size_t from = log.find(" STATISTICS FROM RANDOMIZATION");
        return log.substr(from, log.find(" SIGNIFICANCE LEVEL(S)") - from);
    };
    EXPECT_NE(listing(a.log), listing(c.log));
    EXPECT_NE(listing(a.log).find("\r\n     30 "), std::string::npos);  // all 29 rows listed
}

// -------------------------------------------------------------------------
// A level number outside 1 to 20 ends the run with the error stop on the
// first analysis: the listing is in the run log, the table is not.  The
// report names the level, the factor, its variable and the case, and then
// the count that the level would have indexed.  A level beyond the 16-bit
// store (65537 would wrap to level 1, -65535 to level 2) is held as the
// largest level of its sign, +-32767, and ends the same way.

TEST(Levels, OutsideOneToTwentyEndTheRun) {
    struct Level {
        const char* value;  // the value of case 4's factor variable
        const char* row;    // case 4's row of the listing: (4I5,E12.3)
        const char* level;  // the level as the report names it
        const char* index;  // the index of IC1 in the report's detail
    } levels[] = {
        {"0.49", "    4    0    0    0   0.400E+01", "0", "0"},  // rounds to 0
        {"20.5", "    4   21    0    0   0.400E+01", "21", "21"},
        {"65537", "    432767    0    0   0.400E+01", "32767 or more", "32767"},
        {"65556.5", "    432767    0    0   0.400E+01", "32767 or more", "32767"},
        {"1e10", "    432767    0    0   0.400E+01", "32767 or more", "32767"},
        {"-65535", "    4*****    0    0   0.400E+01", "-32767 or less", "-32767"},  // -32767 needs six columns
    };
    auto runWith = [](const char* value) {
        std::string data = std::string("Bad level\n4 2\n1 1\n1 2\n2 3\n") + value + " 4\n";
        return run(data, kIntake + lines({"1", "1", "2", "0", "5", "1", "1", "X"}) + "\n\n");
    };
    // The console up to the first line of the error stop's report (the
    // routine lines that follow depend on the build).
    auto reported = [](const std::string& console) {
        const std::size_t at = console.find("*ERR*");
        return at == std::string::npos ? console : console.substr(0, console.find("\r\n", at) + 2);
    };
    // Factor 1 is held by variable 1.
    auto report = [](const std::string& level, const std::string& index) {
        return "*ERR* AB-01 Level " + level + " of factor 1 (variable 1, case 4) is outside 1 to 20 [Index " + index +
               " outside the bounds 1 to 20 of IC1]\r\n";
    };
    const Result twentyOne = runWith("20.5");
    for (const Level& l : levels) {
        const Result r = runWith(l.value);
        EXPECT_EQ(r.status, 2) << l.value;
        const std::string console = reported(r.console);
        const std::string want = report(l.level, l.index);
        EXPECT_EQ(console.substr(console.size() - std::min(console.size(), want.size())), want) << l.value;
        EXPECT_NE(r.log.find(std::string(l.row) + "\r\n"), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("ANALYSIS OF VARIANCE"), std::string::npos) << l.value;
        // Apart from its row and the report, the run is that of level 21.
        auto asTwentyOne = [&](std::string text) {
            for (auto [from, to] : {std::pair<std::string, std::string>{l.row, "    4   21    0    0   0.400E+01"},
                                    {want, report("21", "21")}}) {
                const std::size_t at = text.find(from);
                if (at != std::string::npos) text.replace(at, from.size(), to);
            }
            return kx::testing::maskDate(text);
        };
        EXPECT_EQ(asTwentyOne(r.log), kx::testing::maskDate(twentyOne.log)) << l.value;
        EXPECT_EQ(asTwentyOne(console), kx::testing::maskDate(reported(twentyOne.console))) << l.value;
    }
}

}  // namespace
