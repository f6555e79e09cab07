// A piece of a run made in a child process of its own, for what ends a
// run (the error stop, an abort) or changes the process for good (a limit,
// the crew of helpers let go): its exit status and what it wrote to
// standard output.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kx::testing {

struct Ended {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string console;
};

// Runs body() in a child process; a body that returns ends it with status
// 0.
template <class F>
Ended inChild(F body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        body();
        std::fflush(nullptr);
        _exit(0);  // the run was not ended
    }
    close(fds[1]);
    Ended e;
    char buf[4096];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) e.console.append(buf, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return e;
}

}  // namespace kx::testing
