// The examples of examples/ run to their end.  Every <Program>.answers found
// there is one test: a fresh temporary folder receives a copy of examples/,
// and <Program> runs in that folder with the answers typed one line at a
// time, each only when the program waits for an answer.  The test passes
// when
//   - the program ends with exit status 0 and writes no error stop report
//     ("*ERR*");
//   - it took every answer line: a question that refused an answer and was
//     asked again, or a run that ended early, would leave answers unread;
//   - after the last answer it asked for nothing more: it is found waiting
//     for input (standard input stays open, so a pause or question cannot
//     pass silently at the end of the input) and is ended;
//   - no question was asked again: the question a program waits at (the
//     last line written before it reads, when that line ends in "?") is
//     never the same as the one it waited at for the answer just before.
//     A refused answer asks its question again, with or without a message
//     (a repeated explanation or message in between does not hide it); a
//     run whose answers then happen to come out even is caught here.  (A
//     dialogue that asks one question several times in a row on purpose
//     would need a rule of its own here.)
// New examples need no rebuild: they are found when the tests run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "answering.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

// The question a program waits at: the last line of what it wrote before
// reading, trailing blanks dropped, when it ends in "?"; "" otherwise (a
// pause, or a read without a question).
std::string question(const std::string& before) {
    std::size_t end = before.find_last_not_of(" \r\n");
    if (end == std::string::npos || before[end] != '?') return "";
    std::size_t start = before.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return before.substr(start, end + 1 - start);
}

std::vector<std::string> programs() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(KX_EXAMPLES_DIR))
        if (e.path().extension() == ".answers") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, RunsToItsNormalEnd) {
    const std::string program = GetParam();
    const fs::path binary = fs::path(KX_BIN_DIR) / program;
    ASSERT_TRUE(fs::exists(binary)) << "examples/" << program << ".answers names no program that is built";
    const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
    const std::vector<std::string> answers =
        kx::testing::splitLines(kx::testing::readFile(dir / "examples" / (program + ".answers")));

    const kx::testing::AnsweredRun r = kx::testing::runAnswering(binary, dir, answers, std::chrono::seconds(120));
    fs::remove_all(dir);

    const std::string tail = r.console.substr(r.console.size() - std::min<std::size_t>(r.console.size(), 600));
    EXPECT_FALSE(r.timedOut) << "still running after two minutes";
    EXPECT_FALSE(r.askedForMore) << "asked for an answer after the last one; the output ends:\n" << tail;
    EXPECT_EQ(r.answersRead, answers.size()) << "answers left unread; the output ends:\n" << tail;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console.find("*ERR*"), std::string::npos) << "error stop; the output ends:\n" << tail;
    for (std::size_t k = 1; k < r.waitedAt.size(); ++k) {
        const std::string q = question(r.before(k));
        EXPECT_TRUE(q.empty() || q != question(r.before(k - 1)))
            << "asked again after answer " << k << " (\"" << answers[k - 1] << "\"):" << q;
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return kx::testing::testName(i.param); });

}  // namespace
