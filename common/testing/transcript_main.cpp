// One test for every case folder of a program; the program binary and the
// folder of its cases come from the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "transcript.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(KX_CASES_DIR))
        if (e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

TEST_P(Transcript, MatchesExactly) {
    fs::path caseDir = fs::path(KX_CASES_DIR) / GetParam();
    fs::path keep = fs::path(KX_ACTUAL_DIR) / GetParam();
    kx::testing::Outcome o = kx::testing::runCase(KX_PROGRAM, caseDir, keep);
    if (!o.skipped.empty()) GTEST_SKIP() << o.skipped;
    EXPECT_TRUE(o.ok) << o.report;
    // A run that ends in the error stop writes the same on any number of
    // cores, however the work before the stop was spread.
    if (kx::testing::expectedStatus(caseDir) == 2)
        for (int cores : {1, 2, 8}) {
            kx::testing::Outcome on = kx::testing::runCase(KX_PROGRAM, caseDir, {}, cores);
            EXPECT_TRUE(on.ok) << "on " << cores << " cores:\n" << on.report;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return kx::testing::testName(i.param); });

}  // namespace
