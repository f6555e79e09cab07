// The error stop's report names the routines that were active, innermost
// first, with the file and the source line each was executing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Gives the 1-based number of the first line of `file` that holds `marker`, or -1 when the marker
// is absent or the file does not open.
int lineOf(const std::string& file, const std::string& marker) {
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find(marker) != std::string::npos) return n;
    return -1;
}

TEST(ErrorStop, ReportNamesTheFaultyLineAndItsCaller) {
    // Standard input comes from /dev/null, so a pause in the driver reads end of file instead of
    // waiting; its console output is read through the pipe.
    FILE* p = popen(KX_BOUNDS_DRIVER " </dev/null", "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    // pclose returns a wait status, so the exit code 2 of the error stop is taken out with
    // WEXITSTATUS.
    EXPECT_EQ(WEXITSTATUS(status), 2);

    const std::string src = KX_BOUNDS_SOURCE;
    int access = lineOf(src, "// the faulty access");
    int call = lineOf(src, "// the call");
    ASSERT_GT(access, 0);
    std::string first = "*ERR* AB-01 Index 11 outside the bounds 1 to 10 of A\r\n";
    ASSERT_EQ(out.substr(0, first.size()), first) << out;
    std::string inner = "at line " + std::to_string(access) + " of common/tests/bounds_driver.cpp (SUMUP)";
    std::string outer = "at line " + std::to_string(call) + " of common/tests/bounds_driver.cpp (main)";
    // The SUMUP frame at the faulty access must come before the main frame at the call, since the
    // report lists the innermost routine first.
    std::size_t i = out.find(inner), o = out.find(outer);
    EXPECT_NE(i, std::string::npos) << out;
    EXPECT_NE(o, std::string::npos) << out;
    EXPECT_LT(i, o) << out;
}

}  // namespace
