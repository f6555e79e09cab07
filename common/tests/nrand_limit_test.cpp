// More randomizations than the counts can hold are asked for again, by every
// program, each in the way it asks again for a number below 1.  A count held
// as a REAL grows one at a time only up to 2**24 = 16,777,216: past that,
// adding 1 leaves it unchanged and the significance levels come out wrong.
//
// Each program runs on the data of examples/, typed its answers one at a
// time up to its question for the number of randomizations.  There it is
// given 16,777,217 and 2,147,483,647, each of which must bring the question
// back with nothing else written (KX2Samp asks its SKIP question in
// between, as it does for a number below 1; KX1Samp writes the explanation
// again with its question); then 16,777,216, which must be taken: the
// program goes on to its next question, where the run is ended, before any
// randomization is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "answering.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

// The words of the prompts, as their layouts write them after a prompt:
// a leading / ends the prompt's line, $ leaves the cursor on the line.
const std::string kHowMany = "\r\n How many randomizations? ";
const std::string kRequired = "\r\n Number of randomizations required? ";
const std::string kOneSample =
    " You must now specify the number of randomizations wanted.\r\n"
    " If confidence limits are needed this should be a large\r\n"
    " enough number (probably 5000 or more).\r\n\r\n"
    " Number of randomizations required? ";
const std::string kTwoSample =
    "\r\n You must now choose the number of randomizations required.\r\n"
    " This should be made large (5000 or more) if randomization\r\n"
    " confidence intervals are required.\r\n\r\n"
    " Number of randomizations required? ";

struct Row {
    std::string program;
    std::vector<std::string> toQuestion;  // the answers that lead to the question
    std::string again;                    // all that is written when it is asked again
    std::vector<std::string> between;     // answers to what comes between (KX2Samp's SKIP)
    std::string next;                     // the question that follows a number taken
};

std::vector<Row> rows() {
    return {
        {"KX1Samp", {"", "y", "examples/KX1Samp.dat", "y", "A", "3", "r", "10"}, kOneSample, {},
         " Random number seed (1-30000)?"},
        {"KX2Samp", {"", "y", "examples/KX2Samp.dat", "y", "A", "2", "1"}, kTwoSample, {"500"},
         " Random number seed (1-30000)?"},
        {"KXRegr", {"", "y", "examples/KXRegr.dat", "y", "A", "3", "2", "3", "4", "1", "y", ""}, kRequired, {},
         " Choice (Y or R)?"},
        {"KXAnova", {"", "y", "examples/KXAnova.dat", "y", "A", "2", "1", "2", "3", "0"}, kHowMany, {},
         " Value of SKIP (1-1000)?"},
        {"KXMant", {"", "y", "examples/KXMant.dat", "y", "y", "r", "1", "2", "2", "3", "y", "1234"}, kHowMany, {},
         " SKIP value (1-1000)?"},
        {"KXMant1",
         {"", "y", "examples/KXMant1.dat", "y", "y", "r", "1", "2", "2", "3", "4", "y", "y", "1", "1", "1", "1", "2",
          "2", "2", "2", "3", "3", "3", "3", "y", "", "", "2011"},
         kHowMany, {}, " SKIP value (1-1000)?"},
        {"KXMult", {"", "y", "examples/KXMult.dat", "y", "a", "1", "3", "2", "3", "4", "y", "1234"}, kHowMany, {},
         " Value for SKIP (1-1000)?"},
        {"KXChiSq", {"", "y", "examples/KXChiSq.dat", "y", "a", "1", "4", "2", "3", "4", "5", "y", "1234"}, kHowMany,
         {}, " Value for SKIP (1-1000)?"},
        {"KXSpace",
         {"", "y", "examples/KXSpace.dat", "y", "a", "2", "y", "2", "3", "0", "100", "0", "50", "5", "1234"},
         kHowMany, {}, " Choice of SKIP (1-1000)?"},
        {"KXTS", {"", "", "examples/KXTS.dat", "", "A", "y", "2"}, kRequired, {}, " Value of SKIP (1-1000)?"},
    };
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.program; }

// The last line written, trailing blanks and line ends dropped.
std::string lastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of(" \r\n");
    if (end == std::string::npos) return "";
    const std::size_t start = text.find_last_of('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

class NrandLimit : public ::testing::TestWithParam<Row> {};

TEST_P(NrandLimit, MoreThanTheCountsHoldIsAskedAgain) {
    const Row& row = GetParam();
    const fs::path binary = fs::path(KX_BIN_DIR) / row.program;
    ASSERT_TRUE(fs::exists(binary)) << row.program << " is not built";

    std::vector<std::string> answers = row.toQuestion;
    const std::size_t asked = answers.size();  // the first wait at the question
    std::vector<std::size_t> askedAgain;        // the waits after a number refused
    for (const char* refused : {"16777217", "2147483647"}) {
        answers.push_back(refused);
        answers.insert(answers.end(), row.between.begin(), row.between.end());
        askedAgain.push_back(answers.size());
    }
    answers.push_back("16777216");
    answers.insert(answers.end(), row.between.begin(), row.between.end());

    const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
    const kx::testing::AnsweredRun r = kx::testing::runAnswering(binary, dir, answers, std::chrono::seconds(30));
    fs::remove_all(dir);

    const std::string tail = r.console.substr(r.console.size() - std::min<std::size_t>(r.console.size(), 600));
    ASSERT_FALSE(r.timedOut) << "the output ends:\n" << tail;
    // Every answer taken, and then the program waits for one more: a
    // number taken too soon runs the test or leaves the answers out of step.
    ASSERT_TRUE(r.askedForMore) << "the output ends:\n" << tail;
    ASSERT_EQ(r.answersRead, answers.size()) << "the output ends:\n" << tail;
    ASSERT_EQ(r.waitedAt.size(), answers.size() + 1);

    EXPECT_EQ(lastLine(r.before(asked)), lastLine(row.again)) << "not at the question; the output ends:\n" << tail;
    for (std::size_t k : askedAgain)
        EXPECT_EQ(r.before(k), row.again) << "after answer " << k << " (\"" << answers[k - 1 - row.between.size()]
                                          << "\")";
    EXPECT_EQ(lastLine(r.before(answers.size())), row.next) << "16777216 was not taken";
}

INSTANTIATE_TEST_SUITE_P(Programs, NrandLimit, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return i.param.program; });

}  // namespace
