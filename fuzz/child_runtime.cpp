// Linked into every program of a fuzzing build (and active only when the
// dialogue fuzz target starts the program, which names what it wants in the
// environment):
//  - the edges a run passes are counted in a map that the fuzz target shares
//    with the program (the file descriptor KX_FUZZ_COVERAGE_FD), so that the
//    fuzzing engine is guided by the program's coverage although the program
//    is a separate process;
//  - with KX_FUZZ_SANDBOX naming the run's folder, the program can write
//    nowhere else: answers are arbitrary, and a file name typed as an answer
//    (an output file, say) must not reach the rest of the machine.  The
//    whole file system is made read-only in a mount namespace of the
//    program's own, except that folder and /tmp (where scratch files are
//    made); a program that cannot be shut in ends at once with status 97;
//  - with KX_FUZZ_FORKSERVER naming two file descriptors, the program does
//    not run at once but serves runs: for every four bytes read from the
//    first it forks a copy that runs the program on the answers in the file
//    KX_FUZZ_ANSWERS, and writes to the second the copy's process id and,
//    when it has ended, its wait status (four bytes each).  The start-up,
//    the sandbox and the reading of the debug information for the error
//    report are done once for all runs (the programs are linked with
//    --wrap=main for this).
// Without these variables nothing changes for the program.  This file is
// compiled without the edge instrumentation.
#include <fcntl.h>
#include <linux/mount.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errorstop.h"

extern "C" int __real_main(int argc, char** argv);

namespace {

constexpr std::uint32_t kMapSize = 1 << 16;  // kept in step with dialogue_fuzz.cpp
std::uint8_t privateMap[kMapSize];
std::uint8_t* map = privateMap;

void attachSharedMap() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* fd = std::getenv("KX_FUZZ_COVERAGE_FD");
    if (!fd) return;
    void* p = mmap(nullptr, kMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, std::atoi(fd), 0);
    if (p != MAP_FAILED) map = static_cast<std::uint8_t*>(p);
}

bool writeText(const char* path, const char* text) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    close(fd);
    return ok;
}

bool setAttr(const char* path, std::uint64_t set, std::uint64_t clear) {
    mount_attr a{};
    a.attr_set = set;
    a.attr_clr = clear;
    return syscall(SYS_mount_setattr, AT_FDCWD, path, AT_RECURSIVE, &a, sizeof a) == 0;
}

// Everything read-only but `dir` and /tmp, in a user and mount namespace of
// this process alone.
bool shutIn(const char* dir) {
    const unsigned uid = getuid(), gid = getgid();
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return false;
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    char line[64];
    writeText("/proc/self/setgroups", "deny");
    std::snprintf(line, sizeof line, "%u %u 1", uid, uid);
    if (!writeText("/proc/self/uid_map", line)) return false;
    std::snprintf(line, sizeof line, "%u %u 1", gid, gid);
    if (!writeText("/proc/self/gid_map", line)) return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(dir, dir, nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
           mount("/tmp", "/tmp", nullptr, MS_BIND | MS_REC, nullptr) == 0 && setAttr("/", MOUNT_ATTR_RDONLY, 0) &&
           setAttr("/tmp", 0, MOUNT_ATTR_RDONLY) && setAttr(dir, 0, MOUNT_ATTR_RDONLY) &&
           chdir(cwd) == 0;  // the folder again, now through the mounts above
}

__attribute__((constructor)) void sandbox() {
    const char* dir = std::getenv("KX_FUZZ_SANDBOX");
    if (dir && !shutIn(dir)) _exit(97);
}

bool readWord(int fd, std::uint32_t& w) {
    std::size_t got = 0;
    while (got < sizeof w) {
        ssize_t n = read(fd, reinterpret_cast<char*>(&w) + got, sizeof w - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeWord(int fd, std::uint32_t w) { return write(fd, &w, sizeof w) == static_cast<ssize_t>(sizeof w); }

bool aRun = false;  // this process is a forked run, not the server

// Serves runs until the fuzz target closes the first descriptor.
int serve(int control, int status, const char* answers, int argc, char** argv) {
    kx::prepareErrorReport();
    std::uint32_t w;
    while (readWord(control, w)) {
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            close(control);
            close(status);
            const int in = open(answers, O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(96);
            close(in);
            aRun = true;
            return __real_main(argc, argv);
        }
        int ws = 0;
        if (!writeWord(status, static_cast<std::uint32_t>(pid)) || waitpid(pid, &ws, 0) != pid ||
            !writeWord(status, static_cast<std::uint32_t>(ws)))
            return 1;
    }
    return 0;
}

}  // namespace

extern "C" int __wrap_main(int argc, char** argv) {
    const char* fds = std::getenv("KX_FUZZ_FORKSERVER");
    const char* answers = std::getenv("KX_FUZZ_ANSWERS");
    if (!fds || !answers) return __real_main(argc, argv);
    int control = -1, status = -1;
    if (std::sscanf(fds, "%d,%d", &control, &status) != 2) return 1;
    const int r = serve(control, status, answers, argc, argv);
    if (aRun) return r;  // a run ends as the program ends
    _exit(r);            // the server ends without the program's exit handlers
}

// Numbers every edge of every module as it is loaded (0 is left for edges
// already numbered).
extern "C" void __sanitizer_cov_trace_pc_guard_init(std::uint32_t* start, std::uint32_t* stop) {
    static std::uint32_t next = 0;
    attachSharedMap();
    if (start == stop || *start) return;
    for (std::uint32_t* g = start; g < stop; ++g) *g = ++next % kMapSize;
}

extern "C" void __sanitizer_cov_trace_pc_guard(std::uint32_t* guard) { ++map[*guard]; }
