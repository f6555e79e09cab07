// Free-form reading and answer lines.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "io.h"
#include "text_source.h"
#include "transcript.h"

namespace kx {
namespace {

using testing::TextSource;

TEST(FreeRead, IntegersSeparatedRepeatedAndOverLines) {
    struct Case {
        const char* text;
        int a, b;
    } cases[] = {
        {"12, 7\n", 12, 7},   {"12\n7\n", 12, 7},        {"2*12\n", 12, 12},     {"\n   \n12 7\n", 12, 7},
        {"12\t7\n", 12, 7},   {" 12 ,  7 rest\n", 12, 7}, {"+12 -7\n", 12, -7},  {"12,,\n", 12, -1},
        {",7\n", -1, 7},      {"2*\n", -1, -1},           {"/\n", -1, -1},        {"12/ 7\n", 12, -1},
        {"12,\n7\n", 12, 7},  {"1*5 1*6\n", 5, 6},
    };
    for (const Case& c : cases) {
        TextSource t(c.text);
        std::int32_t a = -1, b = -1;
        readFree(t.src(), a, b);
        EXPECT_EQ(a, c.a) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
    }
}

TEST(FreeRead, RealForms) {
    struct Case {
        const char* text;
        float want;
    } cases[] = {
        {"7", 7.0f},          {"1.5E3", 1500.0f}, {"1.5d3", 1500.0f}, {"1.5E+3", 1500.0f}, {"1.5+3", 1500.0f},
        {"1.5-3", 0.0015f},   {".5", 0.5f},       {"5.", 5.0f},       {"-2.25", -2.25f},   {"1q2", 100.0f},
        {"3*0.1", 0.1f},      {"0.1", 0.1f},      {"1e-50", 0.0f},
    };
    for (const Case& c : cases) {
        TextSource t(std::string(c.text) + "\n");
        Real r = -9.0f;
        readFree(t.src(), r);
        EXPECT_EQ(r.f(), c.want) << c.text;
    }
}

TEST(FreeRead, EachReadStartsOnANewLine) {
    TextSource t("1 2 3\n4 5\n");
    std::int32_t a = 0, b = 0;
    readFree(t.src(), a);
    readFree(t.src(), b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 4);
}

// A typed answer holds its first 1024 characters: a long line gives its
// values up to column 1024, a value that stands across that column is cut
// there, and the read goes on with the next line.  A data file's line is
// read whole: every value of a long line is there as it stands.
TEST(FreeRead, AnAnswerLineEndsAtColumn1024ADataFileLineDoesNot) {
    // 1 to 9 take 2 columns each, 10 to 99 three, 100 to 283 four: 283 and
    // its blank end in column 1024, and 284 to 300 are beyond it.
    std::string counting;
    for (int k = 1; k <= 300; ++k) counting += std::to_string(k) + " ";
    const std::string across = std::string(1020, ' ') + "12345678 9\n";
    const std::string text = counting + "\n7 8\n" + across + "5\n";
    struct Case {
        const char* name;  // "" for answers
        std::vector<std::int32_t> first, then;
    } cases[] = {
        {"", {}, {1234, 5}},
        {"data.dat", {}, {7, 8}},
    };
    for (int k = 1; k <= 283; ++k) cases[0].first.push_back(k);
    cases[0].first.insert(cases[0].first.end(), {7, 8});
    for (int k = 1; k <= 285; ++k) cases[1].first.push_back(k);
    for (const Case& c : cases) {
        TextSource t(text, c.name);
        std::vector<std::int32_t> v(285, -1);
        std::vector<ReadTarget> targets(v.begin(), v.end());
        readFree(t.src(), targets.data(), targets.size());
        EXPECT_EQ(v, c.first) << c.name;
        std::int32_t a = -1, b = -1;
        readFree(t.src(), a, b);
        EXPECT_EQ(std::vector<std::int32_t>({a, b}), c.then) << c.name;
    }
    // The data file's next read finds the value that stands across column
    // 1024 whole.
    TextSource t(across, "data.dat");
    std::int32_t a = -1, b = -1;
    readFree(t.src(), a, b);
    EXPECT_EQ(a, 12345678);
    EXPECT_EQ(b, 9);
}

TEST(FreeReadDeathTest, WrongFormAndEndOfInputStop) {
    auto readOneInt = [](const char* text) {
        TextSource t(text);
        std::int32_t a = 0;
        readFree(t.src(), a);
    };
    auto readOneReal = [](const char* text) {
        TextSource t(text);
        Real a = 0.0f;
        readFree(t.src(), a);
    };
    EXPECT_ERROR_STOP(readOneInt("7.0\n"), "IO-02");
    EXPECT_ERROR_STOP(readOneInt("7.5\n"), "IO-02");
    EXPECT_ERROR_STOP(readOneInt("1E2\n"), "IO-02");
    EXPECT_ERROR_STOP(readOneInt("3000000000\n"), "IO-03");
    EXPECT_ERROR_STOP(readOneInt("Y\n"), "IO-02");
    EXPECT_ERROR_STOP(readOneInt(""), "IO-01");
    EXPECT_ERROR_STOP(readOneInt("\n\n"), "IO-01");
    EXPECT_ERROR_STOP(readOneReal("abc\n"), "IO-02");
    EXPECT_ERROR_STOP(readOneReal("1.5E\n"), "IO-02");
    EXPECT_ERROR_STOP(readOneReal(".\n"), "IO-02");
    EXPECT_ERROR_STOP(readOneReal("0*5\n"), "IO-02");
}

// A REAL beyond the largest single-precision number would become an
// infinity, which no number of the required form is: it is refused as the
// text "inf" is, by the error stop naming the text.  Below the smallest
// numbers a value keeps what rounding to single precision gives.  The
// limits: the largest float is (2 - 2**-23) x 2**127 = 3.40282347E38, and
// a value from half a unit above it on (3.40282357E38) rounds to infinity.
TEST(FreeReadDeathTest, RealsBeyondSinglePrecision) {
    auto bitsOf = [](float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    const float largest = std::numeric_limits<float>::max();
    struct Accepted {
        const char* text;
        float want;
    } accepted[] = {
        {"3.4028235e38", largest},   {"-3.4028235e38", -largest}, {"3.40282356e38", largest},
        {"34028235+31", largest},    {"1e-50", 0.0f},             {"-1e-50", -0.0f},
        {"1e-45", 0x1p-149f},        {"7e-46", 0.0f},             {"1.1754944d-38", 0x1p-126f},
    };
    for (const Accepted& c : accepted) {
        TextSource t(std::string(c.text) + "\n");
        Real r = -9.0f;
        readFree(t.src(), r);
        EXPECT_EQ(bitsOf(r.f()), bitsOf(c.want)) << c.text;
    }

    auto readOneReal = [](const char* text) {
        TextSource t(text);
        Real a = 0.0f;
        readFree(t.src(), a);
    };
    const char* refusedTexts[] = {"1e39", "-4e38", "3.5e38", "3.4028236e38", "1d39", "1+39", "-1q40", "2*1e39"};
    for (const char* text : refusedTexts) {
        // The text named is the value, without a repeat count; a plus sign
        // is written \+ in the pattern.
        std::string named;
        for (char c : std::string(text).substr(std::string(text).find('*') + 1))
            named += c == '+' ? std::string("\\+") : std::string(1, c);
        EXPECT_ERROR_STOP(readOneReal((std::string(text) + "\n").c_str()),
                          "IO-02 Value not of the required form \\(a number\\): '" + named + "'")
            << text;
    }
    EXPECT_ERROR_STOP(readOneReal("inf\n"), "IO-02 Value not of the required form \\(a number\\): 'inf'");
    // Among the values of a data file the first that overflows stops the
    // read; the INTEGERs before it are read as ever.
    EXPECT_ERROR_STOP(
        {
            TextSource t("3 2\n1.5 2.5 1e39 4\n");
            std::int32_t counts[2];
            readFree(t.src(), counts[0], counts[1]);
            Real v[4];
            readFree(t.src(), v[0], v[1], v[2], v[3]);
        },
        "IO-02 Value not of the required form \\(a number\\): '1e39'");

    // Typed answers go through the same reader.
    auto typed = [](const char* text) {
        const std::filesystem::path dir = kx::testing::freshFolder();
        const std::string path = (dir / "answers").string();
        std::ofstream(path) << text;
        std::freopen(path.c_str(), "r", stdin);
        std::filesystem::remove_all(dir);  // the stream keeps the file open
        return readReal();
    };
    EXPECT_ERROR_STOP(typed("1e39\n"), "IO-02 Value not of the required form \\(a number\\): '1e39'");
    EXPECT_ERROR_STOP(typed("  -4e38\n"), "IO-02 Value not of the required form \\(a number\\): '-4e38'");
    EXPECT_EXIT(std::exit(bitsOf(typed("3.4028235e38\n").f()) == bitsOf(largest) ? 7 : 1),
                ::testing::ExitedWithCode(7), "");
    EXPECT_EXIT(std::exit(typed("1e-50\n").f() == 0.0f ? 7 : 1), ::testing::ExitedWithCode(7), "");
}

TEST(AnswerLines, FirstCharactersPadded) {
    TextSource t("hello world\n\nabc\r\n");
    EXPECT_EQ(readLine(t.src(), 5), "hello");
    EXPECT_EQ(readLine(t.src(), 3), "   ");
    EXPECT_EQ(readLine(t.src(), 5), "abc  ");
}

// Where the reader takes its shortcut, the value is strtof's to the bit;
// half-way cases and what lies outside the normal floats are left to strtof.
TEST(FreeRead, ShortcutGivesStrtofsValue) {
    auto bitsOf = [](float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    auto same = [&](const std::string& t) {
        float quick = 12345.0f;
        const bool taken = readRealExactly(t, quick);
        if (taken) {
            EXPECT_EQ(bitsOf(quick), bitsOf(std::strtof(t.c_str(), nullptr))) << t;
        }
        return taken;
    };
    // The usual forms take the shortcut.
    for (const char* t : {"1234.5678711", "0.0012346", "-0.2500000", "2.0000000E+007", "1.2345679E-004", "7", "5.",
                          ".5", "-0", "0.0000", "1e22", "0.1"})
        EXPECT_TRUE(same(t)) << t;
    // 2**24 + 1 and 2**24 + 3 lie half-way between floats: left to strtof.
    EXPECT_FALSE(same("16777217"));
    EXPECT_FALSE(same("16777219"));
    // Beyond 17 digits, other letters, subnormal and huge values: strtof.
    for (const char* t : {"1.2345678901234567890", "1.5d3", "1.5+3", "1e-40", "3.4028235e38", "1e23", "abc", "."})
        EXPECT_FALSE(same(t)) << t;
    float negativeZero;
    ASSERT_TRUE(readRealExactly("-0.0", negativeZero));
    EXPECT_TRUE(std::signbit(negativeZero));

    // Decimal texts of every length and scale, and the free-form texts of
    // floats all over their range.
    std::uint64_t state = 99;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state >> 11;
    };
    int taken = 0;
    for (int k = 0; k < 200000; ++k) {
        std::string t = (next() % 4 == 0) ? "-" : "";
        const int digits = 1 + int(next() % 17);
        std::string d = std::to_string(100000000000000000u + next() % 100000000000000000u).substr(1, std::size_t(digits));
        const int point = int(next() % std::uint64_t(digits + 1));
        t += d.substr(0, std::size_t(point)) + "." + d.substr(std::size_t(point));
        if (next() % 2) {
            t += 'E';
            t += std::to_string(int(next() % 61) - 30);
        }
        taken += same(t);
        std::uint32_t b = std::uint32_t(next());
        float f;
        std::memcpy(&f, &b, sizeof f);
        if (std::isfinite(f)) taken += same(freeReal(f).substr(freeReal(f).find_first_not_of(' ')));
    }
    EXPECT_GT(taken, 200000);
}

}  // namespace
}  // namespace kx
