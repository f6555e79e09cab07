// KXDist run as a whole, with piped answers, in a fresh folder: the column
// menu's limit, the columns given up, the save dialogue's refusals and
// failures, the limits of the data file, and the distances of a realistic
// data set against an independent computation, read back the way the
// matrix-regression programs read a distance file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "array.h"
#include "datafile.h"
#include "text_source.h"
#include "transcript.h"

namespace {

using Result = kx::testing::Run;

Result run(const std::map<std::string, std::string>& files, const std::string& answers) {
    return kx::testing::runProgram(KX_PROGRAM, files, answers);
}

// The answers up to the column menu: the banner's pause, go on, the file
// name, sure, and D at the case menu.
std::string intake(const std::string& name) { return "\n\n" + name + "\n\nD\n"; }

// The answers of one column of a type other than 6 that is not given up
// before its variables: C, the explanation's pause, the type, the two
// options, one answer a variable, Okay.
std::string column(int type, const char* recip, const char* max, const char* vars) {
    std::string a = "C\n\n" + std::to_string(type) + "\n" + recip + "\n" + max + "\n";
    for (const char* v = vars; *v; ++v) a += std::string(1, *v) + "\n";
    return a + "y\n";
}

// The lines of a text, without their CR LF.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        v.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return v;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string kThree = "Three\n3 3\n0 0 1\n3 4 1\n6 8 1\n";

// ---------------------------------------------------------------------------
// The column menu holds ten columns.

TEST(ColumnMenu, AnEleventhColumnIsRefused) {
    std::string answers = intake("three.dat");
    for (int L = 1; L <= 10; ++L) answers += column(1, "n", "0", "yyn");
    answers += "C\n\nS\nten.dis\n\n";
    Result r = run({{"three.dat", kThree}}, answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.console, " Currently the distance file contains 10 distance(s)."));
    EXPECT_TRUE(has(r.console,
                    " Choice (C or S)? \r\n No more than 10 columns can be held!\r\nPress <ENTER> to continue\r\n"
                    " Currently the distance file contains 10 distance(s)."));
    EXPECT_TRUE(has(r.console, " Distance variable 10 is"));
    EXPECT_FALSE(has(r.console, " Distance variable 11 is"));
    EXPECT_FALSE(has(r.log, "No more than"));
    const std::vector<std::string> file = lines(r.files["ten.dis"]);
    ASSERT_EQ(file.size(), 6u);
    EXPECT_EQ(file[1], "    3,   10");
    for (int K = 2; K <= 4; ++K) EXPECT_EQ(file[K].size(), 109u) << file[K];
    EXPECT_EQ(file[3].substr(0, 22), " 10.00    , 10.00    ,");
}

// ---------------------------------------------------------------------------
// A column given up leaves the count as it was and the columns built before
// as they are; its message goes to the console (and, for sample numbers, to
// the run log too), then a pause and the column menu.

struct GivenUp {
    const char* name;
    const char* data;
    std::string answers;   // from C of the column given up to its last pause
    const char* message;
    bool inLog;
    const char* logHas;    // what the run log keeps of the column given up
};

class ColumnsGivenUp : public ::testing::TestWithParam<GivenUp> {};

TEST_P(ColumnsGivenUp, TheCountStaysAndTheFileHoldsTheOthers) {
    const GivenUp& c = GetParam();
    // A good column first, then the one given up, then a second good one.
    std::string answers = intake("data.dat") + column(1, "n", "0", "ynn") + c.answers + column(3, "n", "0", "ynn") +
                          "S\nout.dis\n\n";
    Result r = run({{"data.dat", c.data}}, answers);
    EXPECT_EQ(r.status, 0);
    const std::string after = std::string(c.message) + "\r\nPress <ENTER> to continue\r\n"
                              " Currently the distance file contains  1 distance(s).";
    EXPECT_TRUE(has(r.console, after)) << r.console;
    EXPECT_EQ(has(r.log, c.message), c.inLog);
    EXPECT_TRUE(has(r.log, c.logHas)) << r.log;
    // The second good column is column 2 of the file.
    EXPECT_TRUE(has(r.console, " Distance variable  2 is"));
    EXPECT_FALSE(has(r.console, " Distance variable  3 is"));
    EXPECT_TRUE(has(r.log, " DISTANCE MATRIX  2\r\n   9.00    \r\n   36.0       9.00    \r\n"));
    const std::vector<std::string> file = lines(r.files["out.dis"]);
    ASSERT_EQ(file.size(), 6u);
    EXPECT_EQ(file[1], "    3,    2");
    EXPECT_EQ(file[2], " 3.000    , 9.000    ");
    EXPECT_EQ(file[3], " 6.000    , 36.00    ");
}

// Variable 1 is 0, 3, 6 in every file (the good columns use it).
INSTANTIATE_TEST_SUITE_P(
    Abandoned, ColumnsGivenUp,
    ::testing::Values(
        GivenUp{"ZeroSD", "SD\n3 3\n0 5 1\n3 5 1\n6 5 1\n", column(2, "n", "0", "nyn") + "\n",
                " Variable with SD of 0 cannot be standardized!", false, " Variable(s) chosen for use are:\r\n  2\r\n"},
        GivenUp{"ZeroSD2", "SD\n3 3\n0 5 1\n3 5 1\n6 5 1\n", column(4, "n", "0", "yyn") + "\n",
                " Variable with SD of 0 cannot be standardized!", false, " Variable(s) chosen for use are:\r\n  1  2\r\n"},
        GivenUp{"ZeroSumProportion", "Sum\n3 3\n0 0 0\n3 1 2\n6 2 1\n", column(5, "n", "0", "nyy") + "\n",
                " Case with a sum of 0 not allowed for proportions!", false, "  2  3\r\n"},
        GivenUp{"NegativeProportion", "Neg\n3 3\n0 1 1\n3 -0.01 2\n6 2 1\n", column(5, "n", "0", "nyy") + "\n",
                " Negative data not allowed for proportions!", false, "  2  3\r\n"},
        GivenUp{"SampleNotWhole", "Samples\n3 3\n0 1 1\n3 1.95 2\n6 2 1\n", "C\n\n6\nn\ny\ny\n\n",
                " Sample numbers not allowed!", true, " Variable(s) chosen for use are:\r\n  2\r\n\r\n Sample numbers"},
        GivenUp{"SampleAbove100", "Samples\n3 3\n0 1 1\n3 100.1 2\n6 2 1\n", "C\n\n6\nn\ny\ny\n\n",
                " Sample numbers not allowed!", true, " Sample numbers not allowed!"},
        GivenUp{"ReciprocalOfZero", "Same\n3 3\n0 4 1\n3 4 1\n6 4 1\n", column(1, "y", "0", "nyn") + "\n",
                " Reciprocal of 0 not allowed!", false, " DISTANCE MATRIX  2\r\n\r\n Variable(s)"}),
    [](const ::testing::TestParamInfo<GivenUp>& i) { return std::string(i.param.name); });

TEST(ColumnsGivenUp, AReciprocalOfZeroKeepsTheRowsListedBefore) {
    // Cases 2 and 3 are equal: the row of case 2 is listed, then the column
    // is given up at pair (3,2).
    Result r = run({{"data.dat", "Same\n3 2\n0 4\n3 4\n3 4\n"}},
                intake("data.dat") + column(1, "y", "0", "yy") + "\nS\n\n");
    EXPECT_TRUE(has(r.log, " DISTANCE MATRIX  1\r\n  0.333    \r\n\r\n No distances have been calculated"));
    EXPECT_TRUE(has(r.console, "  0.333    \r\n\r\n Reciprocal of 0 not allowed!\r\nPress <ENTER> to continue"));
}

// ---------------------------------------------------------------------------
// The save dialogue.

TEST(Save, TheDataFileAndTheRunLogAreNeverReplaced) {
    const std::string answers = intake("three.dat") + column(1, "n", "0", "yyn") +
                                "S\nthree.dat\n\n./three.dat\n\nthree.dat    \n\nKX.LOG\n\nout.dis\n\n";
    Result r = run({{"three.dat", kThree}}, answers);
    EXPECT_EQ(r.status, 0);
    std::size_t refusals = 0;
    for (std::size_t p = 0; (p = r.console.find(" The data file and KX.LOG cannot be replaced!\r\n", p)) !=
                            std::string::npos;
         ++p)
        ++refusals;
    EXPECT_EQ(refusals, 4u);
    EXPECT_FALSE(has(r.log, "cannot be replaced"));
    EXPECT_EQ(r.files["three.dat"], kThree);
    EXPECT_TRUE(has(r.log, " Distances are saved in the file out.dis "));
    EXPECT_EQ(r.log.substr(0, 6), "\r\n\r\n #");
    EXPECT_EQ(lines(r.files["out.dis"])[2], " 5.000    ");
}

TEST(Save, AnExistingFileIsReplaced) {
    const std::string old(5000, 'x');
    Result r = run({{"three.dat", kThree}, {"out.dis", old}}, intake("three.dat") + column(1, "n", "0", "yyn") +
                                                                "S\nout.dis\n\n");
    EXPECT_EQ(r.files["out.dis"],
              " DISTANCES FROM: Three               \r\n    3,    1\r\n 5.000    \r\n 10.00    \r\n 5.000    \r\n \r\n");
}

// A name longer than 50 characters is refused and asked again: neither it
// nor its first 50 characters (here another file) is made or replaced.
TEST(Save, ANameLongerThanFiftyCharactersIsNeverCut) {
    const std::string longName = "distances_for_the_mantel_regression_of_the_ponds_2011.dis";
    const std::string cut = longName.substr(0, 50);
    Result r = run({{"three.dat", kThree}, {cut, "kept"}},
                   intake("three.dat") + column(1, "n", "0", "yyn") + "S\n" + longName + "\n\nno/such/x.dis\nn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.console, " File name? \r\n File name longer than 50 characters!\r\nPress <ENTER> to continue"));
    EXPECT_FALSE(has(r.log, "longer than"));
    // Only the files that were there before, as they were, and the run log.
    EXPECT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[cut], "kept");
    EXPECT_EQ(r.files["three.dat"], kThree);
    EXPECT_EQ(r.files.count(longName), 0u);
}

TEST(Save, AFileThatCannotBeWrittenIsReportedNotConfirmed) {
    Result r = run({{"three.dat", kThree}}, intake("three.dat") + column(1, "n", "0", "yyn") + "S\n/dev/full\n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.console, " File name? \r\n The distance file could not be written!\r\nPress <ENTER> to continue"));
    EXPECT_TRUE(has(r.log, "\r\n The distance file could not be written!\r\n"));
    EXPECT_FALSE(has(r.console, "Distances are saved"));
    EXPECT_FALSE(has(r.log, "Distances are saved"));
}

TEST(Save, ConfirmationLineHoldsAllFiftyCharacters) {
    Result r = run({{"three.dat", kThree}}, intake("three.dat") + column(1, "n", "0", "yyn") + "S\nsaved.dis\n\n");
    const std::vector<std::string> log = lines(r.log);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "");
    EXPECT_EQ(log.back().size(), 83u);
    EXPECT_EQ(log.back(), " Distances are saved in the file saved.dis" + std::string(41, ' '));
    EXPECT_EQ(r.log.substr(r.log.size() - 2), "\r\n");
}

// ---------------------------------------------------------------------------
// The limits of the data file: 3 to 250 cases, 1 to 100 variables.

TEST(Limits, TheLargestDataFileGivesTheLargestDistanceFile) {
    std::ostringstream data;
    data << "Two hundred and fifty\n250 100\n";
    for (int I = 1; I <= 250; ++I) {
        for (int J = 1; J <= 100; ++J) data << (J == 100 ? I : J) << ' ';
        data << '\n';
    }
    std::string vars(99, 'n');
    vars += 'y';
    Result r = run({{"big.dat", data.str()}}, intake("big.dat") + column(1, "n", "0", vars.c_str()) + "S\nbig.dis\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.console, "  This case:  1\r\n"));
    EXPECT_TRUE(has(r.console, " Use variable100 (Y/N)? "));
    const std::vector<std::string> file = lines(r.files["big.dis"]);
    ASSERT_EQ(file.size(), 31125u + 3u);
    EXPECT_EQ(file[1], "31125,    1");
    // Case I differs from case J by I - J: the last row is pair (250,249).
    EXPECT_EQ(file[2], " 1.000    ");
    EXPECT_EQ(file[31126], " 1.000    ");
    EXPECT_EQ(file[31125], " 2.000    ");
    EXPECT_EQ(file[2 + 31125 - 249], " 249.0    ");  // pair (250,1)
    EXPECT_EQ(file[31127], " ");
}

TEST(Limits, CasesOutsideTheRangeAreAskedForAgain) {
    Result r = run({{"three.dat", kThree}}, "\n\nthree.dat\n\nL\n0\n4\n-1\n2\nQ\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.console, " Which case? \r\n Which case? \r\n Which case? \r\n Which case? \r\n Data: Three"));
    EXPECT_TRUE(has(r.log, "This case:  2\r\n"));
}

// ---------------------------------------------------------------------------
// A realistic data set: 30 river sites with region, altitude, pH,
// temperature, latitude and counts of five taxa.  The expected distances
// were worked out with numpy in double precision (reference/
// sites_reference.py); the file is read back as the matrix-regression
// programs read it, into their matrix store.

std::vector<std::vector<double>> expectedSites() {
    std::ifstream in(std::string(KX_REFERENCE_DIR) + "/sites_expected.txt");
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::vector<double> row;
        double v;
        while (s >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

TEST(Reference, RiverSitesAgreeWithAnIndependentComputation) {
    const std::vector<std::vector<double>> want = expectedSites();
    ASSERT_EQ(want.size(), 435u);

    // The same columns as the reference, in its order (variables: 1 region,
    // 2 altitude, 3 pH, 4 temperature, 5-9 taxa, 10 latitude).
    std::string answers = intake("sites.dat");
    answers += column(1, "n", "0", "nnyynnnnnn");
    answers += column(2, "n", "0", "nyyynnnnny");
    answers += column(3, "n", "0", "nnyynnnnnn");
    answers += column(4, "", "0", "nynnnnnnny");
    answers += column(5, "n", "0", "nnnnyyyyyn");
    answers += "C\n\n6\ny\ny\n\n";
    answers += column(1, "y", "2.0", "nnyynnnnnn");
    answers += column(5, "n", "0.6", "nnnnyyyyyn");
    answers += "S\nsites.dis\n\n";
    Result r = run({{"sites.dat", kx::testing::readFile(std::string(KX_REFERENCE_DIR) + "/sites.dat")}}, answers);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.files.count("sites.dis")) << r.console.substr(r.console.size() > 3000 ? r.console.size() - 3000 : 0);

    kx::testing::TextSource file(r.files["sites.dis"]);
    kx::Mat<kx::Real> X("X", 31125, 10);
    EXPECT_EQ(kx::readTitle(file.src()), " DISTANCES FROM: Riv");
    int NCASE = 0, NVAR = 0;
    kx::readCounts(file.src(), NCASE, NVAR);
    ASSERT_EQ(NCASE, 435);
    ASSERT_EQ(NVAR, 8);
    kx::readMatrix(file.src(), X, NCASE, NVAR);
    int far = 0;
    for (int K = 1; K <= NCASE; ++K) {
        for (int L = 1; L <= NVAR; ++L) {
            const double w = want[static_cast<std::size_t>(K - 1)][static_cast<std::size_t>(L - 1)];
            const double got = X(K, L).f();
            // Four significant digits: half a unit of the fourth, relative,
            // and a little for the single-precision arithmetic.
            if (std::fabs(got - w) > 5.0e-4 * std::fabs(w) + 2.0e-6 * std::fabs(w) + 1.0e-7) {
                ++far;
                ADD_FAILURE() << "row " << K << " column " << L << ": " << got << " against " << w;
            }
        }
    }
    EXPECT_EQ(far, 0);
}

}  // namespace
