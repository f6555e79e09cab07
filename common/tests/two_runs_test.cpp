// Two programs run at once in one folder append to the same KX.LOG: their
// lines may interleave, but every line of the log must be a whole line that
// one of them wrote.  KXRegr and KX2Samp each list 20,000 randomizations
// (SKIP 1), so that both write large blocks of lines at the same time; the
// lines each writes on its own, in a folder of its own, are the reference.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "transcript.h"

namespace fs = std::filesystem;

namespace {

struct Program {
    const char* name;
    std::string answers;
};

const Program kRegression{"KXRegr",
                          "\ny\nexamples/KXRegr.dat\ny\nA\n3\n2\n3\n4\n1\ny\n\n20000\nY\n1\n567\n\n\n\n\n"};
const Program kTwoSamples{"KX2Samp", "\ny\nexamples/KX2Samp.dat\ny\nA\n2\n1\n20000\n1\n1234\n\n\nn\n"};

// Starts the program in `dir` with its answers; its process id.
pid_t start(const Program& p, const fs::path& dir) {
    const fs::path answers = dir / (std::string(p.name) + ".answers");
    std::ofstream(answers, std::ios::binary) << p.answers;
    const fs::path binary = fs::path(KX_BIN_DIR) / p.name;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int in = open(answers.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The lines of a run log (each with its CR LF), the date masked, counted.
std::map<std::string, int> linesOf(const std::string& log) {
    std::map<std::string, int> lines;
    const std::string masked = kx::testing::maskDate(log);
    for (std::size_t at = 0; at < masked.size();) {
        std::size_t end = masked.find('\n', at);
        end = end == std::string::npos ? masked.size() : end + 1;
        ++lines[masked.substr(at, end - at)];
        at = end;
    }
    return lines;
}

TEST(TwoRunsInOneFolder, EveryLineOfTheLogIsALineOfOneRun) {
    // Each program on its own.
    std::map<std::string, int> alone;
    for (const Program* p : {&kRegression, &kTwoSamples}) {
        const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
        ASSERT_EQ(finish(start(*p, dir)), 0) << p->name;
        for (const auto& [line, n] : linesOf(kx::testing::readFile(dir / "KX.LOG"))) alone[line] += n;
        fs::remove_all(dir);
    }
    ASSERT_GT(alone.size(), 1000u);

    for (int attempt = 1; attempt <= 5; ++attempt) {
        const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
        const pid_t a = start(kRegression, dir), b = start(kTwoSamples, dir);
        EXPECT_EQ(finish(a), 0);
        EXPECT_EQ(finish(b), 0);
        const std::map<std::string, int> together = linesOf(kx::testing::readFile(dir / "KX.LOG"));
        fs::remove_all(dir);
        // The same lines as the two runs alone, as often: none mangled,
        // none lost.
        int strange = 0;
        for (const auto& [line, n] : together) {
            const auto found = alone.find(line);
            if (found == alone.end() || found->second != n) {
                if (++strange <= 3) ADD_FAILURE() << "attempt " << attempt << ": line written " << n << " times: " << line;
            }
        }
        EXPECT_EQ(strange, 0) << "attempt " << attempt;
        EXPECT_EQ(together.size(), alone.size()) << "attempt " << attempt;
    }
}

// A run that starts while another is writing a block of lines to the log
// looks at the log's end only once that block is whole: a block still
// being copied in, cut at a page, is not taken for a last line without its
// line end.  Here the test plays the other run: it holds the log while its
// last line is still unfinished, and finishes it before it lets go.
TEST(TwoRunsInOneFolder, ALineBeingWrittenIsNotTakenForAnUnfinishedOne) {
    const fs::path dir = kx::testing::freshFolder();
    const fs::path log = dir / "KX.LOG";
    std::ofstream(log, std::ios::binary) << "Earlier run\r\nHalf a li";
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const pid_t pid = start(Program{"KX2Samp", "\nn\n"}, dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(write(fd, "ne\r\n", 4), 4);
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_EQ(finish(pid), 0);
    const std::string text = kx::testing::readFile(log);
    fs::remove_all(dir);
    // The new run's box follows the finished line, after the two empty
    // lines it starts with, and nothing else.
    const std::string box = "Earlier run\r\nHalf a line\r\n\r\n\r\n " + std::string(61, '#') + "\r\n";
    EXPECT_EQ(text.substr(0, box.size()), box);
}

}  // namespace
