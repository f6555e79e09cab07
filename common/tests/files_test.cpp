// The data file, the output files and the scratch file.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "io.h"
#include "transcript.h"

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
    std::string dir = kx::testing::freshFolder().string();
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

using kx::testing::freshFolder;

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

// A name that leads to a FIFO opens nothing, whether or not anything is at
// the other end, and never waits for one; a device opens as a file to
// write (/dev/full stands for a full disk), never as a data file.  Each
// open runs in a child that a wait would hold until its alarm.
TEST(FilesDeathTest, AFifoOpensNothingAndNothingWaits) {
    namespace fs = std::filesystem;
    const fs::path dir = freshFolder();
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        const char* name;
        std::FILE* (*open)(const std::string&);
        std::string path;
        bool otherEnd;  // something holds the FIFO open meanwhile, reading and writing
        bool opens;
    } cases[] = {
        {"data file", openExisting, fifo, false, false},
        {"data file, a writer at the other end", openExisting, fifo, true, false},
        {"output file", openReplace, fifo, false, false},
        {"output file, a reader at the other end", openReplace, fifo, true, false},
        {"run log", openAppend, fifo, false, false},
        {"run log, a reader at the other end", openAppend, fifo, true, false},
        {"data file on a device", openExisting, "/dev/null", false, false},
        {"output file on a device", openReplace, "/dev/full", false, true},
        {"run log on a device", openAppend, "/dev/full", false, true},
    };
    for (const auto& c : cases) {
        // O_RDWR holds both ends, so that the end asked for opens at once.
        const int held = c.otherEnd ? open(fifo.c_str(), O_RDWR) : -1;
        EXPECT_EXIT(
            {
                alarm(10);
                std::FILE* f = c.open(c.path);
                std::exit((f != nullptr) == c.opens ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
        if (held >= 0) close(held);
    }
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

}  // namespace
}  // namespace kx
