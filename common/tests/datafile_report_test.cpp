// What the error stop says when a data file cannot be read: the file, the
// line in it and the value being read (the count, or the case and the
// variable), with the offending text; a value beyond single precision is
// called so; a file that ends early says how many values were still
// needed; a line that never ends names its line.  Bytes that are not
// printable text are shown as \xNN.  Answers typed at the console keep
// their plain reports.
//
// And what it says when the data or the answers pass a limit of a
// program's arrays, or leave a value without a square root: the limit in
// the words of the dialogue and the data file (cases, variables, values,
// factor levels, samples, coefficients, distances) with the value and
// where it is, and then, in brackets, the array and the index or the value
// of the square root.  The routine lines after it name the routine that
// met the fault, not the routines that word the report.
//
// And where a sum of the data's squares or products that a statistic is
// built on leaves the range of single precision: beyond the largest REAL,
// or, for a sum that the statistic divides by, below the smallest normal
// REAL from values that are not all zero.  The run ends at the sum of the
// observed data, before the statistic is written, with whose sum it is and
// whether the values are too large or too small; degenerate data (values
// all equal, a sum of exact zeros) keep the not-a-number of their
// statistics and their end.
//
// Each row runs a real program in a fresh folder and compares the report's
// first line exactly; the run log, which never holds the report, ends at a
// whole line.
//
// And how the lines of a data file and the answers are read: a data file's
// lines whole however wide, an answer's first 1024 characters, either up to
// 1,048,576 characters without the line end.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "transcript.h"

namespace fs = std::filesystem;

namespace {

// The answers up to the reading of data.dat: the banner's pause, Continue,
// the name, Are you sure; the matrix-regression programs then say how many
// objects the distances make and ask whether that is right.
const std::string kOpen = "\ny\ndata.dat\ny\n";
const std::string kOpenDistances = kOpen + "y\n";

struct Row {
    const char* name;
    const char* program;
    std::string data;
    std::string answers;
    std::string report;             // the first line of the report, without its CR LF
    const char* routine = nullptr;  // the file of the first routine line, where checked
    std::string file = "data.dat";  // the data file's name in the folder
    // A line the run has not written when it ends: the report comes before
    // it (where checked).
    const char* notWritten = nullptr;
};

// The text of a literal that holds a NUL byte.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Answers that open `file`.
std::string opening(const std::string& file) { return "\ny\n" + file + "\ny\n"; }

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += line;
    return text;
}

// The text of a file of examples/.
std::string exampleFile(const std::string& name) { return kx::testing::readFile(fs::path(KX_EXAMPLES_DIR) / name); }

// The data file of an example with its values changed: `edit` receives
// the value of case I, variable J (its text) and gives the text written in
// its place.  The title and the counts stay as they are; the values are
// written a case to a line.
template <class Edit>
std::string exampleData(const std::string& program, Edit edit) {
    const std::string text = exampleFile(program + ".dat");
    std::size_t at = text.find('\n');
    at = text.find('\n', at + 1);
    const std::string head = text.substr(0, at + 1);
    int NCASE = 0, NVAR = 0;
    std::sscanf(head.substr(head.find('\n') + 1).c_str(), "%d%*[ ,]%d", &NCASE, &NVAR);
    std::vector<std::string> values;
    std::string value;
    for (std::size_t k = at + 1; k <= text.size(); ++k) {
        const char c = k < text.size() ? text[k] : ' ';
        if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t') {
            if (!value.empty()) values.push_back(value);
            value.clear();
        } else {
            value += c;
        }
    }
    std::string data = head;
    for (int I = 1; I <= NCASE; ++I) {
        for (int J = 1; J <= NVAR; ++J) {
            if (J > 1) data += ' ';
            data += edit(I, J, values.at(static_cast<std::size_t>((I - 1) * NVAR + J - 1)));
        }
        data += "\n";
    }
    return data;
}

// The example's data with case I, variable J set to `text`.
std::string exampleWith(const std::string& program, int I, int J, const std::string& text) {
    return exampleData(program, [&](int i, int j, const std::string& v) { return i == I && j == J ? text : v; });
}

// The example's data with every value of the variables `J` multiplied by
// `factor` (the product written with the shortest text that reads back as
// it in double precision).
std::string exampleScaled(const std::string& program, std::vector<int> J, double factor) {
    return exampleData(program, [&](int, int j, const std::string& v) {
        if (std::find(J.begin(), J.end(), j) == J.end()) return v;
        char digits[32];
        return std::string(digits, std::to_chars(digits, digits + sizeof digits, std::stod(v) * factor).ptr);
    });
}

// An example's answers, which name its data file examples/<program>.dat.
std::string exampleAnswers(const std::string& program) { return exampleFile(program + ".answers"); }

std::vector<Row> rows() {
    const std::string eightCases =
        "Short\n8 3\n1 2 3\n4 5 6\n7 8 9\n1 2 3\n4 5 6\n7 8 9\n1 2 3\n4 5\n";
    return {
        {"text_for_a_value", "kx_intake_driver", "Sites\n3 2\n1 2\n3 NA\n5 6\n", kOpen,
         "*ERR* IO-02 Value not of the required form (a number): 'NA' "
         "(data file 'data.dat', line 4, case 2 of 3, variable 2)"},
        {"beyond_single_precision", "kx_intake_driver", "Sites\n3 2\n1 2\n3 3.5E38\n5 6\n", kOpen,
         "*ERR* IO-02 Value beyond the range of single precision: '3.5E38' "
         "(data file 'data.dat', line 4, case 2 of 3, variable 2)"},
        {"beyond_single_precision_negative", "kx_intake_driver", "Sites\n2 2\n-1e39 0\n", kOpen,
         "*ERR* IO-02 Value beyond the range of single precision: '-1e39' "
         "(data file 'data.dat', line 3, case 1 of 2, variable 1)"},
        // Empty lines count as lines; the value is found on line 6.
        {"empty_lines_counted", "kx_intake_driver", "Sites\n\n2 2\n1 2\n\n3 4x\n", kOpen,
         "*ERR* IO-02 Value not of the required form (a number): '4x' "
         "(data file 'data.dat', line 6, case 2 of 2, variable 2)"},
        {"bad_repeat_count", "kx_intake_driver", "Sites\n3 1\n1 x*3\n", kOpen,
         "*ERR* IO-02 Value not of the required form (a repeat count): 'x*3' "
         "(data file 'data.dat', line 3, case 2 of 3, variable 1)"},
        {"one_value_short", "kx_intake_driver", eightCases, kOpen,
         "*ERR* IO-01 Data file 'data.dat' ended after line 10 with 1 value still needed, case 8 of 8, variable 3"},
        {"several_values_short", "kx_intake_driver", "Short\n8 3\n1 2 3\n4 5 6\n7 8 9\n1 2 3\n4 5 6\n7 8 9\n1\n",
         kOpen,
         "*ERR* IO-01 Data file 'data.dat' ended after line 9 with 5 values still needed, from case 7 of 8, "
         "variable 2"},
        {"empty_file", "kx_intake_driver", "", kOpen, "*ERR* IO-01 Data file 'data.dat' is empty"},
        {"title_only", "kx_intake_driver", "Sites\n", kOpen,
         "*ERR* IO-01 Data file 'data.dat' ended after line 1 with 2 values still needed, from the number of cases"},
        {"no_number_of_variables", "kx_intake_driver", "Sites\n3\n", kOpen,
         "*ERR* IO-01 Data file 'data.dat' ended after line 2 with 1 value still needed, the number of variables"},
        {"count_with_a_point", "kx_intake_driver", "Sites\n12.0 2\n", kOpen,
         "*ERR* IO-02 Value not of the required form (an integer): '12.0' "
         "(data file 'data.dat', line 2, the number of cases)"},
        {"count_beyond_integers", "kx_intake_driver", "Sites\n3\n99999999999\n", kOpen,
         "*ERR* IO-03 Integer outside its range: 99999999999 (data file 'data.dat', line 3, the number of variables)"},
        // 5000 cases of 11 values: more than the 50,000 values the store
        // holds.
        {"more_values_than_the_store_holds", "kx_intake_driver",
         "Big\n5000 11\n" + repeated("1 2 3 4 5 6 7 8 9 10 11\n", 5000), kOpen,
         "*ERR* AB-01 More than 50,000 values in the data file: 5000 cases of 11 variables "
         "(data file 'data.dat', line 4548, case 4546 of 5000, variable 6) "
         "[Index 50001 outside the bounds 1 to 50000 of DATA]"},
        // Lines ended by a CR alone are counted as lines.
        {"cr_line_ends_counted", "kx_intake_driver", "Sites\r3 2\r1 2\r3 NA\r5 6\r", kOpen,
         "*ERR* IO-02 Value not of the required form (a number): 'NA' "
         "(data file 'data.dat', line 4, case 2 of 3, variable 2)"},
        // A distance file: 3 distances of 2 matrices, one row missing.
        {"distance_file_short", "KXMant", " DISTANCES FROM: Ponds\n    3,    2\n 1.000    , 2.000\n 3.000    , 4.000\n",
         kOpenDistances,
         "*ERR* IO-01 Data file 'data.dat' ended after line 4 with 2 values still needed, from case 3 of 3, "
         "variable 1"},
        // 7 distances make 4 objects, whose 6 pairs are read: the count of
        // cases named is 6.
        {"distance_file_cut_to_the_pairs", "KXMant1",
         "Lakes\n7 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n1 2 3\n", kOpenDistances,
         "*ERR* IO-01 Data file 'data.dat' ended after line 7 with 3 values still needed, from case 6 of 6, "
         "variable 1"},
        {"distance_file_text", "KXMant1", "Lakes\n3 3\n1 2 3\n1 2 3\n1 - 3\n", kOpenDistances,
         "*ERR* IO-02 Value not of the required form (a number): '-' "
         "(data file 'data.dat', line 5, case 3 of 3, variable 2)"},
        // A line is read whole, but one that runs past 1,048,576
        // characters without a line end ends the run.
        {"title_beyond_the_longest_line", "kx_intake_driver", std::string((1 << 20) + 1, 'T') + "\n2 1\n1\n2\n",
         kOpen, "*ERR* IO-05 Line longer than 1048576 characters (data file 'data.dat', line 1)"},
        {"values_beyond_the_longest_line", "kx_intake_driver", "Zeros\n2 1\n\n" + std::string(3 << 20, '\0'), kOpen,
         "*ERR* IO-05 Line longer than 1048576 characters (data file 'data.dat', line 4)"},
        // What is not printable text is shown as \xNN: a NUL, a terminal's
        // escape sequence, DEL, bytes that are not UTF-8, the UTF-8 form of
        // a C1 control.  UTF-8 text is shown as it is, in the file's name too.
        {"nul_in_a_value", "kx_intake_driver", bytes("Sites\n2 2\n1 2\n3 4\0\n"), kOpen,
         "*ERR* IO-02 Value not of the required form (a number): '4\\x00' "
         "(data file 'data.dat', line 4, case 2 of 2, variable 2)"},
        {"escape_sequence_in_a_value", "kx_intake_driver", "Sites\n2 2\n1 2\n3 \x1b[2J\x7f\n", kOpen,
         "*ERR* IO-02 Value not of the required form (a number): '\\x1b[2J\\x7f' "
         "(data file 'data.dat', line 4, case 2 of 2, variable 2)"},
        {"bytes_not_utf8_in_a_value", "kx_intake_driver", "Sites\n2 2\n1 2\n3 4\xff\xc2\x9b\n", kOpen,
         "*ERR* IO-02 Value not of the required form (a number): '4\\xff\\xc2\\x9b' "
         "(data file 'data.dat', line 4, case 2 of 2, variable 2)"},
        {"utf8_beside_a_nul", "kx_intake_driver", bytes("Sites\n2 2\n1 2\n3 4\xc2\xb0\0\n"),
         opening("donn\xc3\xa9" "es.dat"),
         "*ERR* IO-02 Value not of the required form (a number): '4\xc2\xb0\\x00' "
         "(data file 'donn\xc3\xa9" "es.dat', line 4, case 2 of 2, variable 2)",
         nullptr, "donn\xc3\xa9" "es.dat"},
        // The marks that make text read in another direction are shown
        // escaped too, in a value and in the file's name.
        {"marks_that_reorder_text", "kx_intake_driver", "Sites\n2 2\n1 2\n3 4\xe2\x80\xae" "5\n",
         opening("\xe2\x81\xa7" "tad.x\xe2\x81\xa9"),
         "*ERR* IO-02 Value not of the required form (a number): '4\\xe2\\x80\\xae5' "
         "(data file '\\xe2\\x81\\xa7tad.x\\xe2\\x81\\xa9', line 4, case 2 of 2, variable 2)",
         nullptr, "\xe2\x81\xa7" "tad.x\xe2\x81\xa9"},
        {"typed_escape_sequence", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "L\n\x1b]0;x\a\n",
         "*ERR* IO-02 Value not of the required form (an integer): '\\x1b]0;x\\x07'"},
        // Answers typed at the console: the reports name no file.
        {"typed_case_number", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "L\nNA\n",
         "*ERR* IO-02 Value not of the required form (an integer): 'NA'"},
        {"typed_case_number_missing", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "L\n",
         "*ERR* IO-01 End of input while a value is still needed"},
        {"typed_beyond_single_precision", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "A\n100\n1e39\n",
         "*ERR* IO-02 Value not of the required form (a number): '1e39'"},
        // A file that opens as a regular file but cannot be read: the
        // report names it and the line, and says why.
        {"file_that_cannot_be_read", "kx_intake_driver", "", opening("/proc/self/mem"),
         "*ERR* IO-04 The data file could not be read: Input/output error (data file '/proc/self/mem', line 1)"},
    };
}

std::vector<Row> limitRows() {
    // KX1Samp: the variable, sampling, SKIP, NRAND, seed.
    const std::string oneSample = kOpen + "A\n1\nr\n1\n100\n5\n";
    // KX2Samp: data and sample variables, NRAND, SKIP, seed, the pauses of
    // the test, then the confidence limits.
    const std::string twoSample = kOpen + "A\n1\n2\n20\n1000\n7\n\n\ny\n\n\n\n";
    // KXRegr: one X variable (1), Y (2), Okay, the listing's pause, NRAND,
    // Y values randomized, SKIP, seed.
    const std::string regression = kOpen + "A\n1\n1\n2\ny\n\n10\nY\n1\n5\n";
    // KXAnova after the factors and X: no transformation, NRAND, SKIP,
    // seed, X values randomized.
    const std::string anovaSettings = "0\n10\n1\n5\nX\n";
    // KXTS: unequally spaced, series variable 2, times variable 1, NRAND,
    // SKIP, seed, test A.
    const std::string timeSeriesA = kOpen + "A\nn\n2\n1\n20\n100\n1234\nA\n" + repeated("\n", 10) + "Q\n";
    // A slash after three values leaves the other values of 5000 cases of
    // 50 variables at 0: only 50,000 of the 250,000 fit in the store, and
    // case 1001 (value 1000 x 50 + 1) is the first beyond it.
    const std::string slashed = "Slash\n5000 50\n1 2 3 /\n";
    return {
        // A count of one takes the singular.
        {"one_case_of_more_values_than_the_store_holds", "KX1Samp",
         "Wide\n1 50001\n" + repeated("1 1 1 1 1 1 1 1 1 1\n", 5000) + "1\n", oneSample,
         "*ERR* AB-01 More than 50,000 values in the data file: 1 case of 50,001 variables "
         "(data file 'data.dat', line 5003, case 1 of 1, variable 50001) "
         "[Index 50001 outside the bounds 1 to 50000 of DATA]"},
        {"more_cases_of_one_variable_than_the_store_holds", "KX1Samp", "Long\n50001 1\n" + repeated("1\n", 50001),
         oneSample,
         "*ERR* AB-01 More than 50,000 values in the data file: 50,001 cases of 1 variable "
         "(data file 'data.dat', line 50003, case 50001 of 50001, variable 1) "
         "[Index 50001 outside the bounds 1 to 50000 of DATA]"},
        // Arrays of one element a case or a variable, 5000 of them.
        {"kx1samp_cases", "KX1Samp", "Big\n5001 1\n" + repeated("1\n", 5001), oneSample,
         "*ERR* AB-01 More than 5000 cases in the data file: 5001 [Index 5001 outside the bounds 1 to 5000 of X]",
         "programs/one_sample/main.cpp"},
        {"kx2samp_cases", "KX2Samp", "Big\n5001 2\n" + repeated("1 1\n2 2\n", 2500) + "1 1\n", twoSample,
         "*ERR* AB-01 More than 5000 cases in the data file: 5001 [Index 5001 outside the bounds 1 to 5000 of X]",
         "programs/two_sample/main.cpp"},
        // The case display copies the 5001 values of case 1 (ten to a
        // line).
        {"kx1samp_variables", "KX1Samp", "Wide\n2 5001\n" + repeated("1 1 1 1 1 1 1 1 1 1\n", 1000) + "1 1\n", oneSample,
         "*ERR* AB-01 More than 5000 variables in the data file: 5001 "
         "[Index 5001 outside the bounds 1 to 5000 of X]",
         "common/intake.cpp"},
        // A file cut short by a slash: the store's limit is met when the
        // variables are copied, or when the case display shows a case
        // beyond it (case 2501 of 20 variables starts at value 50,001).
        {"kxregr_cases_beyond_the_store", "KXRegr", slashed, regression,
         "*ERR* AB-01 More than 50,000 values in the data file: 5000 cases of 50 variables "
         "[Index 50001 outside the bounds 1 to 50000 of DATA]",
         "programs/regression/main.cpp"},
        {"kxts_case_display_beyond_the_store", "KXTS", "Slash\n5000 20\n1 /\n", kOpen + "L\n2501\n",
         "*ERR* AB-01 More than 50,000 values in the data file: 5000 cases of 20 variables "
         "[Index 50001 outside the bounds 1 to 50000 of DATA]",
         "common/intake.cpp"},
        // Factor levels: 1 to 20.  Factor 2 is variable 2, level 21 at
        // case 2; factor 3 is variable 2, whose -2 at case 3 rounds to -1
        // (-2 + 0.5, truncated).
        {"kxanova_level_of_factor_2", "KXAnova", "Lev\n4 3\n1 1 2.5\n1 21 3\n2 1 4\n2 2 5\n",
         kOpen + "A\n2\n1\n2\n3\n" + anovaSettings,
         "*ERR* AB-01 Level 21 of factor 2 (variable 2, case 2) is outside 1 to 20 "
         "[Index 21 outside the bounds 1 to 20 of IC2]",
         "programs/anova/sums.cpp"},
        {"kxanova_level_of_factor_3", "KXAnova", "Lev\n4 4\n1 1 5 1\n1 2 6 1\n2 -2 7 2\n2 1 8 2\n",
         kOpen + "A\n3\n4\n1\n2\n3\n" + anovaSettings,
         "*ERR* AB-01 Level -1 of factor 3 (variable 2, case 3) is outside 1 to 20 "
         "[Index -1 outside the bounds 1 to 20 of IC3]",
         "programs/anova/sums.cpp"},
        // Sample 2 of KX2Samp's confidence limits: 2e20 squared passes the
        // largest REAL, and so does the square of the sum; inf - inf is not
        // a number.
        {"kx2samp_variance_of_sample_2", "KX2Samp", "Huge\n4 2\n1 1\n-3 1\n2e20 2\n3 2\n", twoSample,
         "*ERR* MA-01 Variance of sample 2 not finite: values too large for single precision "
         "[square root of -nan]",
         "programs/two_sample/confidence.cpp"},
        // Times 1, 3, 4: the interpolated value at 2.5 is 3e38 + (-6e38 x
        // 1.5) / 2, -inf; the mean is -inf and -inf - (-inf) is not a
        // number.
        {"kxts_variance_of_the_series", "KXTS", "Huge\n3 2\n1 3e38\n3 -3e38\n4 1\n", timeSeriesA,
         "*ERR* MA-01 Variance of the series not finite: values too large for single precision "
         "[square root of -nan]",
         "programs/time_series/series.cpp"},
        // Y centred on its mean 5e37: -3e38 - 5e37 is -inf, and the fit
        // leaves -inf + inf in a residual.
        {"kxregr_variance_of_a_coefficient", "KXRegr", "Huge\n4 2\n1 2e38\n2 -3e38\n3 3e38\n4 1\n", regression,
         "*ERR* MA-01 Variance of coefficient X(1) not finite: values too large for single precision "
         "[square root of -nan]",
         "programs/regression/mr1.cpp"},
        // The regressor centred on its mean 1e38: -3e38 - 1e38 is -inf,
        // and -inf times the centred 0 of Y is not a number.
        {"kxmant_variance_of_a_coefficient", "KXMant", "Huge\n3 2\n1 3e38\n2 -3e38\n3 3e38\n",
         kOpenDistances + "r\n1\n1\n2\ny\n11\n3\n5\n" + repeated("\n", 10),
         "*ERR* MA-01 Variance of coefficient b(1) not finite: values too large for single precision "
         "[square root of -nan]",
         "programs/mantel/mr1.cpp"},
        {"kxmant1_variance_of_a_coefficient", "KXMant1", "Huge\n3 3\n1 3e38 1\n2 -3e38 2\n3 3e38 3\n",
         kOpenDistances + "r\n1\n1\n2\n0\ny\nn\n\n\n9\n12\n2\n" + repeated("\n", 10),
         "*ERR* MA-01 Variance of coefficient Beta 1 not finite: values too large for single precision "
         "[square root of -nan]",
         "programs/mantel_restricted/mr1.cpp"},
        // Standardized Euclidean distances: 3e38 + 3e38 is inf, so the mean
        // of variable 1 is inf and every standardized value -inf.
        {"kxdist_distance", "KXDist", "Big\n3 2\n3e38 1\n3e38 2\n1 3\n",
         "\n\ndata.dat\n\nD\nC\n\n2\nn\n0\ny\n\n\n\nS\nout.dis\n\n",
         "*ERR* MA-01 Distance between cases 1 and 2 not finite: values too large for single precision "
         "[square root of -nan]",
         "programs/distance/dist.cpp"},
        // Limits -3.4e38 to 3.4e38 are inf apart: the random points lie at
        // infinity, and inf - inf is not a number.
        {"kxspace_random_distance", "KXSpace", "P\n4 2\n1 1\n2 2\n3 3\n2 1\n",
         kOpen + "a\n2\ny\n1\n2\n-3.4e38\n3.4e38\n-3.4e38\n3.4e38\n1.2\n999\n30\n2\n" + repeated("\n", 10),
         "*ERR* MA-01 Distance between random points 1 and 2 not finite: the limits of the study area are too far "
         "apart for single precision [square root of -nan]",
         "programs/spatial/nearnb.cpp"},
    };
}

// Sums of the data's squares and products beyond the range of single
// precision: on the examples of the programs with one value made large
// (2E19, whose square passes the largest REAL, 3.4E38) or a variable made
// small (times 1E-22: squares near 1E-44, below the smallest normal REAL,
// 1.2E-38), as users met them, and on small files worked out by hand.
// Details that are not 0 or inf were worked out in single precision with
// the reference arithmetic of tools/reference/kxref.py (centring, squares
// and their sums in case order; KXMant's sums in double, its values after
// the scratch file's free-form round trip), and are written as the
// shortest text that reads back as that REAL.  KXChiSq has no such row: its
// counts are 16-bit whole numbers, whose chi-squared sums cannot leave the
// range; KXDist's distances have theirs among the limits above.
std::vector<Row> rangeRows() {
    auto example = [](const char* name, const char* program, const std::string& data, const std::string& report,
                      const char* routine, const char* notWritten) {
        return Row{name, program, data, exampleAnswers(program), report, routine,
                   std::string("examples/") + program + ".dat", notWritten};
    };
    const std::string tooLarge = " not finite: values too large for single precision ";
    const std::string tooSmall = " lost: values too small for single precision ";
    const char* kxregr = "programs/regression/mr1.cpp";
    const char* kxmant = "programs/mantel/mr1.cpp";
    const char* kxmant1 = "programs/mantel_restricted/mr1.cpp";
    const char* regression = " REGRESSION FOR OBSERVED DATA";
    const char* mantel1 = " REGRESSION RESULTS FOR OBSERVED DATA";
    // KXAnova: one factor (variable 1), X (variable 2), no transformation,
    // NRAND, SKIP, seed, X values randomized.
    const std::string anova = kOpen + "A\n1\n1\n2\n0\n10\n1\n5\nX\n\n\n\n";
    // KXTS: series variable 2 equally spaced, test A; or times variable 1,
    // test B.
    const std::string serial = kOpen + "A\ny\n2\n20\n100\n1234\nA\n" + repeated("\n", 8) + "Q\n";
    const std::string trend = kOpen + "A\nn\n2\n1\n20\n100\n1234\nB\n" + repeated("\n", 8) + "Q\n";
    // KXMult: samples in variable 1, variables 2 and 3, seed, NRAND, SKIP,
    // not standardized.
    const std::string mult = kOpen + "a\n1\n2\n2\n3\ny\n1234\n20\n100\nn\n\n\n\n";
    // KXSpace: the Monte Carlo test on variables 1 and 2 with the limits
    // given.
    auto space = [](const char* limits) { return kOpen + "a\n2\ny\n1\n2\n" + limits + "0\n1234\n20\n10\n\n\n\n"; };
    // 49 variables of whole numbers below 1000 in 200 cases (from a linear
    // congruential sequence): the SSCP matrix has diagonal elements near
    // 1.7E7 and a determinant near 1E351 (worked out in double by
    // elimination), beyond the largest double, 1.8E308.
    std::string many = "Many\n200 50\n";
    std::string manyAnswers = kOpen + "a\n1\n49\n";
    for (unsigned long long I = 1, s = 12345; I <= 200; ++I) {
        many += std::to_string(1 + (I - 1) % 3);
        for (int J = 1; J <= 49; ++J) {
            s = (s * 1103515245ULL + 12345ULL) % 2147483648ULL;
            many += ' ';
            many += std::to_string(s % 1000);
        }
        many += "\n";
    }
    for (int J = 2; J <= 50; ++J) manyAnswers += std::to_string(J) + "\n";
    manyAnswers += "y\n1234\n20\n100\nn\n\n\n\n";
    return {
        // KX1Samp's confidence limits: 2E19 less the mean (1.3E18) squared
        // passes the largest REAL; the trial shifts are never listed.
        example("kx1samp_sum_of_squares", "KX1Samp", exampleWith("KX1Samp", 1, 3, "2E19"),
                "*ERR* MA-05 Sum of squares of variable 3" + tooLarge + "[SSQ = inf]", "programs/one_sample/confid.cpp",
                "       Delta     P1     P2"),
        // KX2Samp's confidence limits: the squares of 2E19 and -2E19 pass
        // the largest REAL, the square of their sum (1) does not: +inf.
        {"kx2samp_infinite_variance", "KX2Samp", "Huge\n5 2\n1 2e19\n1 -2e19\n1 1\n2 3\n2 4\n",
         kOpen + "A\n2\n1\n20\n1000\n7\n\n\ny\n\n\n\n",
         "*ERR* MA-05 Variance of sample 1" + tooLarge + "[VAR1 = inf]", "programs/two_sample/confidence.cpp", "data.dat",
         "     Delta        P1        P2"},
        // KXRegr: X(1) is variable 2, Y variable 1.
        example("kxregr_large_x", "KXRegr", exampleWith("KXRegr", 1, 2, "2E19"),
                "*ERR* MA-05 Sum of squares of X(1)" + tooLarge + "[XDX(1,1) = inf]", kxregr, regression),
        example("kxregr_large_y", "KXRegr", exampleWith("KXRegr", 1, 1, "2E19"),
                "*ERR* MA-05 Sum of squares of Y" + tooLarge + "[TSS = inf]", kxregr, regression),
        example("kxregr_small_y", "KXRegr", exampleScaled("KXRegr", {1}, 1E-22),
                "*ERR* MA-05 Sum of squares of Y" + tooSmall + "[TSS = 4.8e-44]", kxregr, regression),
        example("kxregr_small_x", "KXRegr", exampleScaled("KXRegr", {2}, 1E-22),
                "*ERR* MA-05 Sum of squares of X(1)" + tooSmall + "[XDX(1,1) = 6.267e-42]", kxregr, regression),
        // Before the inversion, which would leave every variance infinite.
        example("kxregr_small_x_all", "KXRegr", exampleScaled("KXRegr", {2, 3, 4}, 1E-22),
                "*ERR* MA-05 Sum of squares of X(1)" + tooSmall + "[XDX(1,1) = 6.267e-42]", kxregr, regression),
        // KXMant: the dependent distances are variable 1, the regression
        // matrices 2 and 3.  A large dependent distance leaves the error
        // sum of squares infinite, and with it each coefficient's variance.
        example("kxmant_large_dependent", "KXMant", exampleWith("KXMant", 1, 1, "2E19"),
                "*ERR* MA-01 Variance of coefficient b(1)" + tooLarge + "[square root of inf]", kxmant, regression),
        example("kxmant_large_regressor", "KXMant", exampleWith("KXMant", 1, 3, "2E19"),
                "*ERR* MA-05 Sum of squares of regression matrix 2" + tooLarge + "[XDX(2,2) = inf]", kxmant, regression),
        example("kxmant_small_dependent", "KXMant", exampleScaled("KXMant", {1}, 1E-22),
                "*ERR* MA-05 Sum of squares of the dependent distances" + tooSmall + "[SYY = 1.04e-43]", kxmant,
                regression),
        example("kxmant_small_regressor", "KXMant", exampleScaled("KXMant", {2}, 1E-22),
                "*ERR* MA-05 Sum of squares of regression matrix 1" + tooSmall + "[XDX(1,1) = 5.52e-43]", kxmant,
                regression),
        // KXMant1: dependent distances variable 1, regression matrices 2 and
        // 3 (columns 5 and 6 after the four group difference variables of
        // three groups), geographical distances variable 4.
        example("kxmant1_large_dependent", "KXMant1", exampleWith("KXMant1", 1, 1, "2E19"),
                "*ERR* MA-01 Variance of coefficient Beta 1" + tooLarge + "[square root of inf]", kxmant1, mantel1),
        example("kxmant1_large_regressor", "KXMant1", exampleWith("KXMant1", 1, 2, "2E19"),
                "*ERR* MA-05 Sum of squares of regression matrix 1" + tooLarge + "[XDX(5,5) = inf]", kxmant1, mantel1),
        example("kxmant1_small_dependent", "KXMant1", exampleScaled("KXMant1", {1}, 1E-22),
                "*ERR* MA-05 Sum of squares of the dependent distances" + tooSmall + "[SYY = 3.1e-44]", kxmant1,
                mantel1),
        example("kxmant1_small_regressor", "KXMant1", exampleScaled("KXMant1", {2}, 1E-22),
                "*ERR* MA-05 Sum of squares of regression matrix 1" + tooSmall + "[XDX(5,5) = 2.73e-43]", kxmant1,
                mantel1),
        // The residual test's regression on the geographical distances,
        // after MANT1.RES.
        example("kxmant1_large_geographical", "KXMant1", exampleWith("KXMant1", 1, 4, "2E19"),
                "*ERR* MA-05 Sum of squares of the geographical distances" + tooLarge + "[XDX(2,2) = inf]", kxmant1,
                " REGRESSION OF RESIDUAL DIFFERENCES (Y) ON GEOGRAPHICAL DISTANCES (X)"),
        // KXAnova: 2E19 less the mean (1.1E18) squared passes the largest
        // REAL.
        example("kxanova_large_value", "KXAnova", exampleWith("KXAnova", 1, 3, "2E19"),
                "*ERR* MA-05 Sum of squares of X" + tooLarge + "[SXX = inf]", "programs/anova/sums.cpp",
                " ANALYSIS OF VARIANCE FOR REAL DATA"),
        // Deviations from the mean near 1E-30: every square is below the
        // smallest REAL, 1.4E-45, and the sum is 0.
        {"kxanova_small_values", "KXAnova", "Tiny\n6 2\n1 1e-30\n1 2e-30\n1 3e-30\n2 4e-30\n2 5e-30\n2 7e-30\n", anova,
         "*ERR* MA-05 Sum of squares of X" + tooSmall + "[SXX = 0]", "programs/anova/sums.cpp", "data.dat",
         " ANALYSIS OF VARIANCE FOR REAL DATA"},
        // Centred on the mean -1.55E18, level 1 holds 1.085E19 and twice
        // -7.75E18 (its median): a deviation of 1.86E19, whose square passes
        // the largest REAL, while the sum of squares of X is 2.45E38.
        {"kxanova_levene_deviations", "KXAnova", "Lev\n6 2\n1 9.3e18\n1 -9.3e18\n1 -9.3e18\n2 0\n2 0\n2 0\n", anova,
         "*ERR* MA-05 Sum of squares of the deviations from the medians" + tooLarge + "[WSS = inf]",
         "programs/anova/sums.cpp", "data.dat", " ANALYSIS OF VARIANCE FOR REAL DATA"},
        // KXTS: deviations near 1E-30 square to 0; the times 1, 2, 3 and
        // 3E19 have the mean 7.5E18, and 2.25E19 squared passes the largest
        // REAL.
        {"kxts_small_series", "KXTS", "Tiny\n4 2\n1 1e-30\n2 3e-30\n3 2e-30\n4 5e-30\n", serial,
         "*ERR* MA-05 Variance of the series" + tooSmall + "[ss = 0]", "programs/time_series/series.cpp", "data.dat",
         " FIRST 10 SERIAL CORRELATIONS"},
        {"kxts_small_times", "KXTS", "Tiny\n4 2\n1e-30 1\n2e-30 3\n3e-30 2\n5e-30 4\n", trend,
         "*ERR* MA-05 Sum of squares of the times" + tooSmall + "[STT = 0]", "programs/time_series/trend.cpp",
         "data.dat", " Number of positive differences (T1)"},
        {"kxts_large_times", "KXTS", "Huge\n4 2\n1 1\n2 3\n3 2\n3e19 4\n", trend,
         "*ERR* MA-05 Sum of squares of the times" + tooLarge + "[STT = inf]", "programs/time_series/trend.cpp",
         "data.dat", " Number of positive differences (T1)"},
        // KXMult: 3E19 less the mean 5E18 squared passes the largest REAL.
        {"kxmult_large_value", "KXMult", "Huge\n6 3\n1 3e19 1\n1 1 2\n1 2 4\n2 3 1\n2 4 3\n2 5 5\n", mult,
         "*ERR* MA-05 Sum of squares of variable 2" + tooLarge + "[COV(1,1) = inf]",
         "programs/multivariate/wilks.cpp", "data.dat", " Wilks Lamda"},
        {"kxmult_determinant", "KXMult", many, manyAnswers,
         "*ERR* MA-05 Determinant of the total sums of squares and products not finite: values too large for double "
         "precision [TDET = inf]",
         "programs/multivariate/wilks.cpp", "data.dat", " Wilks Lamda"},
        // KXSpace: a point 2E19 away; four points 8E18 from the centre,
        // whose distances square to at most 2.56E38, and the diagonal of
        // their extremes to 5.12E38.
        {"kxspace_large_distance", "KXSpace", "P\n4 2\n2e19 1\n2 2\n3 3\n2 1\n", space("0\n3e19\n0\n50\n"),
         "*ERR* MA-05 Distance between points 1 and 2" + tooLarge + "[DZ(2,1) = inf]", "programs/spatial/setup.cpp",
         "data.dat", " The minimum observed distance"},
        {"kxspace_large_diagonal", "KXSpace", "P\n4 2\n8e18 0\n-8e18 0\n0 8e18\n0 -8e18\n",
         space("-1e19\n1e19\n-1e19\n1e19\n"), "*ERR* MA-05 Diagonal of the observed extremes" + tooLarge + "[DIAG = inf]",
         "programs/spatial/setup.cpp", "data.dat", " The minimum observed distance"},
    };
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class DataFileReport : public ::testing::TestWithParam<Row> {};

TEST_P(DataFileReport, NamesTheFileAndThePlace) {
    const Row& row = GetParam();
    const fs::path binary = fs::path(KX_BIN_DIR) / row.program;
    ASSERT_TRUE(fs::exists(binary)) << row.program << " is not built";
    const kx::testing::Run r = kx::testing::runProgram(binary, {{row.file, row.data}}, row.answers);
    EXPECT_EQ(r.status, 2);
    const std::size_t at = r.console.find("*ERR* ");
    ASSERT_NE(at, std::string::npos) << r.console;
    const std::size_t end = r.console.find("\r\n", at);
    EXPECT_EQ(r.console.substr(at, end - at), row.report);
    if (row.routine) {
        const std::string routine = "      at line ";
        ASSERT_EQ(r.console.compare(end + 2, routine.size(), routine), 0) << r.console.substr(at);
        const std::size_t file = r.console.find(" of ", end + 2) + 4;
        EXPECT_EQ(r.console.substr(file, r.console.find(' ', file) - file), row.routine) << r.console.substr(at);
    }
    if (row.notWritten) {
        EXPECT_EQ(r.console.find(row.notWritten), std::string::npos) << r.console;
    }
    // The report is the console's alone, and the log ends at a whole line.
    EXPECT_EQ(r.log.find("*ERR*"), std::string::npos);
    EXPECT_TRUE(r.log.empty() || r.log.ends_with("\r\n")) << r.log.substr(r.log.size() < 80 ? 0 : r.log.size() - 80);
}

std::string rowName(const ::testing::TestParamInfo<Row>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Files, DataFileReport, ::testing::ValuesIn(rows()), rowName);
INSTANTIATE_TEST_SUITE_P(Limits, DataFileReport, ::testing::ValuesIn(limitRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Range, DataFileReport, ::testing::ValuesIn(rangeRows()), rowName);

// Data whose statistics are degenerate, and data whose sums stay within
// the range of single precision however small the values, run as they did:
// the status and a line of the results, worked out by hand.
struct Stays {
    const char* name;
    const char* program;
    std::string data;
    std::string answers;
    int status;
    std::string line;  // a whole line of the console, without its CR LF
};

void PrintTo(const Stays& row, std::ostream* os) { *os << row.name; }

std::vector<Stays> staysRows() {
    // KXRegr: Y is variable 1, X(1) variable 2; KXMant: the dependent
    // distances variable 1, one regression matrix, variable 2.
    const std::string regression = kOpen + "A\n1\n2\n1\ny\n\n10\nY\n1\n5\n\n\n\n\n";
    const std::string mantel = kOpenDistances + "r\n1\n1\n2\ny\n11\n3\n5\n" + repeated("\n", 10);
    return {
        // Y constant and whole: its deviations are all 0, the fit is 0 and
        // its error mean square 0, so t and F are 0/0.
        {"kxregr_constant_y", "KXRegr", "Const\n4 2\n5 1\n5 2\n5 3\n5 4\n", regression, 0,
         "         1 0.000E+00      -nan  0.0000E+00      -nan"},
        // X = 1E-15 x (1, 2, 3, 4), Y = 2, 1, 4, 4: Sxx = 5E-30 (within the
        // range), Sxy = 4.5E-15, b = 9E14, SSR = 4.05 of a total of 6.75,
        // MSE = 2.7 / 2, t = b / sqrt(MSE / Sxx) = 1.73, F = 3.
        {"kxregr_small_values_in_range", "KXRegr", "Small\n4 2\n2 1e-15\n1 2e-15\n4 3e-15\n4 4e-15\n", regression, 0,
         "         1 0.900E+15      1.73  0.4050E+01      3.00"},
        // Constant dependent distances: coefficient 0, standard error 0.
        {"kxmant_constant_dependent", "KXMant", "Const\n3 2\n2 1\n2 2\n2 4\n", mantel, 0,
         "         1  0.0000E+00    -nan  0.0000E+00    -nan"},
        // All values equal: every mean square 0, F = 0/0; the deviations
        // from the medians are 0, and so is the Levene statistic's 0/0.
        {"kxanova_values_equal", "KXAnova", "Eq\n6 2\n1 4\n1 4\n1 4\n2 4\n2 4\n2 4\n",
         kOpen + "A\n1\n1\n2\n0\n10\n1\n5\nX\n\n\n\n", 0, "      A       1  0.0000E+00  0.0000E+00        -nan"},
        // Whole values all equal: SE = 0, and the four limits are the value.
        {"kx1samp_values_equal", "KX1Samp", "Const\n3 1\n5\n5\n5\n", kOpen + "A\n1\nc\n1000\n\ny\n\n\n", 0,
         " 95%:     5.00000 to     5.00000        99%:     5.00000 to     5.00000"},
        // One case in each sample: both variances 0, the limits DIFF = -2.
        {"kx2samp_one_case_each", "KX2Samp", "Two\n2 2\n1 3\n2 5\n", kOpen + "A\n2\n1\n20\n1000\n7\n\n\ny\n\n\n\n", 0,
         " 95%:    -2.00000 to    -2.00000    99%:    -2.00000 to    -2.00000"},
        // Sums of squares and products near 1E-43, below 1E-6: the first
        // pivot of the total matrix is taken as 0, the determinant is 0.
        {"kxmult_small_values", "KXMult",
         "Tiny\n6 3\n1 1e-22 3e-22\n1 2e-22 1e-22\n1 4e-22 2e-22\n2 3e-22 5e-22\n2 5e-22 4e-22\n2 6e-22 7e-22\n",
         kOpen + "a\n1\n2\n2\n3\ny\n1234\n20\n100\nn\n\n\n\n", 1, " Standardize data (y/n)? Zero determinant!"},
    };
}

class RunsAsBefore : public ::testing::TestWithParam<Stays> {};

TEST_P(RunsAsBefore, KeepsItsStatusAndResults) {
    const Stays& row = GetParam();
    const fs::path binary = fs::path(KX_BIN_DIR) / row.program;
    ASSERT_TRUE(fs::exists(binary)) << row.program << " is not built";
    const kx::testing::Run r = kx::testing::runProgram(binary, {{"data.dat", row.data}}, row.answers);
    EXPECT_EQ(r.status, row.status) << r.console;
    EXPECT_NE(("\r\n" + r.console).find("\r\n" + row.line + "\r\n"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("*ERR*"), std::string::npos);
}

std::string staysName(const ::testing::TestParamInfo<Stays>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Range, RunsAsBefore, ::testing::ValuesIn(staysRows()), staysName);

// Lines ended by a CR alone (the line ends of old Macintosh systems) are
// read as lines: the run shows what the same file with LF line ends shows.
TEST(DataFileLineEnds, ACarriageReturnAloneEndsALine) {
    const fs::path binary = fs::path(KX_BIN_DIR) / "kx_intake_driver";
    const std::string answers = kOpen + "L\n3\nA\n10\n1\n1\n";
    const std::string lf = "Three cases\n3 2\n1.5 2\n3 4\n5 -6.25\n";
    std::string cr = lf, crlf;
    for (char& c : cr)
        if (c == '\n') c = '\r';
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const kx::testing::Run want = kx::testing::runProgram(binary, {{"data.dat", lf}}, answers);
    ASSERT_EQ(want.status, 0) << want.console;
    ASSERT_NE(want.console.find("V 2  -6.250"), std::string::npos) << want.console;
    for (const std::string& data : {cr, crlf, cr + "\n"}) {
        const kx::testing::Run got = kx::testing::runProgram(binary, {{"data.dat", data}}, answers);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(kx::testing::maskDate(got.console), kx::testing::maskDate(want.console));
        EXPECT_EQ(kx::testing::maskDate(got.log), kx::testing::maskDate(want.log));
    }
}

// The text of `values`, one blank between them; or one to a line.
std::string joined(const std::vector<std::string>& values, const char* between) {
    std::string text;
    for (const std::string& v : values) text += (text.empty() ? "" : between) + v;
    return text + "\n";
}

// Answers that cannot be read (standard input a folder): the report says
// so, and why.
TEST(AnswersThatCannotBeRead, AreNamedInTheReport) {
    const fs::path folder = kx::testing::freshFolder();
    kx::testing::RunSettings settings;
    settings.input = folder.string();
    const kx::testing::Run r = kx::testing::runProgram(fs::path(KX_BIN_DIR) / "kx_intake_driver", {}, "", settings);
    fs::remove_all(folder);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.console.find("\r\n*ERR* IO-04 The answers (standard input) could not be read: Is a directory\r\n"),
              std::string::npos)
        << r.console;
}

// A data file's lines are read whole, however wide: a case of 94 values of
// 10 characters on one line (1,033 characters) shows its last value, 42.12,
// as it stands; a case of 100 values on one line leaves the next case,
// whose first value is 1001, where it is, the rows beyond the cases
// stated left unread.  The same values one to a line show the same.
TEST(DataFileLines, AWideLineIsReadWhole) {
    const fs::path binary = fs::path(KX_BIN_DIR) / "kx_intake_driver";
    auto tenCharacters = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, v < 100 ? "%.7f" : "%.5f", v);
        return std::string(text);
    };
    std::vector<std::string> first94, first100, second;
    for (int k = 1; k <= 93; ++k) first94.push_back(tenCharacters(10 + k * 0.5));
    first94.push_back("42.1200000");
    for (int k = 1; k <= 100; ++k) first100.push_back(tenCharacters(10 + k * 0.5 - (k > 93 ? 40 : 0)));
    for (int k = 1; k <= 100; ++k) second.push_back(tenCharacters(1000 + k));
    ASSERT_EQ(joined(first94, " ").size(), 1034u);  // 1,033 characters and the LF
    const std::vector<std::string> second94(second.begin(), second.begin() + 94);
    const std::string spare = "9 9 9 9 9 9 9 9\n7 7 7 7 7 7 7 7\n";
    struct Case {
        const char* name;
        std::string wide, narrow, answers, shown;
    } cases[] = {
        {"94 values", "Wide\n2 94\n" + joined(first94, " ") + joined(second94, " "),
         "Wide\n2 94\n" + joined(first94, "\n") + joined(second94, "\n"), kOpen + "Q\n", "    V94   42.12    "},
        {"100 values and spare rows", "Wide\n2 100\n" + joined(first100, " ") + joined(second, " ") + spare,
         "Wide\n2 100\n" + joined(first100, "\n") + joined(second, "\n") + spare, kOpen + "L\n2\nQ\n",
         "This case:  2\r\n ===========================================================================\r\n"
         "    V 1   1001.        V 2   1002.    "},
    };
    for (const Case& c : cases) {
        const kx::testing::Run narrow = kx::testing::runProgram(binary, {{"data.dat", c.narrow}}, c.answers);
        const kx::testing::Run wide = kx::testing::runProgram(binary, {{"data.dat", c.wide}}, c.answers);
        EXPECT_EQ(wide.status, 0) << c.name;
        EXPECT_NE(wide.console.find(c.shown), std::string::npos) << c.name << ":\n" << wide.console;
        EXPECT_EQ(kx::testing::maskDate(wide.console), kx::testing::maskDate(narrow.console)) << c.name;
        EXPECT_EQ(kx::testing::maskDate(wide.log), kx::testing::maskDate(narrow.log)) << c.name;
    }
}

// An answer of 1,048,576 characters is taken, its line end (LF or CR LF)
// not counted, and its first character answers the question: here n to
// Continue, which ends the run.  One character more ends the run with the
// error stop.
TEST(AnswerLines, TheLongestIsCountedWithoutItsLineEnd) {
    const fs::path binary = fs::path(KX_BIN_DIR) / "kx_intake_driver";
    const std::string longest(std::size_t{1} << 20, 'n');
    for (const char* end : {"\n", "\r\n"}) {
        const kx::testing::Run taken = kx::testing::runProgram(binary, {}, "\n" + longest + end);
        EXPECT_EQ(taken.status, 0) << taken.console.substr(0, 2000);
        EXPECT_EQ(taken.console.find("*ERR*"), std::string::npos);
        const kx::testing::Run refused = kx::testing::runProgram(binary, {}, "\n" + longest + "n" + end);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.console.find("\r\n*ERR* IO-05 Answer line longer than 1048576 characters\r\n"),
                  std::string::npos)
            << refused.console.substr(0, 2000);
    }
}

}  // namespace
