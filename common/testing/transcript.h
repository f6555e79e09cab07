// Transcript tests: a program binary is run in a fresh temporary folder with
// the answers of a case on standard input; its console output, its run log
// and any files it writes are compared byte for byte with the expected ones.
// Only the date line of the program banner is masked, and the lines of an
// error stop's report that name the routines active (after its "*ERR*"
// line) are left out: they name source lines of the program.
//
// A case is a folder:
//   answers        what the user types, line by line
//   files/         copied into the folder before the run (data files, an
//                  existing KX.LOG, ...); a symbolic link is copied as a
//                  link (MANT1.DAT -> /dev/full: a file on a full disk),
//                  and a case with a link that leads nowhere here is
//                  skipped
//   console        the expected console output; a case that ends in the
//                  error stop gives the report's first line ("*ERR* ...")
//                  and not the routine lines after it, which name source
//                  lines that move with every edit: the run's routine
//                  lines are checked for their form only
//   KX.LOG         the expected run log (absent: no run log may be left)
//   expect/        further files the run must leave, compared exactly
//   exit           the expected exit status (absent: 0)
//   file_size_limit  a number of bytes: no file the program writes may
//                  grow beyond it (a longer write fails, as on a full disk)
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace kx::testing {

// A new empty folder under the system's temporary folder.
std::filesystem::path freshFolder();
// A new folder there holding a copy of the folder `examples` as examples/
// (the examples' answers name their data files so).
std::filesystem::path freshFolderWith(const std::filesystem::path& examples);

// A fresh folder of its own for what the harness keeps of one run (the
// answers fed, the console caught), apart from the program's folder, which
// holds only what the run finds and leaves; gone with the object.
class SideFolder {
public:
    SideFolder() : path_(freshFolder()) {}
    ~SideFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SideFolder(const SideFolder&) = delete;
    SideFolder& operator=(const SideFolder&) = delete;
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The whole content of a file, bytes as they are ("" when it is missing).
std::string readFile(const std::filesystem::path& p);

// The data files (*.dat) of the folder `examples`, under examples/ (the
// examples' answers name them so), for runProgram; and the answers of
// `program` there.
std::map<std::string, std::string> exampleDataFiles(const std::filesystem::path& examples);
std::string exampleAnswers(const std::filesystem::path& examples, const std::string& program);

// The conditions a program runs under besides its folder and its answers.
struct RunSettings {
    int cores = 0;             // only the first `cores` of the cores this process may run on (0: all)
    // No file it writes may grow beyond so many bytes (0: no limit); the
    // signal of a write beyond it is left at its default action, as a
    // shell leaves it.
    rlim_t fileSizeLimit = 0;
    // Its address space may not grow beyond so many bytes (0: no limit).
    rlim_t addressSpaceLimit = 0;
    // The stack limit, which also sets the size of every thread's stack
    // (0: as it is).
    rlim_t stackLimit = 0;
    std::string input;                 // standard input from this file instead of the answers
    // Standard output to this file instead of a file of its own (a device
    // such as /dev/full); the console it wrote is then not read.
    std::string output;
    // Standard output to a pipe whose reader has stopped (as head stops),
    // the signal of a write to it at its default action.
    bool outputToClosedPipe = false;
    std::vector<int> closedChannels;  // standard channels (0, 1, 2) closed before it starts
};

// One run of a program in a fresh folder holding `files` (name -> content,
// the name may lead into a folder), with `answers` on standard input.
struct Run {
    int status = -1;
    std::string console;
    std::string errors;  // what it wrote to standard error
    std::string log;  // KX.LOG, "" when none was written
    std::map<std::string, std::string> files;  // every file left in the folder, by name
    long maxResidentKB = 0;  // the most memory it held at once
};
Run runProgram(const std::filesystem::path& binary, const std::map<std::string, std::string>& files,
               const std::string& answers, const RunSettings& settings = {});

// A test name made from a folder or file name: every character that is not
// a letter or a digit becomes _.
std::string testName(std::string name);

// Replaces every " Date: dd/mm/yyyy  Time: hh:mm" with a fixed mask.
std::string maskDate(const std::string& text);

// The console output without the routine lines of an error report (the
// lines "      at line <n> of <file> (<routine>)" that follow its "*ERR*"
// line).
std::string withoutRoutineLines(const std::string& console);

struct Outcome {
    bool ok = true;
    std::string report;   // what differs, when not ok
    std::string skipped;  // why the case cannot run here ("" when it ran)
};

// Runs one case; `keep` (if not empty) receives the actual outputs.  With
// `cores` above 0 the program may run only on the first `cores` of the
// cores this process may run on (and so uses at most that many threads).
Outcome runCase(const std::filesystem::path& binary, const std::filesystem::path& caseDir,
                const std::filesystem::path& keep = {}, int cores = 0);

// The exit status a case expects.
int expectedStatus(const std::filesystem::path& caseDir);

}  // namespace kx::testing
