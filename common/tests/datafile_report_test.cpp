// What the error stop says when a data file cannot be read: the file, the
// line in it and the value being read (the count, or the case and the
// variable), with the offending text; a value beyond single precision is
// called so; a file that ends early says how many values were still
// needed; a line that never ends names its line.  Bytes that are not
// printable text are shown as \xNN.  Answers typed at the console keep
// their plain reports.  Each row
// runs a real program in a fresh folder on one broken file and compares
// the report's first line exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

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
    std::string report;  // the first line of the report, without its CR LF
    std::string file = "data.dat";  // the data file's name in the folder
};

// The text of a literal that holds a NUL byte.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Answers that open `file`.
std::string opening(const std::string& file) { return "\ny\n" + file + "\ny\n"; }

// 5000 cases of 11 values: more than the 50,000 values the store holds.
std::string tooManyValues() {
    std::string text = "Big\n5000 11\n";
    for (int k = 0; k < 5000; ++k) text += "1 2 3 4 5 6 7 8 9 10 11\n";
    return text;
}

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
        {"more_values_than_the_store_holds", "kx_intake_driver", tooManyValues(), kOpen,
         "*ERR* AB-01 Index 50001 outside the bounds 1 to 50000 of DATA "
         "(data file 'data.dat', line 4548, case 4546 of 5000, variable 6)"},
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
        // A line keeps its first 1024 characters, but one that runs past
        // 1,048,576 without a line end ends the run.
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
         "donn\xc3\xa9" "es.dat"},
        {"typed_escape_sequence", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "L\n\x1b]0;x\a\n",
         "*ERR* IO-02 Value not of the required form (an integer): '\\x1b]0;x\\x07'"},
        // Answers typed at the console: the reports name no file.
        {"typed_case_number", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "L\nNA\n",
         "*ERR* IO-02 Value not of the required form (an integer): 'NA'"},
        {"typed_case_number_missing", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "L\n",
         "*ERR* IO-01 End of input while a value is still needed"},
        {"typed_beyond_single_precision", "kx_intake_driver", "Sites\n2 1\n1\n2\n", kOpen + "A\n100\n1e39\n",
         "*ERR* IO-02 Value not of the required form (a number): '1e39'"},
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
    // The report is the console's alone.
    EXPECT_EQ(r.log.find("*ERR*"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, DataFileReport, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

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

}  // namespace
