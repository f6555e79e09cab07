// kx_names_made <folder> <list> <command> [arguments...]
//
// Runs the command and writes to <list> the name of every entry that was
// made directly in <folder> while it ran (files, folders, links; made or
// moved in), each followed by a NUL, whether or not the entry is still
// there.  Ends with the command's exit status, or 125 when the folder
// cannot be watched or the list cannot be written (or events were lost).
//
// `./kx test` runs its first pass of the tests with the temporary folder
// watched, and its later passes in a temporary folder where every name the
// first pass made is already taken by a folder, as files left in a shared
// temporary folder by another user's run would be: a test that writes to a
// fixed name there fails.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

constexpr int kCannotWatch = 125;

// Reads the events waiting on `fd` into `names`; false when events were
// lost (the queue overflowed).
bool readEvents(int fd, std::set<std::string>& names) {
    alignas(inotify_event) char buf[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;  // nothing more waiting (the descriptor does not block)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->mask & IN_Q_OVERFLOW) return false;
            if (e->len > 0) names.insert(e->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kx_names_made <folder> <list> <command> [arguments...]\n");
        return kCannotWatch;
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, argv[1], IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        std::perror("kx_names_made: the folder cannot be watched");
        return kCannotWatch;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("kx_names_made: the command cannot be started");
        return kCannotWatch;
    }
    if (child == 0) {
        execvp(argv[3], argv + 3);
        std::perror("kx_names_made: the command cannot be run");
        _exit(127);
    }
    std::set<std::string> names;
    bool whole = true;
    int status = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 200);
        whole = readEvents(fd, names) && whole;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
    }
    whole = readEvents(fd, names) && whole;
    std::ofstream list(argv[2], std::ios::binary | std::ios::trunc);
    for (const std::string& name : names) list << name << '\0';
    list.close();
    if (!list || !whole) {
        std::fprintf(stderr, "kx_names_made: %s\n", whole ? "the list cannot be written" : "events were lost");
        return kCannotWatch;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
