// Answers typed one at a time, as the examples' test types them: the
// runner must tell how many answers a program took, whether it asked for
// more, and what it showed before each answer.  The program is the test
// driver of the shared intake and settings.
#include <gtest/gtest.h>

#include <fstream>

#include "answering.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace kx::testing {
namespace {

const std::vector<std::string> kAnswers = {"", "", "test.dat", "", "A", "100", "7.9", "1.5"};

AnsweredRun run(const std::vector<std::string>& answers) {
    const fs::path dir = freshFolder();
    std::ofstream(dir / "test.dat") << "Three values\n3 1\n1\n2\n3\n";
    AnsweredRun r = runAnswering(KX_INTAKE_DRIVER, dir, answers, std::chrono::seconds(60));
    fs::remove_all(dir);
    return r;
}

std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of(" \r\n");
    std::size_t start = text.find_last_of('\n', end);
    return text.substr(start + 1, end - start);
}

TEST(Answering, EveryAnswerTakenAndNothingMoreAsked) {
    const AnsweredRun r = run(kAnswers);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.answersRead, kAnswers.size());
    EXPECT_FALSE(r.askedForMore);
    EXPECT_FALSE(r.timedOut);
    ASSERT_EQ(r.waitedAt.size(), kAnswers.size());
    EXPECT_EQ(lastLine(r.before(0)), "Press <ENTER> to continue");
    EXPECT_EQ(lastLine(r.before(5)), " Number of randomizations required?");
    EXPECT_EQ(lastLine(r.before(7)), " Random number seed (1-30000)?");
}

TEST(Answering, AnAnswerTooManyIsLeftUnread) {
    std::vector<std::string> answers = kAnswers;
    answers.push_back("");
    const AnsweredRun r = run(answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.answersRead, kAnswers.size());
    EXPECT_FALSE(r.askedForMore);
}

TEST(Answering, AMissingAnswerIsWaitedForAndTheProgramEnded) {
    std::vector<std::string> answers = kAnswers;
    answers.pop_back();
    const AnsweredRun r = run(answers);
    EXPECT_TRUE(r.askedForMore);
    EXPECT_EQ(r.answersRead, answers.size());
    ASSERT_EQ(r.waitedAt.size(), kAnswers.size());
    EXPECT_EQ(lastLine(r.before(7)), " Random number seed (1-30000)?");
}

TEST(Answering, AQuestionAskedAgainShowsTwiceInARow) {
    std::vector<std::string> answers = kAnswers;
    answers.insert(answers.begin() + 5, "0");  // no randomizations: asked again
    const AnsweredRun r = run(answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.answersRead, answers.size());
    EXPECT_EQ(lastLine(r.before(5)), " Number of randomizations required?");
    EXPECT_EQ(lastLine(r.before(6)), " Number of randomizations required?");
}

// The one part of a transcript that may differ from run to run.
TEST(MaskDate, EveryDateLineAndNothingElse) {
    const std::string mask = " Date: DD/MM/YYYY  Time: HH:MM";
    const struct {
        std::string text, masked;
    } cases[] = {
        {" Date:  5/ 3/2011  Time:  9: 5\r\n", mask + "\r\n"},
        {"a Date: 31/12/1999  Time: 23:59b Date: 10/10/2010  Time: 10:10", "a" + mask + "b" + mask},
        {" Date: 5/3/2011  Time: 9:5", " Date: 5/3/2011  Time: 9:5"},
        {" Date: 31/12/99  Time: 23:59", " Date: 31/12/99  Time: 23:59"},
        {" Date: 31/12/1999 Time: 23:59", " Date: 31/12/1999 Time: 23:59"},
        {" Date: 31/12/1999  Time: 23:5", " Date: 31/12/1999  Time: 23:5"},
        {" Date: 3l/12/1999  Time: 23:59", " Date: 3l/12/1999  Time: 23:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(maskDate(c.text), c.masked) << c.text;
}

}  // namespace
}  // namespace kx::testing
