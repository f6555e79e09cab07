// Free-form reading and writing, answer lines.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <string>
#include <vector>

#include "io.h"
#include "text_source.h"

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

TEST(FreeRead, LongLinesAreReadWhole) {
    std::string line;
    for (int k = 1; k <= 600; ++k) line += std::to_string(k) + " ";
    TextSource t(line + "\n");
    std::vector<std::int32_t> v(600);
    std::vector<ReadTarget> targets;
    for (int k = 0; k < 600; ++k) targets.emplace_back(v[k]);
    readFree(t.src(), targets.data(), targets.size());
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[599], 600);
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
        const std::string path = ::testing::TempDir() + "kx_typed_answer";
        std::ofstream(path) << text;
        std::freopen(path.c_str(), "r", stdin);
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

TEST(FreeWrite, ColumnsOfEachKind) {
    struct Case {
        float v;
        const char* want;
    } reals[] = {
        {0.5f, "       0.5000000"},       {2.0e7f, "  2.0000000E+007"}, {12345678.0f, "  1.2345678E+007"},
        {0.0f, "       0.0000000"},       {-1.25f, "      -1.2500000"}, {999999.0f, "  999999.0000000"},
        {1000000.0f, "  1.0000000E+006"}, {0x1p-11f, "       0.0004883"}, {0x1p-12f, "  2.4414063E-004"},
        {-3.0e-20f, " -2.9999999E-020"},
    };
    for (const Case& c : reals) EXPECT_EQ(freeReal(c.v), c.want) << c.v;

    char buf[256] = {};
    std::FILE* f = fmemopen(buf, sizeof buf, "w");
    Sink s(f);
    freeWrite(s, "Number", std::int32_t{-3}, Real(0.5f));
    std::fclose(f);
    EXPECT_STREQ(buf, "Number          -3       0.5000000\r\n");

    // The same items appended to a text, behind what it holds.
    std::string text = "x\r\n";
    freeText(text, "Number", std::int32_t{-3}, Real(0.5f));
    freeText(text, " ");
    EXPECT_EQ(text, "x\r\nNumber          -3       0.5000000\r\n \r\n");
}

// The fixed form is worked out in integers; the fields of the layouts, from
// the exact decimal digits of the value, are the reference.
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

TEST(FreeWrite, FixedFormMatchesTheFieldsEverywhereInItsRange) {
    // Exactly half-way cases round away from zero.
    EXPECT_EQ(freeReal(0x1p-8f), "       0.0039063");  // 0.00390625
    EXPECT_EQ(freeReal(-0x1p-8f), "      -0.0039063");
    EXPECT_EQ(freeReal(999999.9375f), "  999999.9375000");
    EXPECT_EQ(freeReal(0.1f), "       0.1000000");  // 0.100000001490116...

    std::vector<float> values;
    std::uint32_t state = 12345;
    for (int e = -11; e <= 19; ++e) {  // every binade from 2**-11 to below 10**6
        for (std::uint32_t k = 0; k < 3000; ++k) {
            state = state * 1664525u + 1013904223u;
            for (std::uint32_t mant : {k, (1u << 23) - 1 - k, state >> 9})
                values.push_back(std::ldexp(1.0f + std::ldexp(float(mant), -23), e));
        }
    }
    int checked = 0;
    for (float v : values) {
        if (!(v >= 0x1p-11f && v < 1000000.0f)) continue;
        for (float x : {v, -v}) {
            ASSERT_EQ(freeReal(x), freeRealPlain(x)) << x;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500000);
}

TEST(FreeWrite, ALongWriteGoesOnAtColumn1024) {
    std::vector<Real> v;
    std::vector<FreeItem> items;
    for (int k = 1; k <= 65; ++k) {
        v.push_back(real(k));
        items.emplace_back(real(k));
    }
    std::string both[2];
    for (int way = 0; way < 2; ++way) {
        char buf[2048] = {};
        std::FILE* f = fmemopen(buf, sizeof buf, "w");
        Sink s(f);
        if (way == 0) freeWriteReals(s, v.data(), v.size());
        if (way == 1) freeWriteItems(s, items.data(), items.size());
        std::fclose(f);
        both[way] = buf;
    }
    EXPECT_EQ(both[0], both[1]);
    // 64 items of 16 columns fill a line; the 65th starts the next.
    ASSERT_EQ(both[0].size(), 1024u + 2 + 16 + 2);
    EXPECT_EQ(both[0].substr(1008, 18), "      64.0000000\r\n");
    EXPECT_EQ(both[0].substr(1026), "      65.0000000\r\n");
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(Files, ScratchFileReadsBackWhatWasWrittenAndVanishes) {
    ScratchFile s;
    freeWrite(s.sink(), Real(1.5f), Real(-2.0f));
    freeWrite(s.sink(), std::int32_t{7});
    LineSource& src = s.rewind();
    Real a = 0.0f, b = 0.0f;
    std::int32_t c = 0;
    readFree(src, a, b);
    readFree(src, c);
    EXPECT_EQ(a.f(), 1.5f);
    EXPECT_EQ(b.f(), -2.0f);
    EXPECT_EQ(c, 7);
}

// The scratch file has no name in any folder from the moment it exists, so
// that no way of ending the run, an error stop included, can leave it
// behind.
TEST(Files, ScratchFileHasNoNameFromTheStart) {
    ScratchFile s;
    struct stat st {};
    ASSERT_EQ(fstat(fileno(s.sink().file()), &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);
}

TEST(Files, OutputFileIsReplacedAndMissingFilesDoNotOpen) {
    char templ[] = "/tmp/kxfiles.XXXXXX";
    std::string dir = mkdtemp(templ);
    std::string name = dir + "/OUT.DAT";
    for (const char* text : {"a much longer first content\r\n", "short\r\n"}) {
        std::FILE* f = openReplace(name);
        ASSERT_NE(f, nullptr);
        Sink s(f);
        out.to(s, "(A)", std::string_view(text, std::strlen(text) - 2));
        std::fclose(f);
    }
    std::FILE* f = openExisting(name);
    ASSERT_NE(f, nullptr);
    LineSource src(f);
    EXPECT_EQ(readLine(src, 10), "short     ");
    std::string line;
    EXPECT_FALSE(src.next(line));
    std::fclose(f);
    EXPECT_EQ(openExisting(dir + "/none.dat"), nullptr);
    EXPECT_EQ(openExisting(dir), nullptr);  // a folder is not a data file
    EXPECT_EQ(openExisting(""), nullptr);
    std::remove(name.c_str());
    rmdir(dir.c_str());
}

// A new empty folder for the files of one test.
std::filesystem::path freshFolder() {
    char templ[] = "/tmp/kxfiles.XXXXXX";
    return mkdtemp(templ);
}

TEST(Files, TheSameFileWhateverTheName) {
    namespace fs = std::filesystem;
    const fs::path dir = freshFolder();
    std::ofstream(dir / "data.dat") << "x\n";
    std::ofstream(dir / "other.dat") << "x\n";
    fs::create_symlink(dir / "data.dat", dir / "link.dat");
    fs::create_hard_link(dir / "data.dat", dir / "hard.dat");
    std::FILE* open = std::fopen((dir / "data.dat").c_str(), "rb");
    ASSERT_NE(open, nullptr);
    for (const char* same : {"data.dat", "./data.dat", "link.dat", "hard.dat"})
        EXPECT_TRUE(sameFile((dir / same).string(), open)) << same;
    EXPECT_TRUE(sameFile((dir / ".." / dir.filename() / "data.dat").string(), open));
    for (const char* other : {"other.dat", "missing.dat", ""}) EXPECT_FALSE(sameFile((dir / other).string(), open));
    EXPECT_FALSE(sameFile((dir / "data.dat").string(), nullptr));
    std::fclose(open);
    fs::remove_all(dir);
}

// The data file of the run (closed or open, under any name) and the run
// log are never replaced by an output file; other files are.
TEST(Files, OutputNeverReplacesTheDataFileOrTheRunLog) {
    namespace fs = std::filesystem;
    const fs::path dir = freshFolder();
    std::ofstream(dir / "MANT1.DAT") << "Sites\n3 3\n";
    std::ofstream(dir / "old.res") << "earlier results\n";
    fs::create_hard_link(dir / "MANT1.DAT", dir / "hard.dat");
    std::FILE* data = openExisting((dir / "MANT1.DAT").string());
    ASSERT_NE(data, nullptr);
    protectDataFile(data);
    std::fclose(data);
    for (const char* name : {"MANT1.DAT", "./MANT1.DAT", "hard.dat"})
        EXPECT_EQ(openReplace((dir / name).string()), nullptr) << name;
    std::ifstream kept(dir / "MANT1.DAT");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "Sites");

    std::FILE* log = std::fopen((dir / "KX.LOG").c_str(), "ab");
    ASSERT_NE(log, nullptr);
    Sink& runLogSink = runLog();
    runLogSink = Sink(log);
    EXPECT_EQ(openReplace((dir / "KX.LOG").string()), nullptr);
    runLogSink = Sink();
    std::fclose(log);

    for (const char* name : {"old.res", "new.res"}) {
        std::FILE* f = openReplace((dir / name).string());
        EXPECT_NE(f, nullptr) << name;
        if (f) std::fclose(f);
    }
    EXPECT_EQ(fs::file_size(dir / "old.res"), 0u);
    protectDataFile(nullptr);
    fs::remove_all(dir);
}

TEST(Files, OutputFileTellsAtItsCloseWhetherEverythingReachedIt) {
    // Lines of layouts gathered in a text, as for a file written at once.
    std::string text;
    out.text(text, "(' DATA:',A)", " x");
    out.text(text, "(2I3,$)", 1, 2);
    EXPECT_EQ(text, " DATA: x\r\n  1  2");

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int copy = dup(fileno(f));
    OutputFile file(f);
    file.sink().write(text);
    EXPECT_TRUE(file.close());
    char back[64] = {};
    EXPECT_EQ(pread(copy, back, sizeof back, 0), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(std::string(back), text);
    close(copy);

    // A device that is always full: the bytes do not reach it.  A short
    // text fails only when it is flushed at the close, a long one already
    // while it is written; neither ends the run, and the writes after a
    // failure go on quietly.
    for (std::size_t n : {std::size_t{1}, std::size_t{100000}}) {
        OutputFile full(std::fopen("/dev/full", "wb"));
        ASSERT_TRUE(full.isOpen());
        full.sink().write(std::string(n, 'x'));
        out.to(full.sink(), "(A)", "more");
        EXPECT_FALSE(full.close()) << n;
    }

    // A file that could not be created takes the writes and loses nothing.
    OutputFile none(nullptr);
    out.to(none.sink(), "(A)", "nowhere");
    EXPECT_TRUE(none.close());
}

// Every file may grow to `bytes` only: a longer write fails as on a full
// disk (the signal that would end the process instead is ignored).
void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r;
    if (getrlimit(RLIMIT_FSIZE, &r) != 0) std::exit(9);
    r.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) std::exit(9);
}

// The scratch file takes whole columns and gives them back: when its bytes
// do not reach it, the run ends with the error stop that names it, whether
// a long column fails while it is written or a short one only when the
// file is flushed to be read back.  (The limit is far above the report.)
TEST(FilesDeathTest, ScratchFileThatCannotBeWrittenStops) {
    for (std::size_t n : {std::size_t{200}, std::size_t{100000}}) {  // 3.2 KB, below one buffer; 1.6 MB
        EXPECT_ERROR_STOP(
            {
                limitFileSize(1024);
                ScratchFile s;
                std::vector<Real> v(n, Real(1.5f));
                freeWriteReals(s.sink(), v.data(), n);
                readFreeEach(s.rewind(), n, [&](std::size_t k) { return ReadTarget(v[k]); });
                std::exit(0);
            },
            "IO-04 The scratch file could not be written");
    }
}

TEST(Files, TrailingBlanksOfATypedName) {
    EXPECT_EQ(trimRight("OUT.DIS   "), "OUT.DIS");
    EXPECT_EQ(trimRight(" A B "), " A B");
    EXPECT_EQ(trimRight("    "), "");
}

TEST(PauseDeathTest, PauseAtTheEndOfInputReturnsButANeededAnswerStops) {
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            pause("Press <ENTER> to continue");
            std::exit(5);
        },
        ::testing::ExitedWithCode(5), "");
    EXPECT_ERROR_STOP(
        {
            std::freopen("/dev/null", "r", stdin);
            readAnswer1();
        },
        "IO-01");
}

}  // namespace
}  // namespace kx
