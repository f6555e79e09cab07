// A program's whole dialogue, fed arbitrary answers and a small arbitrary
// data file.  The program (KX_FUZZ_PROGRAM) runs as a separate process in a
// folder of its own, with a run log that already holds an earlier run; its
// edges are counted in a shared map (child_runtime.cpp) that guides the
// fuzzing engine.  An input is the data file, a NUL byte, then the answer
// lines (without a NUL: answers only, and an empty data file); the data file
// is data.dat.  Allowed ends: exit status 0 (the normal end, the plain
// stop), exit status 1 (a run the program ended after saying that it
// cannot go on: a refusal of the data, a file that could not be written)
// and exit status 2 with the error stop's report.  A finding: any other end (a sanitizer report, a signal, another
// status), or a run log that no longer starts with what it held before.  A
// run longer than the time limit (KX_FUZZ_TIME_LIMIT seconds, default 10,
// a fraction allowed) or writing more than the output limit to the console
// (KX_FUZZ_OUTPUT_LIMIT megabytes, default 16) is ended and its input kept
// in slow/ beside the work folder (or in KX_FUZZ_SLOW): a large number of
// randomizations or a listing of every one is allowed to take long, so
// those are looked at by hand (run again without the limits).  The program
// starts once and serves run after run (child_runtime.cpp); after a time limit, after a
// fault and every 5000 runs it is started afresh.  It is shut in its folder
// (see there too); where that is not possible (user namespaces not allowed)
// the target says so and ends with status 79 before fuzzing.  The program
// uses one core (KX_FUZZ_CORES, default 1): the targets of all the
// programs run side by side.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sinks.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using kx::fuzz::readWord;

constexpr std::size_t kMapSize = 1 << 16;  // kept in step with child_runtime.cpp

// Read by the fuzzing engine after every input, like its own counters.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t extra[kMapSize];

// What the run log holds before the program starts: an earlier run.
const char kEarlierLog[] =
    "\r\n\r\n #############################################################\r\n"
    " ##                    NEW KX ANALYSIS                      ##\r\n"
    " #############################################################\r\n\r\n"
    " An earlier run\r\n";

struct Setup {
    std::string program;
    fs::path work, run, answers, errors, console, slow;
    int coverageFd = -1;
    std::uint8_t* coverage = nullptr;
    double seconds = 10;
    std::size_t outputLimit = std::size_t{16} << 20;  // bytes
    std::uint32_t edges = 0;              // edges of the program
    std::vector<bool> seen = std::vector<bool>(kMapSize);  // map entries ever counted
};

Setup& setup() {
    static Setup s;
    return s;
}

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "==KX dialogue fuzz: %s\n", why);
    std::abort();
}

void writeFile(const fs::path& p, const char* data, std::size_t n) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(n));
    if (!out) fail("cannot write a file in the work folder");
}

// A new folder named `prefix` and six characters that make it unique.
fs::path freshFolder(const fs::path& prefix) {
    std::string name = prefix.string() + "XXXXXX";
    if (!mkdtemp(name.data())) fail("cannot make a work folder");
    return name;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status = -1;      // exit status, 128 + signal
    bool timedOut = false;     // or beyond the output limit
    std::size_t written = 0;   // bytes of console output
    bool errorReport = false;  // "*ERR* " seen at the start of a line
};


// The program as a server of runs (child_runtime.cpp).  Its console output
// goes to a file, appended to, that is emptied before every run and read
// after it: the target is not woken at every line the program writes.
struct Server {
    pid_t pid = -1;
    int control = -1, status = -1;
    int runs = 0;
};

Server& server() {
    static Server s;
    return s;
}

// A descriptor moved above the ones the server is given (0 to 5), so that
// setting those up cannot overwrite it.
int high(int fd) {
    const int h = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return h;
}

void startServer() {
    Setup& s = setup();
    int ctl[2], st[2];
    if (pipe2(ctl, O_CLOEXEC) != 0 || pipe2(st, O_CLOEXEC) != 0) fail("no pipe");
    for (int* fd : {&ctl[0], &ctl[1], &st[0], &st[1]}) *fd = high(*fd);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, s.console.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, s.errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, ctl[0], 3);
    posix_spawn_file_actions_adddup2(&fa, st[1], 4);
    posix_spawn_file_actions_adddup2(&fa, s.coverageFd, 5);
    posix_spawn_file_actions_addchdir_np(&fa, s.run.c_str());
    const std::string map = "KX_FUZZ_COVERAGE_FD=5";
    const std::string sandbox = "KX_FUZZ_SANDBOX=" + s.run.string();
    const std::string answers = "KX_FUZZ_ANSWERS=" + s.answers.string();
    const char* cores = std::getenv("KX_FUZZ_CORES");
    const std::string coresUsed = std::string("KX_FUZZ_CORES=") + (cores && *cores ? cores : "1");
    const char* env[] = {map.c_str(), sandbox.c_str(), answers.c_str(), coresUsed.c_str(), "KX_FUZZ_SERVER=3,4",
                         "ASAN_OPTIONS=detect_leaks=0:allocator_release_to_os_interval_ms=-1:quarantine_size_mb=16", "UBSAN_OPTIONS=print_stacktrace=1", "PATH=/usr/bin:/bin",
                         nullptr};
    char* argv[] = {const_cast<char*>(s.program.c_str()), nullptr};
    Server& v = server();
    if (posix_spawn(&v.pid, s.program.c_str(), &fa, nullptr, argv, const_cast<char**>(env)) != 0)
        fail("cannot start the program");
    posix_spawn_file_actions_destroy(&fa);
    close(ctl[0]);
    close(st[1]);
    v.control = ctl[1];
    v.status = st[0];
    v.runs = 0;
}

int endStatus(int ws) { return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws); }

// Waits for the server's end (killed first unless `ending` says it is ending
// by itself) and forgets it; its exit status.
int stopServer(bool ending = false) {
    Server& v = server();
    int ws = 0;
    if (v.pid > 0) {
        if (!ending) kill(v.pid, SIGKILL);
        while (waitpid(v.pid, &ws, 0) < 0 && errno == EINTR) {
        }
    }
    close(v.control);
    close(v.status);
    v = Server();
    return endStatus(ws);
}

class ReportScan {
public:
    void feed(const char* p, std::size_t n, bool& found) {
        static const char tag[] = "*ERR* ";
        for (std::size_t k = 0; k < n; ++k) {
            const char c = p[k];
            if (matched_ < 6 && (matched_ > 0 || atLineStart_) && c == tag[matched_]) {
                if (++matched_ == 6) found = true;
            } else if (matched_ < 6) {
                matched_ = 0;
            }
            atLineStart_ = c == '\n';
        }
    }

private:
    bool atLineStart_ = true;
    std::size_t matched_ = 0;
};

// Bytes in a file (0 when it is not there).
std::size_t sizeOf(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// Looks through the console output of a run for the error report.
void scanConsole(Outcome& o) {
    std::ifstream in(setup().console, std::ios::binary);
    ReportScan scan;
    char buf[1 << 14];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        scan.feed(buf, static_cast<std::size_t>(in.gcount()), o.errorReport);
}

// One run of the program on the answers file; false when the server is
// gone (a fault).
bool runProgram(Outcome& o) {
    Setup& s = setup();
    Server& v = server();
    if (v.pid <= 0 || v.runs >= 5000) {
        if (v.pid > 0) stopServer();
        startServer();
        if (!readWord(v.status, s.edges)) return false;
    }
    ++v.runs;
    if (truncate(s.console.c_str(), 0) != 0) fail("cannot empty the console output");
    const std::uint32_t go = 1;
    std::uint32_t pid = 0, ws = 0;
    if (!kx::fuzz::writeWord(v.control, go) || !readWord(v.status, pid)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::lround(1000 * s.seconds));
    while (true) {
        pollfd p{v.status, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        o.written = sizeOf(s.console);
        if (left.count() <= 0 || o.written > s.outputLimit) {
            stopServer();
            o.timedOut = true;
            return true;
        }
        if (poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100))) > 0) {
            if (!readWord(v.status, ws)) return false;
            break;
        }
    }
    o.written = sizeOf(s.console);
    scanConsole(o);
    o.status = static_cast<int>(ws);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup& s = setup();
    const char* program = std::getenv("KX_FUZZ_PROGRAM");
    if (!program || !*program) {
        std::fprintf(stderr, "KX_FUZZ_PROGRAM must name the program to run\n");
        std::exit(1);
    }
    s.program = fs::absolute(program).string();
    if (const char* t = std::getenv("KX_FUZZ_TIME_LIMIT")) s.seconds = std::max(0.1, std::atof(t));
    if (const char* m = std::getenv("KX_FUZZ_OUTPUT_LIMIT"))
        s.outputLimit = static_cast<std::size_t>(std::max(1, std::atoi(m))) << 20;
    // A folder of its own under KX_FUZZ_WORK, or under the temporary
    // folder, which other runs and other users share: never a fixed name.
    const char* base = std::getenv("KX_FUZZ_WORK");
    const fs::path under = fs::absolute(base ? base : fs::temp_directory_path());
    fs::create_directories(under);
    s.work = freshFolder(under / ("kx-dialogue-" + fs::path(s.program).filename().string() + "-"));
    s.run = s.work / "run";
    s.answers = s.work / "answers";
    s.errors = s.work / "stderr";
    s.console = s.work / "console";
    const char* slow = std::getenv("KX_FUZZ_SLOW");
    if (slow && *slow) {
        s.slow = fs::absolute(slow);
    } else if (base) {
        s.slow = under / "slow";
    }  // otherwise a folder of its own, made when an input is first kept
    fs::create_directories(s.run);
    s.coverageFd = high(memfd_create("kx-coverage", MFD_CLOEXEC));
    if (s.coverageFd < 0 || ftruncate(s.coverageFd, kMapSize) != 0) fail("no coverage map");
    void* p = mmap(nullptr, kMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, s.coverageFd, 0);
    if (p == MAP_FAILED) fail("no coverage map");
    s.coverage = static_cast<std::uint8_t*>(p);
    std::atexit([] {
        if (server().pid > 0) stopServer();
        fs::remove_all(setup().work);
        const Setup& s = setup();
        const auto covered = std::count(s.seen.begin(), s.seen.end(), true);
        std::fprintf(stderr, "==KX dialogue fuzz: %ld of the program's %u edges covered (%.1f%%)\n",
                     static_cast<long>(covered), s.edges, s.edges ? 100.0 * covered / s.edges : 0.0);
    });
    // One run without answers: the program must be able to shut itself in.
    writeFile(s.answers, "", 0);
    Outcome o;
    if (!runProgram(o)) {
        const int end = stopServer(true);
        if (end == 97) {
            std::fprintf(stderr, "%s cannot be shut in its folder here (user namespaces not allowed): not fuzzed\n",
                         s.program.c_str());
            std::exit(79);
        }
        std::fprintf(stderr, "%s does not serve runs (status %d): is it from a fuzzing build?\n", s.program.c_str(),
                     end);
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const std::size_t dataLen = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : 0;
    const std::size_t answersFrom = nul ? dataLen + 1 : 0;

    for (const auto& e : fs::directory_iterator(s.run)) fs::remove_all(e.path());
    writeFile(s.run / "data.dat", bytes, dataLen);
    writeFile(s.run / "KX.LOG", kEarlierLog, sizeof kEarlierLog - 1);
    writeFile(s.answers, bytes + answersFrom, size - answersFrom);
    std::memset(s.coverage, 0, kMapSize);

    if (truncate(s.errors.c_str(), 0) != 0) fail("cannot empty the error output");
    Outcome o;
    if (!runProgram(o)) {
        const int end = stopServer(true);
        std::fprintf(stderr, "==KX dialogue fuzz: the program ended with status %d; its error output:\n%s\n", end,
                     readAll(s.errors).c_str());
        fail("an end that is not allowed");
    }
    for (std::size_t k = 0; k < kMapSize; ++k)
        if (s.coverage[k]) s.seen[k] = true;

    // A run cut short shows the engine nothing: the counts of a loop run
    // far longer than usual would look new, and the engine would keep the
    // input and breed more like it.
    if (!o.timedOut) std::memcpy(extra, s.coverage, kMapSize);
    if (o.timedOut) {
        if (s.slow.empty()) s.slow = freshFolder(fs::temp_directory_path() / "kx-dialogue-slow-");
        fs::create_directories(s.slow);
        const fs::path keep = s.slow / ("slow-" + fs::path(s.program).filename().string() + "-" +
                                        std::to_string(std::hash<std::string>{}(std::string(bytes, size))));
        writeFile(keep, bytes, size);
        std::fprintf(stderr, "==KX dialogue fuzz: no end within %g s or %zu MB of output, kept as %s\n", s.seconds,
                     s.outputLimit >> 20, keep.c_str());
        return 0;
    }
    const bool allowed = o.status == kx::kRunDone || o.status == kx::kRunFailed ||
                         (o.status == kx::kRunErrorStop && o.errorReport);
    if (!allowed) {
        std::fprintf(stderr, "==KX dialogue fuzz: the program ended with status %d%s; its error output:\n%s\n",
                     o.status, o.status == 2 ? " without the error report" : "", readAll(s.errors).c_str());
        fail("an end that is not allowed");
    }
    const std::string log = readAll(s.run / "KX.LOG");
    if (log.compare(0, sizeof kEarlierLog - 1, kEarlierLog) != 0) fail("KX.LOG lost what it held before the run");
    return 0;
}
