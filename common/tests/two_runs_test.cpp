// Two programs run at once in one folder append to the same KX.LOG: their
// lines may interleave, but every line of the log must be a whole line that
// one of them wrote.  KXRegr and KX2Samp each list 20,000 randomizations
// (SKIP 1), so that both write large blocks of lines at the same time; the
// lines each writes on its own, in a folder of its own, are the reference.
// A run that takes back what it wrote to the log (the log named as its data
// file) takes back nothing that another run wrote.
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

// Starts the program in `dir`, its answers read from `in`; its process id.
pid_t startReading(const char* name, const fs::path& dir, int in) {
    const fs::path binary = fs::path(KX_BIN_DIR) / name;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Starts the program in `dir` with its answers; its process id.
pid_t start(const Program& p, const fs::path& dir) {
    const fs::path answers = dir / (std::string(p.name) + ".answers");
    std::ofstream(answers, std::ios::binary) << p.answers;
    const int in = open(answers.c_str(), O_RDONLY);
    const pid_t pid = startReading(p.name, dir, in);
    if (in >= 0) close(in);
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

// A run that finds that its data file is the run log takes back what it
// wrote to the log only while that is all the log holds after what it
// held before.  KX2Samp opens the log, writes its banner and waits at its
// first pause; KX1Samp runs its example to its end in the same folder;
// then KX2Samp is given KX.LOG as its data file.  Every line of KX1Samp's
// run stays; so does KX2Samp's banner, which now stands before them.
TEST(TwoRunsInOneFolder, ARunTakesBackNothingThatAnotherRunWrote) {
    const Program oneSample{"KX1Samp", kx::testing::readFile(fs::path(KX_EXAMPLES_DIR) / "KX1Samp.answers")};
    const Program bannerOnly{"KX2Samp", "\nn\n"};
    // What each writes on its own.
    std::string alone[2];
    for (int k = 0; k < 2; ++k) {
        const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
        ASSERT_EQ(finish(start(k == 0 ? oneSample : bannerOnly, dir)), 0);
        alone[k] = kx::testing::maskDate(kx::testing::readFile(dir / "KX.LOG"));
        fs::remove_all(dir);
    }
    const std::string& oneSampleRun = alone[0];
    const std::string& banner = alone[1];
    ASSERT_NE(banner.find(" Date: "), std::string::npos);
    ASSERT_GT(oneSampleRun.size(), 5000u);

    const fs::path dir = kx::testing::freshFolderWith(KX_EXAMPLES_DIR);
    const std::string earlier = "An earlier run\r\n";
    std::ofstream(dir / "KX.LOG", std::ios::binary) << earlier;
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    const pid_t refusing = startReading("KX2Samp", dir, answers[0]);
    close(answers[0]);
    // KX2Samp waits at its first pause once its banner is in the log.
    for (int waited = 0; waited < 20000; ++waited) {
        if (kx::testing::readFile(dir / "KX.LOG").size() >= earlier.size() + banner.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(finish(start(oneSample, dir)), 0);
    const std::string typed = "\ny\nKX.LOG\ny\n\n\n\n";
    ASSERT_EQ(write(answers[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(answers[1]);
    EXPECT_EQ(finish(refusing), 1);
    const std::string log = kx::testing::maskDate(kx::testing::readFile(dir / "KX.LOG"));
    fs::remove_all(dir);
    EXPECT_TRUE(log == earlier + banner + oneSampleRun)
        << log.size() << " bytes instead of " << earlier.size() + banner.size() + oneSampleRun.size()
        << "; the log starts:\n" << log.substr(0, 400);
}

}  // namespace
