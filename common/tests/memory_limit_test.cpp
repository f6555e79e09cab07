// Runs under a limit on memory (the address space a process may have, as
// `ulimit -v` sets it).  Every run ends in one of two ways: it writes
// what the same run writes on one core under the same limit, or it ends
// with the error stop that says the memory could not be had (status 2),
// its console and run log as far as the run came, the log at a whole
// line.  It never aborts.  A limit that leaves the run on one core more
// than the memory that helpers take for themselves gives the one-core
// output on all cores.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sanitizer.h"
#include "transcript.h"

namespace fs = std::filesystem;

namespace {

using kx::testing::maskDate;
using RunResult = kx::testing::Run;
using kx::testing::RunSettings;
using kx::testing::kAddressSanitizer;

std::map<std::string, std::string> exampleFiles() { return kx::testing::exampleDataFiles(KX_EXAMPLES_DIR); }

std::string exampleAnswers(const std::string& program) { return kx::testing::exampleAnswers(KX_EXAMPLES_DIR, program); }

int coresHere() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

struct Case {
    const char* name;
    const char* program;
    std::string answers;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The examples, and runs heavier than theirs: KX1Samp by sampling (100,000
// sign patterns) with its confidence limits, KXAnova with 20,000
// randomizations.
std::vector<Case> cases() {
    std::vector<Case> c;
    for (const char* p : {"KX1Samp", "KX2Samp", "KXRegr", "KXAnova", "KXMult", "KXChiSq", "KXSpace", "KXTS", "KXDist",
                          "KXMant", "KXMant1"})
        c.push_back({p, p, exampleAnswers(p)});
    c.push_back({"KX1Samp_sampling", "KX1Samp", "\ny\nexamples/KX1Samp.dat\ny\nA\n3\nr\n1000\n100000\n1234\n\ny\n\n\n"});
    std::string anova = exampleAnswers("KXAnova");
    anova.replace(anova.find("\n1000\n"), 6, "\n20000\n");
    c.push_back({"KXAnova_20000", "KXAnova", anova});
    return c;
}

class UnderAMemoryLimit : public ::testing::TestWithParam<Case> {};

RunResult run(const Case& c, rlim_t limitKB, int cores) {
    RunSettings s;
    s.addressSpaceLimit = limitKB * 1024;
    s.cores = cores;
    return kx::testing::runProgram(fs::path(KX_BIN_DIR) / c.program, exampleFiles(), c.answers, s);
}

// The report of memory that could not be had: its one line (it names no
// routines), at the end of the console, saying what for where the program
// knows.
bool isTheReport(const std::string& tail) {
    for (const char* what : {"", " for the test", " for the tests", " for the confidence limits", " for the distances"})
        if (tail == std::string("*ERR* ME-01 The memory needed") + what + " could not be had\r\n") return true;
    return false;
}

// What a run that ended with the report must show: the report as the last
// line, the console before it and the run log as the whole run has them
// up to that point, the log at a whole line.
void expectStoppedOnTheWay(const RunResult& r, const RunResult& whole, const std::string& where) {
    const std::string console = maskDate(r.console), full = maskDate(whole.console);
    const std::size_t at = console.rfind("*ERR* ME-01 ");
    ASSERT_NE(at, std::string::npos) << where << "\n" << console.substr(console.size() > 400 ? console.size() - 400 : 0);
    EXPECT_TRUE(isTheReport(console.substr(at))) << where << ": " << console.substr(at);
    std::string before = console.substr(0, at);
    // The report starts a line of its own.
    if (full.compare(0, before.size(), before) != 0 && before.ends_with("\r\n")) before.resize(before.size() - 2);
    EXPECT_EQ(full.compare(0, before.size(), before), 0) << where << ": the console before the report differs";
    const std::string log = maskDate(r.log), fullLog = maskDate(whole.log);
    EXPECT_EQ(fullLog.compare(0, log.size(), log), 0) << where << ": the run log is not the whole run's, cut";
    EXPECT_TRUE(log.empty() || log.ends_with("\r\n")) << where << ": the run log ends inside a line";
}

TEST_P(UnderAMemoryLimit, AllCoresWriteWhatOneCoreWritesOrTheReport) {
    if (kAddressSanitizer) GTEST_SKIP() << "no address space limit under the address sanitizer";
    struct rlimit hard;
    if (getrlimit(RLIMIT_AS, &hard) != 0 || hard.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "the address space is limited";
    const Case& c = GetParam();
    RunSettings usual;
    usual.cores = 1;
    const RunResult whole = kx::testing::runProgram(fs::path(KX_BIN_DIR) / c.program, exampleFiles(), c.answers, usual);
    ASSERT_EQ(whole.status, 0) << whole.console;

    // From limits at which the program can hardly be loaded to limits that
    // leave it room, and those of runs that aborted on all cores: (in KB).
    std::set<rlim_t> limits = {16000, 16250, 24000, 24500, 32750, 34000, 40000, 48000, 66000};
    // Finely where the program has just been loaded: the few hundred KB
    // between a limit too tight to load it and one that lets it run through
    // lie elsewhere in every build.
    for (rlim_t kb = 5000; kb < 10000; kb += 250) limits.insert(kb);
    for (rlim_t kb = 10000; kb <= 30000; kb += 1000) limits.insert(kb);
    struct Pair {
        RunResult one, all;
    };
    std::map<rlim_t, Pair> runs;
    for (rlim_t kb : limits) runs[kb] = {run(c, kb, 1), run(c, kb, 0)};

    // The least limit from which the run on one core goes through at every
    // limit tried.
    rlim_t floor = 0;
    for (auto it = runs.rbegin(); it != runs.rend() && it->second.one.status == 0; ++it) floor = it->first;
    ASSERT_NE(floor, 0u) << c.name << " does not go through under the largest limit";
    // Beyond what the run needs on one core: the helpers' stacks and
    // buffers, and what their work leaves scattered in the heap.
    const rlim_t margin = 1000 + 256 * static_cast<rlim_t>(coresHere());

    int reports = 0;
    for (const auto& [kb, p] : runs) {
        const std::string where = std::string(c.name) + " under " + std::to_string(kb) + " KB";
        // 127: the system could not even load the program.
        if (p.one.status == 127 || p.all.status == 127) continue;
        for (const RunResult* r : {&p.one, &p.all}) {
            const bool ended = r->status == 0 || r->status == 2;
            EXPECT_TRUE(ended) << where << (r == &p.one ? " on one core" : "") << ": status " << r->status;
            if (!ended) continue;
            if (r->status == 0) {
                EXPECT_EQ(maskDate(r->console), maskDate(whole.console)) << where;
                EXPECT_EQ(maskDate(r->log), maskDate(whole.log)) << where;
            } else {
                ++reports;
                expectStoppedOnTheWay(*r, whole, where);
            }
        }
        if (kb >= floor + margin) {
            EXPECT_EQ(p.all.status, p.one.status) << where;
            EXPECT_EQ(maskDate(p.all.console), maskDate(p.one.console)) << where;
            EXPECT_EQ(maskDate(p.all.log), maskDate(p.one.log)) << where;
        }
    }
    // The limits reach down to runs that cannot go on.
    EXPECT_GT(reports, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Runs, UnderAMemoryLimit, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
