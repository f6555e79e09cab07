// Layout fields and layout processing, case by case: the worked examples of
// the layout rules and the boundaries they imply.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "layout.h"

namespace kx {
namespace {

std::string fieldText(char kind, int w, int d, float v) {
    std::string s;
    switch (kind) {
        case 'F': field::F(s, w, d, v); break;
        case 'E': field::E(s, w, d, v); break;
        default: field::G(s, w, d, v); break;
    }
    return s;
}

struct RealCase {
    char kind;
    int w, d;
    float v;
    const char* want;
};

const float kInf = std::numeric_limits<float>::infinity();

float zeroOverZero() {
    volatile float z = 0.0f;
    return z / z;
}

TEST(Fields, RealFieldsRoundAndPlaceAsLaidDown) {
    const RealCase cases[] = {
        // F: rounding from the exact value, half-way away from zero
        {'F', 5, 2, 0.125f, " 0.13"},
        {'F', 5, 2, 2.675f, " 2.67"},  // held as 2.6749999523
        {'F', 8, 0, 1234.5f, "   1235."},
        {'F', 5, 2, -0.125f, "-0.13"},
        {'F', 6, 1, 0.05f, "   0.1"},  // 0.0500000007 rounds up
        {'F', 6, 1, 0.25f, "   0.3"},
        // F: the leading 0 is dropped only when exactly one column short
        {'F', 4, 2, -0.25f, "-.25"},
        {'F', 4, 2, 0.25f, "0.25"},
        {'F', 3, 2, 0.25f, ".25"},
        {'F', 2, 2, 0.25f, "**"},
        {'F', 5, 2, -0.001f, "-0.00"},
        {'F', 5, 2, -0.0f, "-0.00"},
        {'F', 5, 2, 0.0f, " 0.00"},
        {'F', 5, 2, 999.99f, "*****"},
        {'F', 7, 3, 100.0f, "100.000"},
        {'F', 7, 3, 12.5f, " 12.500"},
        {'F', 10, 4, 1.0e10f, "**********"},
        {'F', 3, 0, 0.3f, " 0."},
        {'F', 12, 0, 3.0e38f, "************"},
        // E: mantissa between 0.1 and 1, two exponent digits
        {'E', 10, 4, 12345.67f, "0.1235E+05"},
        {'E', 10, 4, 0.0f, "0.0000E+00"},
        {'E', 10, 3, 1.25f, " 0.125E+01"},
        {'E', 12, 4, 0.99996f, "  0.1000E+01"},
        {'E', 10, 4, -12345.67f, "-.1235E+05"},
        {'E', 9, 4, -12345.67f, "*********"},
        {'E', 12, 4, 1.0e-40f, "  0.1000E-39"},  // a denormal number, held as 9.99994610e-41
        {'E', 12, 4, 3.4028235e38f, "  0.3403E+39"},
        // G: fixed form when 0.1 <= |v| + 0.5E-4 < 10**4, else the E form
        {'G', 12, 4, 9.99996f, "   10.00    "},
        {'G', 12, 4, 1.5f, "   1.500    "},
        {'G', 12, 4, -0.25f, " -0.2500    "},
        {'G', 12, 4, 1234.5f, "   1235.    "},
        {'G', 12, 4, 0.0f, "  0.0000    "},
        {'G', 12, 4, 12345.67f, "  0.1235E+05"},
        {'G', 12, 4, 0.000123f, "  0.1230E-03"},
        {'G', 12, 4, 0.09995f, "  0.1000    "},  // held as 0.0999500006
        {'G', 12, 4, 0.0999f, "  0.9990E-01"},
        {'G', 12, 4, 9999.7f, "  10000.    "},
        {'G', 12, 4, 9999.0f, "   9999.    "},
        {'G', 12, 4, 10000.0f, "  0.1000E+05"},
        {'G', 12, 4, 0.99995f, "   1.000    "},
        {'G', 12, 4, -1234.5f, "  -1235.    "},
        {'G', 10, 4, 0.5f, "0.5000    "},
        {'G', 10, 4, 2.0f, " 2.000    "},
        {'G', 10, 4, 0.0f, "0.0000    "},
        {'G', 10, 4, 0.05f, "0.5000E-01"},
        {'G', 10, 4, -0.5f, "-.5000    "},  // one column short: the 0 goes
        {'G', 12, 4, -0.0f, " -0.0000E+00"},  // minus zero is not the zero of the fixed form
        // infinities and the NaN of 0/0 fill the field, no trailing blanks
        {'F', 10, 4, kInf, "       inf"},
        {'F', 10, 4, -kInf, "      -inf"},
        {'F', 10, 4, zeroOverZero(), "      -nan"},
        {'G', 12, 4, kInf, "         inf"},
        {'E', 12, 4, zeroOverZero(), "        -nan"},
        {'F', 3, 1, -kInf, "***"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(fieldText(c.kind, c.w, c.d, c.v), c.want)
            << c.kind << c.w << "." << c.d << " of " << c.v;
    }
}

// Every number field the suite's layouts use, at the values where its text
// changes, against the table worked out by the reference fields
// (tools/reference/fields_table.py).
TEST(Fields, TableOfTheSuitesFieldsAtTheirBoundaries) {
    std::ifstream table(KX_FIELDS_TABLE);
    ASSERT_TRUE(table) << KX_FIELDS_TABLE;
    std::string line;
    int checked = 0;
    while (std::getline(table, line)) {
        char kind = 0;
        int w = 0, d = 0;
        unsigned bits = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%c %d %d %x", &kind, &w, &d, &bits), 4) << line;
        const std::size_t bar = line.find('|');
        ASSERT_TRUE(bar != std::string::npos && line.size() >= bar + 2 && line.back() == '|') << line;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        EXPECT_EQ(fieldText(kind, w, d, v), line.substr(bar + 1, line.size() - bar - 2)) << line;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(Fields, IntegerAndTextFields) {
    struct Case {
        int w;
        int v;
        const char* want;
    } cases[] = {
        {4, 10000, "****"}, {3, -10, "-10"}, {3, -100, "***"}, {4, 0, "   0"},
        {2, 5, " 5"},       {10, -2147483647 - 1, "**********"}, {11, -2147483647 - 1, "-2147483648"},
    };
    for (const Case& c : cases) {
        std::string s;
        field::I(s, c.w, c.v);
        EXPECT_EQ(s, c.want) << "I" << c.w << " of " << c.v;
    }
    std::string s;
    field::A(s, -1, "TEST DATA           ");
    EXPECT_EQ(s, "TEST DATA           ");
    s.clear();
    field::A(s, 6, "abc");
    EXPECT_EQ(s, "   abc");
    s.clear();
    field::A(s, 2, "abc");
    EXPECT_EQ(s, "ab");
}

TEST(ExactDecimal, DigitsOfTheHeldValue) {
    Decimal d = exactDecimal(2.675f);
    EXPECT_EQ(d.digits, "26749999523162841796875");
    EXPECT_EQ(d.exp, 1);
    d = exactDecimal(0.125f);
    EXPECT_EQ(d.digits, "125");
    EXPECT_EQ(d.exp, 0);
    d = exactDecimal(1.0e20f);  // 100000002004087734272
    EXPECT_EQ(d.digits, "100000002004087734272");
    EXPECT_EQ(d.exp, 21);
    EXPECT_TRUE(exactDecimal(0.0f).digits.empty());
}

std::string run(LayoutRef l, const Values& v) {
    std::string out;
    l->render(v.data(), v.size(), out);
    return out;
}

TEST(Layouts, CaseDisplayWithStopMarkAndReuse) {
    Values v{"TEST DATA           ", 12, 6, 1};
    const float values[] = {1.5f, -0.25f, 1234.5f, 0.0f, 12345.67f, 0.000123f};
    for (int j = 1; j <= 6; ++j) v << j << values[j - 1];
    std::string want = "\r\n";
    want += " Data: TEST DATA             # Cases:  12  # Var:  6  This case:  1\r\n";
    want += " " + std::string(75, '=') + "\r\n";
    want += "    V 1   1.500        V 2 -0.2500        V 3   1235.        V 4  0.0000    \r\n";
    want += "    V 5  0.1235E+05    V 6  0.1230E-03\r\n";
    EXPECT_EQ(run("(/,' Data: ',A,'  # Cases:',I4,'  # Var:',I3,'  This case:',I3,/,' ',75('='),/,"
                  "4(4X,'V',I2,G12.4,:))",
                  v),
              want);
}

TEST(Layouts, ItemsAndReuse) {
    struct Case {
        const char* layout;
        Values v;
        std::string want;
    };
    const std::string e = " 0.100E+01";  // E10.3 of 1.0
    Case cases[] = {
        // values run out inside a group: without a stop mark the items
        // before the next field are still written
        {"(4(4X,'V',I2))", {1, 2}, "    V 1    V 2    V\r\n"},
        {"(4(4X,'V',I2,:))", {1, 2}, "    V 1    V 2\r\n"},
        // reuse restarts at the last top-level group on a new line
        {"(I5,7E10.3,/,(15X,6E10.3))",
         {3, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
         "    3" + e + e + e + e + e + e + e + "\r\n" + std::string(15, ' ') + "\r\n"},
        {"(I5,2E10.3,/,(15X,2E10.3))",
         {3, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
         "    3 0.100E+01 0.100E+01\r\n" + std::string(15, ' ') + " 0.100E+01 0.100E+01\r\n" + std::string(15, ' ') +
             " 0.100E+01 0.100E+01\r\n"},
        // reuse without a group restarts at the beginning
        {"(4I10)", {1, 2, 3, 4, 5, 6},
         "         1         2         3         4\r\n         5         6\r\n"},
        // line ends
        {"(/,A,$)", {" Which case? "}, "\r\n Which case? "},
        {"('a',2/,'b')", {}, "a\r\n\r\nb\r\n"},
        {"(' x',/)", {}, " x\r\n\r\n"},
        {"(2/,' #',3('='))", {}, "\r\n\r\n #===\r\n"},
        {"(1X,75('='))", {}, " " + std::string(75, '=') + "\r\n"},
        // a field with no value ends the layout and its line
        {"(' Count',I5,' end')", {}, " Count\r\n"},
        {"(3F6.1)", {1.0f, 2.0f}, "   1.0   2.0\r\n"},
        // repeat counts on fields and nested groups
        {"(2(I2,2(' ',A1)))", {1, "a", "b", 2, "c", "d"}, " 1 a b 2 c d\r\n"},
        {"('it''s')", {}, "it's\r\n"},
        {"(A,' = ',F5.1)", {"a", 1.0f, "b", 2.0f}, "a =   1.0\r\nb =   2.0\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.layout, c.v), c.want) << c.layout;
}

TEST(Layouts, AnalysisBannerBoxLines) {
    std::string got = run(
        "(2/,' #############################################################',/,"
        "' #############################################################',/,"
        "' ##                    NEW KX ANALYSIS                      ##',/,"
        "' #############################################################',/,"
        "' #############################################################',/)",
        {});
    std::string rule = " " + std::string(61, '#') + "\r\n";
    std::string want = "\r\n\r\n" + rule + rule + " ##" + std::string(20, ' ') + "NEW KX ANALYSIS" +
                       std::string(22, ' ') + "##\r\n" + rule + rule + "\r\n";
    EXPECT_EQ(got, want);
}

// The date items that end every program banner: I2 fields pad with blanks,
// not zeros (the 5th of March 2011 at 9:05).
TEST(Layouts, DateLineOfTheBanner) {
    EXPECT_EQ(run("(' #',2/,' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)", {5, 3, 2011, 9, 5}),
              " #\r\n\r\n Date:  5/ 3/2011  Time:  9: 5\r\n\r\n");
    EXPECT_EQ(run("(' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)", {31, 12, 2026, 23, 59}),
              " Date: 31/12/2026  Time: 23:59\r\n\r\n");
}

TEST(LayoutsDeathTest, WrongValueTypeAndBadSyntaxStop) {
    EXPECT_ERROR_STOP(run("(I5)", {1.0f}), "LF-02");
    EXPECT_ERROR_STOP(Layout("(I5"), "LF-01");
    EXPECT_ERROR_STOP(Layout("(Z5)"), "LF-01");
    // Numbers too large for any layout (once beyond what an int holds).
    EXPECT_ERROR_STOP(Layout("(10000X)"), "LF-01");
    EXPECT_ERROR_STOP(Layout("(I11111111111)"), "LF-01");
    EXPECT_ERROR_STOP(Layout("(F20.99999)"), "LF-01");
    EXPECT_ERROR_STOP(run("('no field')", {1}), "LF-02");
}

TEST(Layouts, LiteralIsParsedOnceAndReused) {
    static const char* const text = "(I3)";
    LayoutRef a(text);
    LayoutRef b(text);
    EXPECT_EQ(&*a, &*b);
}

}  // namespace
}  // namespace kx
