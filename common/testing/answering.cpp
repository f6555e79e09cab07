/*
 * Runs a program in a child process with standard input on a pipe and standard output on a file,
 * and types each answer only once the child is blocked reading standard input with nothing left in
 * the pipe. runAnswering polls the Child in a loop: first for an end, then for the time limit,
 * then for a wait. At each wait it records the console file's size in waitedAt, then either types
 * the next answer or, with none left, kills the child and sets askedForMore. The Child owns the
 * process and both pipe ends, and kills and reaps a child still running when it goes out of scope.
 */
#include "answering.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "transcript.h"

namespace fs = std::filesystem;

namespace kx::testing {

namespace {

// True when the process is blocked in a read of its standard input: the
// kernel shows the system call it is in and its first argument.
bool readingStandardInput(pid_t pid) {
    // A process that is not in a system call shows a word where the number stands, so the read of
    // a number fails and the answer is false; the first argument is written in hex, so standard
    // input reads "0x0".
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fd;
    if (!(in >> number >> fd)) return false;
    return number == SYS_read && (fd == "0x0" || fd == "0");
}

bool pipeEmpty(int readEnd) {
    int pending = 0;
    // An ioctl that fails counts as not empty, so waiting() is false and the loop keeps polling.
    return ioctl(readEnd, FIONREAD, &pending) == 0 && pending == 0;
}

class Child {
public:
    // In the child, exit status 126 means the folder or the console file could not be had, and 127
    // that the program could not be started; both reach AnsweredRun::status like any other exit.
    Child(const fs::path& binary, const fs::path& dir, const fs::path& console) {
        int p[2];
        if (pipe(p) != 0) throw std::runtime_error("cannot make a pipe");
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(126);
            // The pipe's read end becomes standard input and the console file becomes standard
            // output before the originals are closed.
            dup2(p[0], 0);
            dup2(out, 1);
            close(p[0]);
            close(p[1]);
            close(out);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent keeps the read end too: the pipe never loses its
        // reader (no SIGPIPE), and what is left in it can be measured.
        readEnd_ = p[0];
        writeEnd_ = p[1];
    }
    ~Child() {
        if (!ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(readEnd_);
        close(writeEnd_);
    }

    bool ended() {
        if (ended_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            // A child killed by a signal reports 128 plus its number, so SIGKILL (9) from
            // elsewhere gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return ended_;
    }
    // Waiting for an answer: blocked reading standard input, nothing typed
    // ahead.
    bool waiting() { return pipeEmpty(readEnd_) && readingStandardInput(pid_); }
    bool type(const std::string& line) {
        std::string s = line + "\n";
        return write(writeEnd_, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    }
    bool typedAheadLeft() { return !pipeEmpty(readEnd_); }
    // Marks the end as this tester's own kill with -1, which is distinct from the 128 plus signal
    // of any other kill.
    void stop() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        ended_ = true;
        status_ = -1;
    }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    int readEnd_ = -1, writeEnd_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

}  // namespace

// With waitedAt {120, 300}, before(0) is console[0,120) and before(1) is console[120,300); a k
// past the last wait throws out_of_range.
std::string AnsweredRun::before(std::size_t k) const {
    const std::size_t from = k == 0 ? 0 : waitedAt.at(k - 1);
    return console.substr(from, waitedAt.at(k) - from);
}

// "a\nb" and "a\nb\n" both give {"a","b"}; "" gives no lines; "\n\n" gives two empty lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

AnsweredRun runAnswering(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& answers,
                         std::chrono::milliseconds limit) {
    const SideFolder side;
    const fs::path console = side / "console";
    AnsweredRun r;
    {
        Child child(fs::absolute(binary), dir, console);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto pauseBriefly = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
        std::size_t next = 0;
        while (true) {
            // The end is checked before the deadline, so a program that ended just before the
            // limit is not counted as timed out.
            if (child.ended()) break;
            if (std::chrono::steady_clock::now() > deadline) {
                child.stop();
                r.timedOut = true;
                break;
            }
            if (!child.waiting()) {
                pauseBriefly();
                continue;
            }
            std::error_code ec;
            // The console file's size at this wait marks where the question for this answer ends
            // in `console`.
            r.waitedAt.push_back(static_cast<std::size_t>(fs::file_size(console, ec)));
            // When every answer has been typed and the child waits again, this wait is still
            // recorded, so waitedAt holds one entry more than answers.
            if (next == answers.size()) {
                child.stop();
                r.askedForMore = true;
                break;
            }
            child.type(answers[next++]);
        }
        // A line typed that the program never took is not an answer read.
        r.answersRead = next - (next > 0 && child.typedAheadLeft() ? 1 : 0);
        r.status = child.status();
    }
    // The file is read only after the Child block has closed, once the child is reaped and can
    // write no more.
    r.console = readFile(console);
    return r;
}

}  // namespace kx::testing
