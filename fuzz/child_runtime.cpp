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
//  - with KX_FUZZ_SERVER naming two file descriptors, the program serves
//    runs instead of running once: it writes to the second the number of
//    its edges, then for every four bytes read from the first it runs its
//    main routine on the answers in the file KX_FUZZ_ANSWERS, writing its
//    process id as the run starts and the run's exit status at its end
//    (four bytes each).  A run ends where the program would end (the end of
//    a run is caught, support.h); what a run leaves behind is cleared before
//    the next: the files it opened are closed, the console and the run log
//    start afresh, what it noted of its end (a file or standard output that
//    could not be written) is forgotten, the random number state is zero
//    again.  Start-up, the
//    sandbox and the reading of the debug information for the error report
//    are done once for all runs.  (A program that kept state of its own in
//    hidden statics would carry it from run to run here.)
//  - with KX_FUZZ_CORES naming a number n, the program sees only the first
//    n of the cores it may run on (and so uses at most n threads): many
//    programs are fuzzed at once, one process each.
//  - while runs are served, large blocks of memory are kept from run to run
//    (see operator new below).
// Without these variables nothing changes for the program.  The programs are
// linked with --wrap for main, exit, fopen, fdopen, fclose, tmpfile and
// sched_getaffinity.  This file is compiled without the edge
// instrumentation.
#include <fcntl.h>
#include <linux/mount.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "errorstop.h"
#include "io.h"
#include "random.h"
#include "support.h"

extern "C" int __real_main(int argc, char** argv);
extern "C" std::FILE* __real_fopen(const char* path, const char* mode);
extern "C" std::FILE* __real_fdopen(int fd, const char* mode);
extern "C" std::FILE* __real_tmpfile();
extern "C" int __real_fclose(std::FILE* f);
extern "C" int __real_sched_getaffinity(pid_t pid, std::size_t size, cpu_set_t* set);

namespace {

using kx::fuzz::readWord;
using kx::fuzz::writeWord;

constexpr std::uint32_t kMapSize = 1 << 16;  // kept in step with dialogue_fuzz.cpp
std::uint8_t privateMap[kMapSize];
std::uint8_t* map = privateMap;
std::uint32_t edges = 0;  // numbered so far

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

// The files a run has open.
std::set<std::FILE*>& opened() {
    static std::set<std::FILE*> files;
    return files;
}
bool serving = false;

// Large blocks kept from run to run.  Every run makes the program's stores
// afresh; under the address sanitizer a large block is new memory from the
// system each time, and its pages, faulted in and cleared one by one, were
// most of the cost of a run.  While runs are served, a block of 64 KB or
// more that is given back is kept, and a later request for exactly that
// many bytes gets it again (cleared by its owner as before).  The sanitizer
// still guards its ends; only a use after it was given back goes unseen.
// What a run gave back and the next did not take again is freed at the end
// of that run, so odd sizes do not pile up.
struct KeptBlock {
    void* p = nullptr;
    std::size_t size = 0;
    unsigned run = 0;  // the run that gave it back
};
constexpr std::size_t kKeptFrom = 64 * 1024;
constexpr std::size_t kKeptMost = std::size_t{512} << 20;  // bytes kept at most
KeptBlock kept[128];
std::size_t keptBytes = 0;
unsigned runNumber = 0;
std::mutex keptLock;

void* takeKept(std::size_t n) {
    std::lock_guard<std::mutex> hold(keptLock);
    for (KeptBlock& b : kept)
        if (b.p && b.size == n) {
            void* p = b.p;
            b.p = nullptr;
            keptBytes -= n;
            return p;
        }
    return nullptr;
}

bool keep(void* p) {
    const std::size_t n = __sanitizer_get_allocated_size(p);
    if (n < kKeptFrom) return false;
    std::lock_guard<std::mutex> hold(keptLock);
    if (keptBytes + n > kKeptMost) return false;
    for (KeptBlock& b : kept)
        if (!b.p) {
            b = {p, n, runNumber};
            keptBytes += n;
            return true;
        }
    return false;
}

// Frees what the run just ended did not give back.
void dropStaleBlocks() {
    std::lock_guard<std::mutex> hold(keptLock);
    for (KeptBlock& b : kept)
        if (b.p && b.run != runNumber) {
            std::free(b.p);
            keptBytes -= b.size;
            b = KeptBlock();
        }
    ++runNumber;
}

// One run of the program on the answers; its exit status.
int oneRun(const char* answers, int argc, char** argv) {
    if (!std::freopen(answers, "r", stdin)) return 96;
    kx::forgetRun();
    int status = 0;
    const int ended = kx::fuzz::runCatching([&] { status = __real_main(argc, argv); });
    if (ended != -1) status = ended;
    std::fflush(stdout);
    for (std::FILE* f : opened()) __real_fclose(f);
    opened().clear();
    kx::runLog() = kx::Sink();
    kx::RAND = kx::RandState();
    dropStaleBlocks();
    return status;
}

// Serves runs until the fuzz target closes the first descriptor.
int serve(int control, int status, const char* answers, int argc, char** argv) {
    kx::prepareErrorReport();
    serving = true;
    if (!writeWord(status, edges)) return 1;
    std::uint32_t w;
    while (readWord(control, w)) {
        // The process id at the start of the run, so that the fuzz target
        // waits for its end with its own time limit.
        if (!writeWord(status, static_cast<std::uint32_t>(getpid()))) return 1;
        const int s = oneRun(answers, argc, argv);
        if (!writeWord(status, static_cast<std::uint32_t>(s))) return 1;
    }
    return 0;
}

}  // namespace

extern "C" int __wrap_main(int argc, char** argv) {
    const char* fds = std::getenv("KX_FUZZ_SERVER");
    const char* answers = std::getenv("KX_FUZZ_ANSWERS");
    if (!fds || !answers) return __real_main(argc, argv);
    int control = -1, status = -1;
    if (std::sscanf(fds, "%d,%d", &control, &status) != 2) return 1;
    _exit(serve(control, status, answers, argc, argv));  // without the program's exit handlers
}

extern "C" std::FILE* __wrap_fopen(const char* path, const char* mode) {
    std::FILE* f = __real_fopen(path, mode);
    if (f && serving) opened().insert(f);
    return f;
}

extern "C" std::FILE* __wrap_fdopen(int fd, const char* mode) {
    std::FILE* f = __real_fdopen(fd, mode);
    if (f && serving) opened().insert(f);
    return f;
}

extern "C" std::FILE* __wrap_tmpfile() {
    std::FILE* f = __real_tmpfile();
    if (f && serving) opened().insert(f);
    return f;
}

extern "C" int __wrap_fclose(std::FILE* f) {
    opened().erase(f);
    return __real_fclose(f);
}

extern "C" int __wrap_sched_getaffinity(pid_t pid, std::size_t size, cpu_set_t* set) {
    const int r = __real_sched_getaffinity(pid, size, set);
    static const int allowed = [] {
        const char* n = std::getenv("KX_FUZZ_CORES");
        return n ? std::atoi(n) : 0;
    }();
    if (r == 0 && allowed > 0) {
        int counted = 0;
        for (std::size_t cpu = 0; cpu < 8 * size; ++cpu)
            if (CPU_ISSET_S(cpu, size, set) && ++counted > allowed) CPU_CLR_S(cpu, size, set);
    }
    return r;
}

void* operator new(std::size_t n) {
    if (serving && n >= kKeptFrom)
        if (void* p = takeKept(n)) return p;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    if (p && serving && keep(p)) return;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// The forms that do not throw come in with the rest: the library's merges
// and stable sorts take memory with one and give it back with the plain
// form above, and the sanitizer would take the two halves for a mismatch.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

// Numbers every edge of every module as it is loaded (0 is left for edges
// already numbered).
extern "C" void __sanitizer_cov_trace_pc_guard_init(std::uint32_t* start, std::uint32_t* stop) {
    attachSharedMap();
    if (start == stop || *start) return;
    for (std::uint32_t* g = start; g < stop; ++g) *g = ++edges % kMapSize;
}

// Counts an edge, up to 255 (a count that went round to a small number again
// would look like a new behaviour to the engine).  Not checked by the
// sanitizers: the resolvers of functions built for several processors run
// (and count their edges) while the program is being loaded, before the
// address sanitizer has its memory.
extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc_guard(
    std::uint32_t* guard) {
    std::uint8_t& count = map[*guard];
    count += count != 255;
}
